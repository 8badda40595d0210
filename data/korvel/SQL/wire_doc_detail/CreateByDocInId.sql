// The stored field values of document DocId itself (no line) under business
// process FlowProcessInId, in the order they were stored. Every value is
// bound.
Result := 'select d.* from wire_doc_detail d' +
  ' where d.doc_in_id = cast(:DocId as numeric(18,0))' +
  ' and d.flow_process_in_id = cast(:FlowProcessInId as numeric(18,0))' +
  ' and coalesce(d.doc_line_in_id, 0) = 0' +
  ' order by d.wire_doc_detail_id';
