// The services whose name holds :aName (upper case), by name.
Result := 'select * from scs_sp_uslugi where upper(name) like ''%'' || :aName || ''%''' +
  ' order by name, scs_sp_uslugi_id';
