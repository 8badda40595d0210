// The analytics record standing for record IdIn of table TableName (letter
// case ignored): the table is the record's own or its book's. Every value is
// bound.
Result := 'select n.wire_nsi_id, n.parent_id, n.Kod, n.Name, n.Info,' +
  ' case when char_length(n.table_name) > 0 then n.table_name else p.table_name end as table_name, n.id_in, n.link_id, n.not_active, n.owner, n.Changetime' +
  ' from wire_nsi n left join wire_nsi p on p.wire_nsi_id = n.parent_id' +
  ' where n.id_in = cast(:IdIn as numeric(18,0))' +
  ' and upper(case when char_length(n.table_name) > 0 then n.table_name else p.table_name end) = upper(cast(:TableName as varchar(250)))' +
  ' order by n.wire_nsi_id';
