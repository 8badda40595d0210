// The other organisations holding value FValue of parameter ParamID when that
// parameter must be unique for organisation OrgId (attached with fl_uniq = 1
// to one of its groups); the value row ParamValueID itself is left out.
Result := 'select v.org_id, o.name OrgName from org_params_values v join org o on o.org_id = v.org_id' +
  ' where v.org_params_id = ' + FloatToStr(ParamID) +
  ' and v.fvalue = ' + QuotedStr(FValue) +
  ' and v.org_params_values_id <> ' + FloatToStr(ParamValueID) +
  ' and v.org_id <> ' + FloatToStr(OrgId) +
  ' and exists (select 1 from org_params_and_tree a where a.org_params_id = v.org_params_id' +
  ' and a.fl_uniq = 1 and a.org_tree_id in (select tree_id from org_tree_ref where org_id = ' +
  FloatToStr(OrgId) + ')) order by o.name';
