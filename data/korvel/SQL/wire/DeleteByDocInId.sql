// Deletes the entries of document DocInId made under business process
// FlowProcID (bound); entries of the document under other processes stay.
Result := 'delete from wire where doc_in_id = cast(:DocInId as numeric(18,0))' +
  ' and flow_process_in_id = cast(:FlowProcID as numeric(18,0))';
