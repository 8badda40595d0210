// Carries the conversion flag X of order OrderID (both bound) to its
// inventory documents that are not closed.
Result := 'update tmc_doc set x = :X' +
  ' where fin_ent_order_id = :OrderID and process_status_id <> 2';
