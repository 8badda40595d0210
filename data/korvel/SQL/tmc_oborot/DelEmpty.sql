// Removes the lots left without goods and value that no line and no later
// lot names. The rest rows also carry nothing but mark the rest dates, so
// they stay.
Result := 'delete from tmc_oborot o where (o.pr_oborot is null or o.pr_oborot <> 0)' +
  ' and coalesce(o.kol, 0) = 0 and coalesce(o.psum, 0) = 0 and coalesce(o.psum_nde, 0) = 0' +
  ' and not exists (select 1 from tmc_doc_detail d where d.tmc_oborot_id = o.tmc_oborot_id)' +
  ' and not exists (select 1 from tmc_oborot c where c.parent_id = o.tmc_oborot_id)';
