// The jobs new for employee MolID (bound): sent to him and still "Новое",
// oldest first, with the priority's name and the reporter's name.
Result := 'select j.crm_job_id as ID,' +
  ' case j.priority when 0 then ''Срочно'' when 1 then ''Высокий'' when 2 then ''Средний''' +
  ' when 3 then ''Низкий'' when 4 then ''На потом'' end as PRIORITY,' +
  ' (select p.name from employes e join people p on p.id = e.people_id' +
  ' where e.id = j.employes_reported_id) as EmployesReporterName' +
  ' from crm_job j' +
  ' where j.employes_assign_id = :MolID and coalesce(j.status, 0) = 0' +
  ' order by j.dat, j.crm_job_id';
