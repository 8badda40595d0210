// The organisations of group TreeID whose name contains the upper-cased text aName.
Result := 'select * from org where upper(name) like ' + QuotedStr('%' + aName + '%') +
  ' and org_id in (select org_id from org_tree_ref where tree_id = ' + FloatToStr(TreeID) + ') order by name';
