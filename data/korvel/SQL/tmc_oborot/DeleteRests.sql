// Removes the rest rows dated on or after :Dat (bound). A rest row carries
// no goods and no line names it; a lot with stock is never removed here.
Result := 'delete from tmc_oborot o where o.pr_oborot = 0 and o.dat >= :Dat' +
  ' and coalesce(o.kol, 0) = 0 and coalesce(o.psum, 0) = 0' +
  ' and not exists (select 1 from tmc_doc_detail d where d.tmc_oborot_id = o.tmc_oborot_id)';
