// One rest per register number (the first kept for each), for the choice
// of a register.
Result := 'select r.* from FISCAL_REST r where r.register_num is not null' +
  ' and r.FISCAL_REST_ID = (select min(x.FISCAL_REST_ID) from FISCAL_REST x where x.register_num = r.register_num)' +
  ' order by r.register_num';
