// The receipts with a line paying the service payment :PayID, oldest first.
Result := 'select c.* from fin_check c where exists (select 1 from fin_check_line l' +
  ' where l.fin_check_id = c.fin_check_id and l.sale_table = ''FIN_PAY'' and l.sale_id = :PayID)' +
  ' order by c.dat, c.fin_check_id';
