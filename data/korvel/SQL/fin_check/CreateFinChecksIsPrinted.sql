// The checks of the cash report :ReportID that no register printed. With
// UseAll every check counts; without, the cash operations (check types of
// "FIN_CHECK_TYPE_CASH") may stay unprinted.
Result := 'select c.* from fin_check c where c.fin_check_report_id = :ReportID' +
  ' and not exists (select 1 from fiscal_operations o where o.fin_check_id = c.fin_check_id)';
if not UseAll then
  Result := Result + ' and not exists (select 1 from base_nsi n where n.base_nsi_id = c.fin_check_type_id' +
    ' and n.table_name = ''FIN_CHECK_TYPE_CASH'')';
Result := Result + ' order by c.dat, c.num, c.fin_check_id';
