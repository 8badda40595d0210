// Stores condition ConditionID of statement MoneyBankID (both bound).
Result := 'update fin_money_bank_doc set condition_id = :ConditionID' +
  ' where fin_money_bank_doc_id = :MoneyBankID';
