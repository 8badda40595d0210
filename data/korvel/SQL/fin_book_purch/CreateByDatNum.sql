// The purchases books dated on the day Dat with the number Num, in the order
// they were entered: the books a register of financial documents exports.
// Every value is bound.
Result := 'select * from fin_book_purch where cast(dat as date) = cast(:Dat as date)' +
  ' and num = :Num order by fin_book_purch_id';
