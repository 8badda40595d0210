// Every value row (closed ones too) of organisation OrgID and parameter OrgParamID.
Result := 'select v.org_params_values_id id, v.org_params_values_id, v.org_id, v.org_params_id,' +
  ' o.name OrgName, p.name_rus OrgParams, v.fvalue Fvalue, v.fvalue_id,' +
  ' case when v.commit_user is null or v.commit_user = '''' then 0 else 1 end IsClosed,' +
  ' v.commit_user CommitUser from org_params_values v join org o on o.org_id = v.org_id' +
  ' join org_params p on p.org_params_id = v.org_params_id' +
  ' where v.org_id = ' + FloatToStr(OrgID) + ' and v.org_params_id = ' + FloatToStr(OrgParamID) +
  ' order by v.org_params_values_id';
