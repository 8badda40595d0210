// One row per stored line group of document DocId under business process
// FlowProcessInId (its first stored value), the group's line in
// doc_line_in_id, in line order. FilterSQL is the entry setting's filter, a
// condition over the stored values of a group (alias f: f.name_pd, f.fvalue,
// f.wire_nsi_id, f.table_name); a group passes when one of its values meets
// it. The filter is configuration written by the accounting administrator in
// the settings table, never text typed at run time; every value is bound.
// The groups are found through the index on the document and the process.
Result := 'select d.* from (select min(x.wire_doc_detail_id) as first_id from wire_doc_detail x' +
  ' where x.doc_in_id = cast(:DocId as numeric(18,0))' +
  ' and x.flow_process_in_id = cast(:FlowProcessInId as numeric(18,0))' +
  ' and coalesce(x.doc_line_in_id, 0) <> 0';
if FilterSQL <> '' then
  Result := Result + ' and exists (select 1 from wire_doc_detail f' +
    ' where f.doc_in_id = x.doc_in_id and f.flow_process_in_id = x.flow_process_in_id' +
    ' and f.doc_line_in_id = x.doc_line_in_id and (' + FilterSQL + '))';
Result := Result + ' group by x.doc_line_in_id) g' +
  ' join wire_doc_detail d on d.wire_doc_detail_id = g.first_id order by d.doc_line_in_id';
