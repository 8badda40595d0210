// The work invoices under the journal's condition GetFilterStr (built by the
// program, it begins with its own " and "), the latest first.
Result := 'select a.* from fin_ent_accounts_doc a where 1 = 1 ' + GetFilterStr +
  ' order by a.dat desc, a.fin_ent_accounts_doc_id desc';
