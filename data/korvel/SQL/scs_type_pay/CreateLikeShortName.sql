// The payment types whose short name holds :aName (upper case).
Result := 'select * from scs_type_pay where upper(short_name) like ''%'' || :aName || ''%''' +
  ' order by short_name, scs_type_pay_id';
