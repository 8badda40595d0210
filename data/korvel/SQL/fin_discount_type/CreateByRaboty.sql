// The discount types of kind TypeID (the kind's index, bound) that the
// discount references of work RabotyID (bound) grant, by threshold sum.
Result := 'select d.* from fin_discount_type d' +
  ' where d.discount_type = :TypeID and d.fin_discount_type_id in' +
  ' (select r.fin_discount_type_id from fin_ent_discount_ref r where r.fin_ent_raboty_id = :RabotyID)' +
  ' order by d.PSum';
