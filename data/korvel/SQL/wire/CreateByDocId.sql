// The entries of document DocInId made under business process FlowProcID, in
// date order. Every value is bound.
Result := 'select * from wire where doc_in_id = :DocInId and flow_process_in_id = :FlowProcID' +
  ' order by Dat, wire_id';
