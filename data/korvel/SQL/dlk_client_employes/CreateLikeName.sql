// Client employees whose name, web-service login or telephone contains
// aName (bound as :aName, upper-cased by the caller).
Result := 'select * from dlk_client_employes' +
  ' where upper(fio_user) like ''%'' || cast(:aName as varchar(250)) || ''%''' +
  ' or upper(User_Login_Web) like ''%'' || cast(:aName as varchar(250)) || ''%''' +
  ' or upper(Tel) like ''%'' || cast(:aName as varchar(250)) || ''%'' order by fio_user';
