// The free lines nobody can load any more: not in a statement, and their
// payment document (or money document) is gone, or they never had one.
Result := 'delete from fin_money_bank_line l where (l.fin_money_bank_doc_id is null or l.fin_money_bank_doc_id = 0)' +
  ' and not exists (select 1 from bank_pd_doc p where p.pd_doc_id = l.parent_id)' +
  ' and not exists (select 1 from fin_money_doc m where m.money_doc_id = l.parent_id)';
