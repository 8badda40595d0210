// The organisations outside group TreeID, by name.
Result := 'select * from org where org_id not in (select org_id from org_tree_ref where tree_id = ' +
  FloatToStr(TreeID) + ') order by name';
