// The cash of cashier Mol of the own organisation Org in the currency Cur
// at the end of the day DateEnd: the signed sums of the cash documents held
// by that cashier, the separated ones (x = 1) left out. Org 0 takes every
// organisation. One row whose first field is the rest. Every value is bound.
Result := 'select coalesce(sum(psum_doc), 0) as psum_rest from fin_money_doc' +
  ' where mol_tgt_id = :Mol and currency_id = :Cur and coalesce(type_opl, 0) = 0' +
  ' and coalesce(x, 0) <> 1 and cast(dat as date) <= cast(:DateEnd as date)';
if Org <> '0' then
  Result := Result + ' and org_sobstv_id = :Org';
