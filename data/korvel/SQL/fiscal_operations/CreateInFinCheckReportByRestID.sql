// The operations that changed the register rest :RestID with the receipts
// of the cash report (register shift) :ReportID.
Result := 'select o.* from fiscal_operations o where o.fiscal_rest_id = :RestID' +
  ' and o.fin_check_id in (select c.fin_check_id from fin_check c where c.fin_check_report_id = :ReportID)' +
  ' order by o.fr_dat, o.fiscal_operations_id';
