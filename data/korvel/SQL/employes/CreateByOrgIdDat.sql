// Employees whose person belongs to organisation OrgID and who work on day
// Dat (bound as :OrgID and :Dat); an empty hiring or dismissal date is open.
Result := 'select e.* from employes e join people p on p.id = e.people_id' +
  ' where p.org_id = :OrgID' +
  ' and (e.dat_in is null or e.dat_in <= :Dat) and (e.dat_out is null or e.dat_out >= :Dat)' +
  ' order by p.Name';
