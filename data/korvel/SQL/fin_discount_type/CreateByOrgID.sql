// The discount types of the organisation groups that organisation aOrgID
// (bound) belongs to, by kind and threshold sum.
Result := 'select d.* from fin_discount_type d' +
  ' where d.org_tree_id in (select r.tree_id from org_tree_ref r where r.org_id = :aOrgID)' +
  ' order by d.discount_type, d.PSum';
