// The price-list lines of work FinEntRabotyId for date Dat and department
// PdrID (all bound): the lines of the price lists in effect on the date
// (started on or before it) of that department or of none, the latest
// price list first.
Result := 'select l.* from fin_ent_price_line l' +
  ' join fin_ent_price_doc d on d.fin_ent_price_doc_id = l.fin_ent_price_doc_id' +
  ' where l.fin_ent_raboty_id = :FinEntRabotyId' +
  ' and d.dat_beg <= :Dat' +
  ' and (d.pdr_id = :PdrID or d.pdr_id is null)' +
  ' order by d.dat_beg desc, d.fin_ent_price_doc_id desc, l.fin_ent_price_line_id';
