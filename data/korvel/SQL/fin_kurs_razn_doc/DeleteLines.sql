// Deletes every line of exchange-difference document DocID. The value is
// bound.
Result := 'delete from fin_kurs_razn_line where fin_kurs_razn_doc_id = cast(:DocID as numeric(18,0))';
