// The bank-service settings that already hold what the statement line
// LineID would add: its counterparty, counterparty account, currency and
// balance account (bound as :LineID).
Result := 'select s.* from bank_service s join fin_money_bank_line l on l.fin_money_bank_line_id = :LineID' +
  ' where s.org_id = l.org_id and s.bank_acc_id = l.bank_acc_org_id and s.currency_id = l.currency_id' +
  ' and s.balance_article_id = l.fin_balance_article_id';
