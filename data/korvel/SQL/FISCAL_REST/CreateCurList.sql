// The rests of the register :RegisterNum, one per currency code: the first
// rest kept for each.
Result := 'select r.* from FISCAL_REST r where r.register_num = :RegisterNum' +
  ' and r.FISCAL_REST_ID = (select min(x.FISCAL_REST_ID) from FISCAL_REST x' +
  ' where x.register_num = r.register_num and x.currency_kod = r.currency_kod)' +
  ' order by r.currency_kod';
