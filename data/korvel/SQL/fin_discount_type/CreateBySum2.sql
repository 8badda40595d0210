// The sum discounts the customer OrgID of order OrderID has earned, best
// first: the "Клиентам" types (kind 1) of the organisation groups the
// customer belongs to whose threshold the prices of the customer's other
// stored orders reach. Values are bound.
Result := 'select d.* from fin_discount_type d' +
  ' where d.discount_type = 1' +
  ' and d.org_tree_id in (select r.tree_id from org_tree_ref r where r.org_id = :OrgID)' +
  ' and d.PSum <= (select coalesce(sum(o.psum_price), 0) from fin_order o' +
  ' where o.org_id = :OrgID and o.fin_order_id <> coalesce(:OrderID, 0))' +
  ' order by d.Percent desc, d.PSum desc';
