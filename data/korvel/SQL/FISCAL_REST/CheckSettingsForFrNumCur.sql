// The rests of the register :FrNum in the currency code :CurKod; a register
// set up for the currency has exactly one.
Result := 'select * from FISCAL_REST where register_num = :FrNum and currency_kod = :CurKod' +
  ' order by section, FISCAL_REST_ID';
