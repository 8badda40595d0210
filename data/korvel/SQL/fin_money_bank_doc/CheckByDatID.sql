// The other statements of the account BankAccID and the balance article
// BalArtId dated Dat (all bound as :BankAccID, :BalArtId, :Dat and :ID; ID
// is the statement itself, 0 for a new one).
Result := 'select * from fin_money_bank_doc where bank_acc_id = :BankAccID' +
  ' and coalesce(balance_article_id, 0) = :BalArtId and dat = :Dat' +
  ' and fin_money_bank_doc_id <> :ID';
