// Every rest of the register :RegisterNum, as its Z report prints them: by
// currency code and section.
Result := 'select * from FISCAL_REST where register_num = :RegisterNum' +
  ' order by currency_kod, section, FISCAL_REST_ID';
