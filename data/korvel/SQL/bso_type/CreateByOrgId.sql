// The blank types of the organisation OrgID (bound), by code.
Result := 'select t.* from bso_type t where t.org_id = :OrgID order by t.code';
