// The start of the employee's (EmpID) latest accrual document in the own
// organisation OrgID up to the month starting on Dat; one row, NULL when
// there is none. It reads through the session's transaction, so a document
// saved moments before is seen. Every value is bound.
Result := 'select max(dat) as last_dat from fin_salary' +
  ' where employes_id = :EmpID and org_id = :OrgID and dat <= :Dat';
