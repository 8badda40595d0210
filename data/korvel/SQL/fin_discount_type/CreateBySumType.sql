// The discount types of kind lType that the sum PSumm reaches (both bound),
// the highest threshold first.
Result := 'select d.* from fin_discount_type d' +
  ' where d.discount_type = :lType and d.PSum <= :PSumm' +
  ' order by d.PSum desc, d.fin_discount_type_id';
