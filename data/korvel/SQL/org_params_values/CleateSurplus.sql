// The value rows of organisation OrgId whose parameter no group of the
// organisation brings any more.
Result := 'select * from org_params_values v where v.org_id = ' + FloatToStr(OrgId) +
  ' and not exists (select 1 from org_params_and_tree a join org_tree_ref r on r.tree_id = a.org_tree_id' +
  ' where r.org_id = v.org_id and a.org_params_id = v.org_params_id)';
