// Puts the account RecID at the bank BankID (both bound as :RecID and
// :BankID).
Result := 'update org_bank_acc set bank_id = :BankID where bank_acc_id = :RecID';
