// Inserts into act DocID a payment line for each money-document line the act
// lists (as "CreateToAct" chooses them) whose incoming or outgoing sum is not
// 0, stamped with state ConditionId (none when 0), ChangeTime and Owner. The
// sum in the contract currency is positive for incoming and negative for
// outgoing payments. With CountOnly it only counts those lines; the program
// then takes RowCount identifiers from FirstID, IDStep apart, and runs it
// again to insert them. Every value is bound.
var
  Tail: String;
begin
Tail := ' from fin_money_doc_contract l join fin_money_doc d on d.money_doc_id = l.money_doc_id' +
  ' left join flow_process_in p on p.id = d.flow_process_in_id where ';
if OrgTreeId <> 0 then
  Tail := Tail + 'coalesce(l.org_id, d.org_id) in (select r.org_id from org_tree_ref r where r.tree_id = :OrgTreeId)'
else
  Tail := Tail + 'coalesce(l.org_id, d.org_id) = :OrgId';
if ContractId <> 0 then
  Tail := Tail + ' and l.contract_id = :ContractId';
if TaskID <> 0 then
  Tail := Tail + ' and d.flow_process_in_id in' +
    ' (select t.id from flow_process_in t where t.task_id = :TaskID)';
if DatBeg > 0 then
  Tail := Tail + ' and coalesce(d.dat_wire, d.dat) >= :DatBeg';
if DatEnd > 0 then
  Tail := Tail + ' and coalesce(d.dat_wire, d.dat) < dateadd(1 day to cast(:DatEnd as date))';
Tail := Tail + ' and (coalesce(l.psum_in, 0) <> 0 or coalesce(l.psum_out, 0) <> 0)';
if CountOnly then
  Result := 'select count(*)' + Tail
else
  Result := 'insert into act_sverki_line (act_sverki_line_id, changetime, owner, act_sverki_doc_id,' +
    ' line_condition_id, money_doc_id, money_doc_contract_id, psum_opl_curr_dog, psum_opl_curr,' +
    ' currency_opl_id, dat_line, currency_dog_id, course_opl_dog, num_doc, info, org_id)' +
    ' select cast(:FirstID as bigint) + (x.rn - 1) * cast(:IDStep as bigint), cast(:ChangeTime as timestamp),' +
    ' cast(:Owner as varchar(250)), cast(:DocID as numeric(18,0)),' +
    ' nullif(cast(:ConditionId as numeric(18,0)), 0), x.money_doc_id, x.money_doc_contract_id,' +
    ' x.psum_dog, x.psum_opl, x.doc_currency_id, x.dat_wire, x.currency_id, x.course, x.num_doc,' +
    ' x.process_name, x.doc_org_id' +
    ' from (select l.money_doc_id, l.money_doc_contract_id,' +
    ' iif(coalesce(l.psum_in, 0) <> 0, l.psum_cur, -l.psum_cur) psum_dog,' +
    ' iif(coalesce(l.psum_in, 0) <> 0, l.psum_in, l.psum_out) psum_opl, d.currency_id doc_currency_id,' +
    ' d.dat_wire, l.currency_id, l.course,' +
    ' iif(d.num = cast(d.num as bigint), cast(cast(d.num as bigint) as varchar(30)),' +
    ' cast(d.num as varchar(30))) num_doc, p.name process_name, d.org_id doc_org_id,' +
    ' row_number() over (order by coalesce(d.dat_wire, d.dat), l.money_doc_contract_id) rn' + Tail +
    ') x where x.rn <= cast(:RowCount as bigint)';
end.
