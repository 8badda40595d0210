// The records of one kind of the base reference book: TableName (bound as
// :TableName) names the kind.
Result := 'select * from BASE_NSI where table_name = :TableName order by Name';
