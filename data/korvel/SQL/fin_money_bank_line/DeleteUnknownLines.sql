// The free lines nobody can load any more: not in a statement, made from a
// payment document (or money document) that is gone. A free line without a
// document, such as what the card file keeps for a later statement, stays.
Result := 'delete from fin_money_bank_line l where (l.fin_money_bank_doc_id is null or l.fin_money_bank_doc_id = 0)' +
  ' and l.parent_id is not null and l.parent_id <> 0' +
  ' and not exists (select 1 from bank_pd_doc p where p.pd_doc_id = l.parent_id)' +
  ' and not exists (select 1 from fin_money_doc m where m.money_doc_id = l.parent_id)';
