// The currencies to revalue for the document :DocID: every currency that has
// rates, in the order of their codes. A currency the document already lists
// keeps its row; the others come as new rows of the user :Owner. Every value
// is bound.
Result := 'select coalesce(d.fin_kurs_razn_doc_curr_id, 0) fin_kurs_razn_doc_curr_id,' +
  ' cast(:DocID as numeric(18,0)) fin_kurs_razn_doc_id, c.currency_id,' +
  ' coalesce(d.owner, cast(:Owner as varchar(32))) owner, d.changetime' +
  ' from currency c' +
  ' left join fin_kurs_razn_doc_curr d on d.currency_id = c.currency_id and d.fin_kurs_razn_doc_id = :DocID' +
  ' where exists (select 1 from currency_kurs k where k.currency_id = c.currency_id)' +
  ' order by c.kod, c.currency_id';
