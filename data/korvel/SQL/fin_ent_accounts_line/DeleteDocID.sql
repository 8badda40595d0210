// Detaches line ID (bound) from its work invoice; the line itself stays.
Result := 'update fin_ent_accounts_line set fin_ent_accounts_doc_id = null' +
  ' where fin_ent_accounts_line_id = :ID';
