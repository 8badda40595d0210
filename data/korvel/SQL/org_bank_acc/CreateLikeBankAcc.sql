// Accounts whose number contains the upper-cased text BankAcc; with a bank
// code BankKod only those at a bank of that code, with an organisation
// OrgID other than 0 only those of that organisation (bound as :BankAcc,
// :BankKod and :OrgID). Records whose state hides them from the reference
// books are left out.
Result := 'select * from org_bank_acc where upper(bank_acc) like ''%'' || cast(:BankAcc as varchar(250)) || ''%''';
if BankKod <> '' then
  Result := Result + ' and bank_id in (select bank_id from bank where Kod = cast(:BankKod as varchar(250)))';
if OrgID <> 0 then
  Result := Result + ' and org_id = :OrgID';
Result := Result + ' and (condition_id is null or condition_id not in (select flow_condition_id from' +
  ' flow_condition where type_condition = 1 and type_object = 2)) order by bank_acc';
