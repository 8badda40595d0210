// The jobs of counterparty OrgID (bound), newest first. AddFilter is the
// condition of the monitor's current job tab, taken from the monitor's
// shipped tab script (it begins with its own " and "); without UseHistory
// ("1") the finished jobs (status 5, "Завершено") are left out.
Result := 'select * from crm_job where org_id = :OrgID';
if UseHistory <> '1' then
  Result := Result + ' and coalesce(status, 0) <> 5';
Result := Result + AddFilter + ' order by dat desc, crm_job_id desc';
