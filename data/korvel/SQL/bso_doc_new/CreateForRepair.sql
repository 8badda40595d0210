// The second-generation documents a repair walks through: those registered
// on or after Dat (every one without a date) that no repair has finished
// (a mark of 1), oldest first. The date is bound.
Result := 'select d.* from bso_doc_new d' +
  ' where (cast(:Dat as timestamp) is null or d.dat_reg >= :Dat)' +
  ' and (d.is_checked is null or d.is_checked <> 1)' +
  ' order by d.dat_reg, d.num_reg, d.bso_doc_id';
