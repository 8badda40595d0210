// Inserts into act DocID an account line for each debt record the act lists
// (as "CreateToAct" chooses them) that the act does not hold yet, stamped
// with state ConditionId (none when 0), ChangeTime and Owner. With CountOnly
// it only counts those records; the program then takes RowCount identifiers
// from FirstID, IDStep apart, and runs it again to insert them. Every value
// is bound.
var
  Tail: String;
begin
Tail := ' from money_control m left join flow_process_in p on p.id = m.flow_process_in_id where ';
if OrgTreeId <> 0 then
  Tail := Tail + 'm.org_id in (select r.org_id from org_tree_ref r where r.tree_id = :OrgTreeId)'
else
  Tail := Tail + 'm.org_id = :OrgId';
if ContractId <> 0 then
  Tail := Tail + ' and m.contract_id = :ContractId';
if TaskID <> 0 then
  Tail := Tail + ' and m.flow_process_in_id in' +
    ' (select t.id from flow_process_in t where t.task_id = :TaskID)';
if DatBeg > 0 then
begin
  if NotUsePrevious then
    Tail := Tail + ' and (m.dat_invoice >= :DatBeg or (m.psum_ost <> 0 and m.dat_invoice < :DatBeg))'
  else
    Tail := Tail + ' and m.dat_invoice >= :DatBeg';
end;
if DatEnd > 0 then
  Tail := Tail + ' and m.dat_invoice < dateadd(1 day to cast(:DatEnd as date))';
Tail := Tail + ' and not exists (select 1 from act_sverki_line a' +
  ' where a.act_sverki_doc_id = :DocID and a.money_control_id = m.money_control_id)';
if CountOnly then
  Result := 'select count(*)' + Tail
else
  Result := 'insert into act_sverki_line (act_sverki_line_id, changetime, owner, act_sverki_doc_id,' +
    ' line_condition_id, money_control_id, psum_account, psum_account_nds, percent_account_nds, dat_line,' +
    ' num_doc, currency_dog_id, org_id, info)' +
    ' select cast(:FirstID as bigint) + (x.rn - 1) * cast(:IDStep as bigint), cast(:ChangeTime as timestamp),' +
    ' cast(:Owner as varchar(250)), cast(:DocID as numeric(18,0)),' +
    ' nullif(cast(:ConditionId as numeric(18,0)), 0), x.money_control_id, x.psum_account, x.psum_account, 0,' +
    ' x.dat_invoice, x.num_doc, x.currency_id, x.org_id, x.process_name' +
    ' from (select m.money_control_id, m.psum_account, m.dat_invoice, m.num_doc, m.currency_id, m.org_id,' +
    ' p.name process_name, row_number() over (order by m.dat_invoice, m.money_control_id) rn' + Tail +
    ') x where x.rn <= cast(:RowCount as bigint)';
end.
