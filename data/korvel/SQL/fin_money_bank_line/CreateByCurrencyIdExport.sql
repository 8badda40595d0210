// The free lines a statement can load (all bound): the lines closed payment
// documents left on the own account BankAcc in the currency CurrencyId,
// dated up to the statement's date Dat and, when BalanceArticle is given,
// of that balance account; oldest first.
Result := 'select * from fin_money_bank_line where fin_money_bank_doc_id is null' +
  ' and bank_acc_id = :BankAcc' +
  ' and (currency_id = :CurrencyId or currency_id is null)' +
  ' and (doc_dat is null or doc_dat <= :Dat)' +
  ' and (coalesce(cast(:BalanceArticle as numeric(18,0)), 0) = 0' +
  '   or fin_balance_account_id is null or fin_balance_account_id = :BalanceArticle)' +
  ' order by doc_dat, fin_money_bank_line_id';
