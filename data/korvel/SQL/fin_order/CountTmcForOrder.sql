// A row for each inventory document of order OrderID (bound) that can no
// longer take the order's conversion flag: the closed ones.
Result := 'select t.tmc_doc_id from tmc_doc t' +
  ' where t.fin_ent_order_id = :OrderID and t.process_status_id = 2';
