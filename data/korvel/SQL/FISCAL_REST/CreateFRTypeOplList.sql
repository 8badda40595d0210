// One rest per payment type of the register operations: for each payment
// type, the first rest an operation of that type changed.
Result := 'select r.* from FISCAL_REST r where r.FISCAL_REST_ID in' +
  ' (select min(o.fiscal_rest_id) from fiscal_operations o where o.fiscal_rest_id is not null group by o.type_opl)' +
  ' order by r.FISCAL_REST_ID';
