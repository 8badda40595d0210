// The discounts of organisation OrgID (bound) that hold on date Dat (bound):
// started on or before it (or undated) and not ended before it; the
// highest discount type first.
Result := 'select d.* from fin_ent_org_discount d' +
  ' left join fin_discount_type t on t.fin_discount_type_id = d.fin_discount_type_id' +
  ' where d.org_id = :OrgID' +
  ' and (d.dat_beg is null or d.dat_beg <= :Dat)' +
  ' and (d.dat_end is null or d.dat_end >= cast(:Dat as date))' +
  ' order by t.Percent desc, d.fin_ent_org_discount_id';
