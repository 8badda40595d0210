// The free lines: made from a payment document and not yet in a statement.
Result := 'select * from fin_money_bank_line where parent_id is not null and parent_id <> 0' +
  ' and (fin_money_bank_doc_id is null or fin_money_bank_doc_id = 0) order by fin_money_bank_line_id';
