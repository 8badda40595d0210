// The quantity discounts of work RabotyID (bound) that quantity Kol (bound)
// reaches, the largest threshold first.
Result := 'select r.* from fin_ent_discount_ref r' +
  ' where r.fin_ent_raboty_id = :RabotyID and r.Kol <= :Kol' +
  ' order by r.Kol desc, r.fin_ent_discount_ref_id';
