// As CreateLikeName, of department PdrID (bound as :aName and :PdrID).
Result := 'select e.* from employes e left join people p on p.id = e.people_id' +
  ' where e.pdr_id = :PdrID and (upper(p.Name) like ''%'' || cast(:aName as varchar(250)) || ''%''' +
  ' or upper(e.tabnum) like ''%'' || cast(:aName as varchar(250)) || ''%'') order by p.Name';
