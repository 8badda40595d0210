// The services whose code starts with :aKod (upper case), by code.
Result := 'select * from scs_sp_uslugi where upper(kod) like :aKod || ''%''' +
  ' order by kod, scs_sp_uslugi_id';
