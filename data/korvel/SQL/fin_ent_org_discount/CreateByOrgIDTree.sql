// The discounts granted to the organisation groups that organisation
// aOrgID (bound) belongs to.
Result := 'select d.* from fin_ent_org_discount d' +
  ' where d.org_tree_id in (select r.tree_id from org_tree_ref r where r.org_id = :aOrgID)' +
  ' order by d.dat_beg, d.fin_ent_org_discount_id';
