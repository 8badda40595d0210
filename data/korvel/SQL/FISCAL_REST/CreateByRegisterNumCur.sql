// The rest of the register :RegisterNum in the currency code :Cur (its
// sections in order); with an empty Cur every rest of the register.
if Cur = '' then
  Result := 'select * from FISCAL_REST where register_num = :RegisterNum' +
    ' order by currency_kod, section, FISCAL_REST_ID'
else
  Result := 'select * from FISCAL_REST where register_num = :RegisterNum and currency_kod = :Cur' +
    ' order by section, FISCAL_REST_ID';
