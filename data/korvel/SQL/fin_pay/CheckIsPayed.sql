// The payment :PayID when its receipts' lines cover its amount.
Result := 'select p.* from fin_pay p where p.fin_pay_id = :PayID and exists (select 1 from fin_check_line l' +
  ' where l.sale_table = ''FIN_PAY'' and l.sale_id = p.fin_pay_id)' +
  ' and (select sum(l.psum) from fin_check_line l where l.sale_table = ''FIN_PAY''' +
  ' and l.sale_id = p.fin_pay_id) >= coalesce(p.psum, 0)';
