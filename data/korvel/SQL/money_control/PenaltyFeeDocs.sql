// One debt record for every group of open receivables that carry a daily
// penalty and are due for it at the working date Dat: the penalty was last
// charged (or, never charged, the debt was invoiced) before that day. A
// group is one counterparty, contract, currency and business process; the
// penalty document of a group collects its records (query PenaltyFee).
// The date is bound.
Result := 'select m.* from money_control m where m.money_control_id in' +
  ' (select min(c.money_control_id) from money_control c where c.type_dk = 1' +
  ' and c.psum_ost <> 0 and c.fine > 0' +
  ' and coalesce(c.fine_dat_end, c.dat_invoice) < cast(:Dat as date)' +
  ' group by c.org_id, c.contract_id, c.currency_id, c.flow_process_in_id)' +
  ' order by m.org_id, m.money_control_id';
