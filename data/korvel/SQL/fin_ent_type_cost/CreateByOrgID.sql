// The price types of the organisation groups that organisation aOrgID
// (bound) belongs to, by name.
Result := 'select t.* from fin_ent_type_cost t' +
  ' where t.org_tree_id in (select r.tree_id from org_tree_ref r where r.org_id = :aOrgID)' +
  ' order by t.Name, t.fin_ent_type_cost_id';
