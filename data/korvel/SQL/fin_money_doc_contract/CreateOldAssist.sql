// The returns among the lines of the card-payment document DocId: the lines
// that pay money back (an outgoing sum). Every value is bound.
Result := 'select * from fin_money_doc_contract where money_doc_id = :DocId' +
  ' and coalesce(psum_out, 0) <> 0' +
  ' order by money_doc_contract_id';
