// People whose short name contains aName (bound as :aName, upper-cased by
// the caller) and, unless OrgID is 0 or empty, of organisation :OrgID.
Result := 'select * from people where upper(Name) like ''%'' || cast(:aName as varchar(250)) || ''%''' +
  ' and (coalesce(cast(:OrgID as numeric(18,0)), 0) = 0 or org_id = :OrgID) order by Name';
