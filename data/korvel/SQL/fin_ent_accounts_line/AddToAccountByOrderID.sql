// Puts the lines of work order OrderID (bound) into work invoice AccountID
// (bound).
Result := 'update fin_ent_accounts_line set fin_ent_accounts_doc_id = :AccountID' +
  ' where fin_order_id = :OrderID';
