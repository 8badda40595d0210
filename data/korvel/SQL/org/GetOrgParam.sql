// The open value of the parameter whose code is ParamNameEng (bound, any
// case) for organisation OrgID (bound); the first field of the first row.
Result := 'select v.fvalue from org_params_values v' +
  ' join org_params p on p.org_params_id = v.org_params_id' +
  ' where v.org_id = :OrgID and upper(p.kod) = upper(cast(:ParamNameEng as varchar(100)))' +
  ' and (v.commit_user is null or v.commit_user = '''')' +
  ' order by v.org_params_values_id';
