// The debt records of the counterparty (or group) and contract invoiced
// before DatEnd, the start of an act's period, in currency CurrencyId when it
// is given and not 0: an opening balance is counted per currency. Every
// value is bound.
Result := 'select m.* from money_control m where ';
if OrgTreeId <> 0 then
  Result := Result + 'm.org_id in (select r.org_id from org_tree_ref r where r.tree_id = :OrgTreeId)'
else
  Result := Result + 'm.org_id = :OrgId';
if ContractId <> 0 then
  Result := Result + ' and m.contract_id = :ContractId';
if TaskID <> 0 then
  Result := Result + ' and m.flow_process_in_id in' +
    ' (select p.id from flow_process_in p where p.task_id = :TaskID)';
if CurrencyId <> 0 then
  Result := Result + ' and m.currency_id = :CurrencyId';
Result := Result + ' and m.dat_invoice < cast(:DatEnd as date)';
Result := Result + ' order by m.dat_invoice, m.money_control_id';
