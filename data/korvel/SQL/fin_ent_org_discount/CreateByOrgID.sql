// The discounts granted to organisation aOrgID (bound) itself.
Result := 'select * from fin_ent_org_discount' +
  ' where org_id = :aOrgID' +
  ' order by dat_beg, fin_ent_org_discount_id';
