// The cash the fiscal register holds in the currency code :CurKod: the
// register of the cash report :ReportID, or the workstation's register
// (constant FR_NUM) for a check not yet in a report. Columns: the rest,
// its currency code, the cash at hand.
Result := 'select r.fiscal_rest_id, r.currency_kod, r.psumm from fiscal_rest r' +
  ' where r.currency_kod = :CurKod and r.register_num = coalesce(' +
  ' (select p.fr_num from fin_check_report p where p.fin_check_report_id = :ReportID),' +
  ' (select first 1 c.fvalue from constants c where c.kod = ''FR_NUM''))' +
  ' order by r.section, r.fiscal_rest_id';
