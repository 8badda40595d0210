// The organisations whose name contains the upper-cased text aName (bound as
// :aName). With a bank code BankKod, when some of them hold an account at a
// bank of that code, only those; with an account AccID other than 0, when its
// owner is among them, only the owner. A narrowing that would leave nothing
// is dropped, so a counterparty is never reported missing only because its
// account lies elsewhere.
Result := 'select * from org o where upper(o.name) like ''%'' || cast(:aName as varchar(500)) || ''%''';
if BankKod <> '' then
  Result := Result + ' and (o.org_id in (select a.org_id from org_bank_acc a join bank b on b.bank_id = a.bank_id' +
    ' where b.kod = cast(:BankKod as varchar(250)))' +
    ' or not exists (select 1 from org o2 join org_bank_acc a2 on a2.org_id = o2.org_id' +
    ' join bank b2 on b2.bank_id = a2.bank_id where b2.kod = cast(:BankKod as varchar(250))' +
    ' and upper(o2.name) like ''%'' || cast(:aName as varchar(500)) || ''%''))';
if AccID <> 0 then
  Result := Result + ' and (o.org_id in (select a.org_id from org_bank_acc a where a.bank_acc_id = :AccID)' +
    ' or not exists (select 1 from org o2 join org_bank_acc a2 on a2.org_id = o2.org_id' +
    ' where a2.bank_acc_id = :AccID and upper(o2.name) like ''%'' || cast(:aName as varchar(500)) || ''%''))';
Result := Result + ' order by o.name';
