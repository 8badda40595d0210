// Client employees of department PdrID (bound as :PdrID).
Result := 'select * from dlk_client_employes where dlk_client_pdr_id = :PdrID order by fio_user';
