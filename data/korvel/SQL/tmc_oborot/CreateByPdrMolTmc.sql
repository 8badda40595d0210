// The lots of item :Tmc held by department :Pdr and person :Mol (all bound),
// oldest first: an item kept at average cost has one running lot there.
Result := 'select * from tmc_oborot' +
  ' where pdr_id = :Pdr and mol_id = :Mol and tmc_id = :Tmc and pr_oborot <> 0' +
  ' order by dat, tmc_oborot_id';
