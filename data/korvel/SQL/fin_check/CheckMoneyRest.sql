// The cash the register of the cash report :ReportID holds, per currency
// code, where it is not zero. Columns: the currency code, the amount.
Result := 'select r.currency_kod, sum(r.psumm) as psumm from fiscal_rest r' +
  ' where r.register_num = (select p.fr_num from fin_check_report p where p.fin_check_report_id = :ReportID)' +
  ' group by r.currency_kod having sum(r.psumm) <> 0 order by r.currency_kod';
