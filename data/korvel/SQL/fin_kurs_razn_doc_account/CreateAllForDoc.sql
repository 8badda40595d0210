// The accounts to revalue for the document :DocID: every account that has
// an exchange-rate difference setting, in the order of their codes. An
// account the document already lists keeps its row; the others come as new
// rows of the user :Owner. Every value is bound.
Result := 'select coalesce(a.fin_kurs_razn_doc_account_id, 0) fin_kurs_razn_doc_account_id,' +
  ' cast(:DocID as numeric(18,0)) fin_kurs_razn_doc_id, s.balance_article_id,' +
  ' coalesce(a.owner, cast(:Owner as varchar(32))) owner, a.changetime' +
  ' from fin_kurs_razn_service s' +
  ' join fin_balance_article b on b.balance_article_id = s.balance_article_id' +
  ' left join fin_kurs_razn_doc_account a on a.balance_article_id = s.balance_article_id' +
  ' and a.fin_kurs_razn_doc_id = :DocID' +
  ' order by b.kod, s.balance_article_id';
