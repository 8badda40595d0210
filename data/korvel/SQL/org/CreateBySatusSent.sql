// The organisations to register at the exchange service: those whose state
// passes Filter, a condition on the columns of flow_condition that the
// caller builds ("0 = 0" for any state; the names in it quoted), by name.
Result := 'select o.* from org o where o.condition_id in' +
  ' (select flow_condition_id from flow_condition where ' + Filter + ')' +
  ' order by o.name';
