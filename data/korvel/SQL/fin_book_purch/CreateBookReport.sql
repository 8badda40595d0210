// The purchases the database user LinkName loaded into other books of the
// month of Dat, in the order they were loaded: "Сформировать" copies them
// into the book DocID. Every value is bound.
Result := 'select l.fin_book_purch_line_id from fin_book_purch_line l join fin_book_purch b on b.fin_book_purch_id = l.doc_id' +
  ' where b.fin_book_purch_id <> :DocID and upper(l.schema_name) = upper(:LinkName)' +
  ' and b.dat >= cast(:Dat as date) and b.dat < dateadd(1 month to cast(:Dat as date))' +
  ' order by b.dat, l.fin_book_purch_line_id';
