// The open value rows of organisation OrgID (bound as :OrgID).
Result := 'select * from org_params_values where org_id = :OrgID' +
  ' and (commit_user is null or commit_user = '''') order by org_params_values_id';
