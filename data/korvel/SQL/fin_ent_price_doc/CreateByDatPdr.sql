// The price lists in effect on date Dat (bound) for department PdrID (bound)
// or for none, the latest first.
Result := 'select d.* from fin_ent_price_doc d' +
  ' where d.dat_beg <= :Dat and (d.pdr_id = :PdrID or d.pdr_id is null)' +
  ' order by d.dat_beg desc, d.fin_ent_price_doc_id desc';
