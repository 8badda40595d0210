// Employees of department PdrID in post PostID (bound as :PdrID, :PostID).
Result := 'select * from employes where pdr_id = :PdrID and post_id = :PostID order by tabnum';
