// The money documents under the list condition lFilter (built by the
// program, never typed) that have a line without a contract, or a line
// whose contract differs from the contract of its debt.
Result := 'select * from fin_money_doc where ' + lFilter +
  ' and exists (select 1 from fin_money_doc_contract c' +
  ' left join money_control m on m.money_control_id = c.money_control_id' +
  ' where c.money_doc_id = fin_money_doc.money_doc_id' +
  ' and (c.contract_id is null or c.contract_id is distinct from m.contract_id))' +
  ' order by dat, money_doc_id';
