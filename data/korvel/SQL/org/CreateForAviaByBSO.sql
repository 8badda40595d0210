// Airlines that sell on blank forms: the organisations of the groups of kind
// "Авиакомпании" (code 79).
Result := 'select * from org where org_id in (select r.org_id from org_tree_ref r join org_tree t' +
  ' on t.id = r.tree_id where t.code = 79)' + NullFilter + ' order by name';
