// Employees of department PdrID (bound as :PdrID).
Result := 'select * from employes where pdr_id = :PdrID order by tabnum';
