// Takes organisation OrgID out of group TreeID (the organisation stays).
Result := 'delete from org_tree_ref where org_id = ' + FloatToStr(OrgID) + ' and tree_id = ' + FloatToStr(TreeID);
