// The acts that may precede act DocID in a chain: the other acts of
// organisation OrgId, latest period first. The values are bound.
Result := 'select a.* from act_sverki_doc a where a.org_id = :OrgId and a.act_sverki_doc_id <> :DocID' +
  ' order by a.dat_end desc, a.act_sverki_doc_id desc';
