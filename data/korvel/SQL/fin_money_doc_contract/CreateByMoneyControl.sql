// The lines of other money documents paying the debt record MoneyControlId,
// the line ID and the lines of its own document left out (ID 0, a line not
// yet stored, leaves out nothing but itself). Every value is bound.
Result := 'select * from fin_money_doc_contract where money_control_id = :MoneyControlId' +
  ' and money_doc_contract_id <> :ID' +
  ' and money_doc_id is distinct from (select c.money_doc_id from fin_money_doc_contract c' +
  ' where c.money_doc_contract_id = :ID)' +
  ' order by money_doc_contract_id';
