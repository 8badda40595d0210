// The payment :PayID when a receipt of a register shift pays it.
Result := 'select p.* from fin_pay p where p.fin_pay_id = :PayID and exists (select 1 from fin_check_line l' +
  ' join fin_check c on c.fin_check_id = l.fin_check_id where l.sale_table = ''FIN_PAY''' +
  ' and l.sale_id = p.fin_pay_id and c.fin_check_report_id is not null)';
