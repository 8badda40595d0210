// The money-document lines of the counterparty (or group) and contract
// posted before DatEnd, the start of an act's period, in the contract
// currency CurrencyId when it is given and not 0: an opening balance is
// counted per currency. Every value is bound.
Result := 'select l.* from fin_money_doc_contract l join fin_money_doc d on d.money_doc_id = l.money_doc_id where ';
if OrgTreeId <> 0 then
  Result := Result + 'coalesce(l.org_id, d.org_id) in (select r.org_id from org_tree_ref r where r.tree_id = :OrgTreeId)'
else
  Result := Result + 'coalesce(l.org_id, d.org_id) = :OrgId';
if ContractId <> 0 then
  Result := Result + ' and l.contract_id = :ContractId';
if TaskID <> 0 then
  Result := Result + ' and d.flow_process_in_id in' +
    ' (select p.id from flow_process_in p where p.task_id = :TaskID)';
if CurrencyId <> 0 then
  Result := Result + ' and l.currency_id = :CurrencyId';
Result := Result + ' and coalesce(d.dat_wire, d.dat) < cast(:DatEnd as date)';
Result := Result + ' order by l.money_doc_contract_id';
