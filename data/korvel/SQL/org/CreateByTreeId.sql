// The organisations of group TreeID, by name.
Result := 'select * from org where org_id in (select org_id from org_tree_ref where tree_id = ' +
  FloatToStr(TreeID) + ') order by name';
