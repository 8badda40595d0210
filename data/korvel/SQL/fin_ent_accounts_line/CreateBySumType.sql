// The lines of work order OrderID (bound) whose work's type names a discount
// type: the sum that the order's discount applies to.
Result := 'select l.* from fin_ent_accounts_line l' +
  ' join fin_ent_raboty r on r.fin_ent_raboty_id = l.fin_ent_raboty_id' +
  ' join fin_ent_type_raboty t on t.fin_ent_type_raboty_id = r.fin_ent_type_raboty_id' +
  ' where l.fin_order_id = :OrderID and t.fin_discount_type_id is not null' +
  ' order by l.fin_ent_accounts_line_id';
