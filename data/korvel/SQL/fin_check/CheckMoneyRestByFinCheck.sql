// The cash the checks of the cash report :ReportID moved, per currency code,
// where it is not zero; annulled operations do not count. Columns: the
// currency code, the amount.
Result := 'select o.currency_kod, sum(o.psumm) as psumm from fiscal_operations o' +
  ' join fin_check c on c.fin_check_id = o.fin_check_id' +
  ' where c.fin_check_report_id = :ReportID and o.ftype < 10' +
  ' group by o.currency_kod having sum(o.psumm) <> 0 order by o.currency_kod';
