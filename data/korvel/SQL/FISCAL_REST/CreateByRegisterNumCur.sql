// The rest of the register :RegisterNum in the currency code :Cur (its
// sections in order).
Result := 'select * from FISCAL_REST where register_num = :RegisterNum and currency_kod = :Cur' +
  ' order by section, FISCAL_REST_ID';
