// The work invoices of client OrgID (bound) still open (status 1), the
// latest first.
Result := 'select a.* from fin_ent_accounts_doc a' +
  ' where a.org_id = :OrgID and a.status = 1' +
  ' order by a.dat desc, a.fin_ent_accounts_doc_id desc';
