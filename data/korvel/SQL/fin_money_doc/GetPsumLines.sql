// The line total of the money document DocID and the bank commission of its
// lines, in this order, in one row. Every value is bound.
Result := 'select coalesce(sum(coalesce(psum_in, 0) + coalesce(psum_out, 0)), 0) as psum,' +
  ' coalesce(sum(coalesce(summa_bank_percent, 0)), 0) as psum_bank_com' +
  ' from fin_money_doc_contract where money_doc_id = :DocID';
