// The money-document lines a reconciliation act lists: those of counterparty
// OrgId (the line's organisation, else its document's), or of every
// organisation of the group OrgTreeId when it is not 0; of contract
// ContractId when it is not 0; of documents of the business processes of
// task TaskID when it is not 0; posted in the period DatBeg..DatEnd (each
// bound only when positive). Every value is bound.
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
if DatBeg > 0 then
  Result := Result + ' and coalesce(d.dat_wire, d.dat) >= :DatBeg';
if DatEnd > 0 then
  Result := Result + ' and coalesce(d.dat_wire, d.dat) < dateadd(1 day to cast(:DatEnd as date))';
Result := Result + ' order by coalesce(d.dat_wire, d.dat), l.money_doc_contract_id';
