// The card receipts of one sale found by its receipt number aInfo and its
// approval code aAddInfo, made on the day aDat (any time of that day). Every
// value is bound: the texts come from a bank's statement.
Result := 'select * from scs_sp_credit_check where num_credit_check = :aInfo' +
  ' and approval_code = :aAddInfo' +
  ' and dat_oper >= cast(:aDat as date)' +
  ' and dat_oper < dateadd(1 day to cast(:aDat as date))' +
  ' order by scs_sp_credit_check_id';
