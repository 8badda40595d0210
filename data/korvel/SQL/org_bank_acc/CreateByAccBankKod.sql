// The account with exactly the number BankAcc at a bank of the code BankKod
// (both bound as :BankAcc and :BankKod).
Result := 'select * from org_bank_acc where bank_acc = cast(:BankAcc as varchar(250))' +
  ' and bank_id in (select bank_id from bank where Kod = cast(:BankKod as varchar(250)))' +
  ' order by bank_acc_id';
