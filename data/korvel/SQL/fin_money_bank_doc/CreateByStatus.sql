// The statements to send to the exchange service: those whose condition
// passes Filter, a condition on the columns of flow_condition that the
// caller builds ("0 = 0" for any condition; the ids in it whole numbers,
// quoted), by date.
Result := 'select d.* from fin_money_bank_doc d where d.condition_id in' +
  ' (select flow_condition_id from flow_condition where ' + Filter + ')' +
  ' order by d.dat, d.fin_money_bank_doc_id';
