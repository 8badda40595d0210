// Employees whose person's short name or whose personnel number contains
// aName (bound as :aName, upper-cased by the caller).
Result := 'select e.* from employes e left join people p on p.id = e.people_id' +
  ' where upper(p.Name) like ''%'' || cast(:aName as varchar(250)) || ''%''' +
  ' or upper(e.tabnum) like ''%'' || cast(:aName as varchar(250)) || ''%'' order by p.Name';
