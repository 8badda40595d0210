// The analytics record of table TableName (letter case ignored; the
// record's own table or its book's) whose name is FieldValue. Every value is
// bound.
Result := 'select n.wire_nsi_id, n.parent_id, n.Kod, n.Name, n.Info,' +
  ' case when char_length(n.table_name) > 0 then n.table_name else p.table_name end as table_name, n.id_in, n.link_id, n.not_active, n.owner, n.Changetime' +
  ' from wire_nsi n left join wire_nsi p on p.wire_nsi_id = n.parent_id' +
  ' where n.Name = cast(:FieldValue as varchar(250))' +
  ' and upper(case when char_length(n.table_name) > 0 then n.table_name else p.table_name end) = upper(cast(:TableName as varchar(250)))' +
  ' order by n.wire_nsi_id';
