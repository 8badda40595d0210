// The primary key column of table TableName (bound, upper case) from the
// system tables; the first field of the first row.
Result := 'select trim(s.rdb$field_name) from rdb$relation_constraints c' +
  ' join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name' +
  ' where c.rdb$constraint_type = ''PRIMARY KEY'' and c.rdb$relation_name = :TableName' +
  ' order by s.rdb$field_position';
