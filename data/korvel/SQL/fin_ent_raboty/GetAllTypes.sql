// The works for the tree of a work order: kod (the work type's name), name
// and id, grouped by kod. IsReg is the program's macro: empty, or
// " and is_reg=1 " to keep to registered works.
Result := 'select coalesce(t.name, '''') kod, r.name name, r.fin_ent_raboty_id id from fin_ent_raboty r' +
  ' left join fin_ent_type_raboty t on t.fin_ent_type_raboty_id = r.fin_ent_type_raboty_id' +
  ' where 1 = 1 ' + IsReg +
  ' order by 1, 2';
