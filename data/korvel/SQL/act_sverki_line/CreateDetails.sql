// The detail rows of the account lines of act DocID: the money-document lines
// that pay each line's debt. ID is the money-document line, LINEID the debt
// (the account line's money_control_id), LineInfo1 the document's number,
// LineInfo2 its business process, LineInfo3 its posting date, LinePsum the
// sum in the contract currency. The value is bound.
Result := 'select c.money_doc_contract_id ID, c.money_control_id LINEID,' +
  ' iif(d.num = cast(d.num as bigint), cast(cast(d.num as bigint) as varchar(30)), cast(d.num as varchar(30))) LineInfo1,' +
  ' p.name LineInfo2, cast(cast(coalesce(d.dat_wire, d.dat) as date) as varchar(24)) LineInfo3,' +
  ' c.psum_cur LinePsum' +
  ' from fin_money_doc_contract c join fin_money_doc d on d.money_doc_id = c.money_doc_id' +
  ' left join flow_process_in p on p.id = d.flow_process_in_id' +
  ' where c.money_control_id in (select l.money_control_id from act_sverki_line l' +
  ' where l.act_sverki_doc_id = :DocID and l.money_control_id is not null)' +
  ' order by c.money_control_id, coalesce(d.dat_wire, d.dat), c.money_doc_contract_id';
