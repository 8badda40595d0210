// Rows when parameter OrgParamId is mandatory for organisation OrgId: attached
// with fl_ob = 1 to one of its groups.
Result := 'select a.* from org_params_and_tree a where a.org_params_id = ' + FloatToStr(OrgParamId) +
  ' and a.fl_ob = 1 and a.org_tree_id in (select tree_id from org_tree_ref where org_id = ' +
  FloatToStr(OrgId) + ')';
