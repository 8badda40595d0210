// Why organisation DocID (bound) cannot be registered at the exchange
// service: one error text a row, none when it can.
Result := 'select ''Не указан код организации'' from org' +
  ' where org_id = :DocID and (kod is null or trim(kod) = '''')' +
  ' union all select ''Не указана страна'' from org' +
  ' where org_id = :DocID and country_id is null';
