// Carriers: the organisations of the groups whose code (kod) is CARRIER, and
// the airlines (code 79).
Result := 'select * from org where org_id in (select r.org_id from org_tree_ref r join org_tree t' +
  ' on t.id = r.tree_id where t.code = 79 or upper(t.kod) = ''CARRIER'')' + NullFilter + ' order by name';
