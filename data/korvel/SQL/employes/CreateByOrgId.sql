// Employees whose person belongs to organisation OrgID (bound as :OrgID).
Result := 'select e.* from employes e join people p on p.id = e.people_id' +
  ' where p.org_id = :OrgID order by p.Name';
