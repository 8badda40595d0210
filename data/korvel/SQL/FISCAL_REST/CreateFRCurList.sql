// One rest per currency code (the first kept for each), for the choice of
// a currency.
Result := 'select r.* from FISCAL_REST r where r.currency_kod is not null' +
  ' and r.FISCAL_REST_ID = (select min(x.FISCAL_REST_ID) from FISCAL_REST x where x.currency_kod = r.currency_kod)' +
  ' order by r.currency_kod';
