// Deletes the stored field values of document DocInId under business process
// FlowProcID (bound); those under other processes stay.
Result := 'delete from wire_doc_detail where doc_in_id = cast(:DocInId as numeric(18,0))' +
  ' and flow_process_in_id = cast(:FlowProcID as numeric(18,0))';
