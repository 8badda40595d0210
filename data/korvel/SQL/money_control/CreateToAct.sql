// The debt records a reconciliation act lists: those of counterparty OrgId,
// or of every organisation of the group OrgTreeId when it is not 0; of
// contract ContractId when it is not 0; of the business processes of task
// TaskID when it is not 0; invoiced in the period DatBeg..DatEnd (each bound
// only when positive). With NotUsePrevious the act takes no rests from a
// previous act, so the records still open that were invoiced before the
// period come too. Every value is bound.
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
if DatBeg > 0 then
begin
  if NotUsePrevious then
    Result := Result + ' and (m.dat_invoice >= :DatBeg or (m.psum_ost <> 0 and m.dat_invoice < :DatBeg))'
  else
    Result := Result + ' and m.dat_invoice >= :DatBeg';
end;
if DatEnd > 0 then
  Result := Result + ' and m.dat_invoice < dateadd(1 day to cast(:DatEnd as date))';
Result := Result + ' order by m.dat_invoice, m.money_control_id';
