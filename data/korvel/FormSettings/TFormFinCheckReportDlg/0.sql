// The checks of the cash report DocID, one row per check (ID) with its
// business process (FLOW_PROCESS_IN_ID) that the check's card is chosen by,
// its totals and whether a register printed it (IS_PRINTED 1). Annulled
// register operations mark the check ANNULLED 1. The value is bound.
Result := 'select c.fin_check_id as ID, c.flow_process_in_id as FLOW_PROCESS_IN_ID,' +
  ' cast(c.num as bigint) as NUM, c.dat as DAT, p.name as PROCESS_NAME, t.name as CHECK_TYPE,' +
  ' cur.kod as CURRENCY_KOD,' +
  ' (select coalesce(sum(l.psum), 0) from fin_check_line l where l.fin_check_id = c.fin_check_id) as PSUM,' +
  ' (select coalesce(sum(l.psumpay), 0) from fin_check_line l where l.fin_check_id = c.fin_check_id) as PSUM_PAY,' +
  ' tp.short_name as TYPE_PAY,' +
  ' iif(exists(select 1 from fiscal_operations o where o.fin_check_id = c.fin_check_id), 1, 0) as IS_PRINTED,' +
  ' iif(exists(select 1 from fiscal_operations o where o.fin_check_id = c.fin_check_id and o.ftype >= 10), 1, 0)' +
  ' as ANNULLED, c.info as INFO, c.owner as OWNER' +
  ' from fin_check c' +
  ' left join flow_process_in p on p.id = c.flow_process_in_id' +
  ' left join base_nsi t on t.base_nsi_id = c.fin_check_type_id' +
  ' left join currency cur on cur.currency_id = c.cur_pay_id' +
  ' left join scs_type_pay tp on tp.scs_type_pay_id = c.type_pay_id' +
  ' where c.fin_check_report_id = :DocID' +
  ' order by c.dat, c.num, c.fin_check_id';
