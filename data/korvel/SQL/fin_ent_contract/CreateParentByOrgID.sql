// The service contracts of organisation OrgID (bound) that may be the parent
// of another one: those that have no parent themselves, newest first.
Result := 'select c.* from fin_ent_contract c' +
  ' where c.org_id = :OrgID and c.parent_contract_id is null' +
  ' order by c.dat_beg desc, c.fin_ent_contract_id desc';
