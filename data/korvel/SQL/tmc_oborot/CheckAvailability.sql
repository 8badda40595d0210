// The stock the holder (:MolId, and :PdrId unless it is 0) has of item
// :TmcId in lots other than :ID dated up to :Dat, summed over the lots; all
// values bound.
Result := 'select sum(kol) as Kol from tmc_oborot' +
  ' where ((dat <= :Dat and pr_oborot <> 0) or (dat <= :Dat and pr_oborot = 0))' +
  ' and kol > 0' +
  ' and mol_id = :MolId' +
  ' and (coalesce(cast(:PdrId as numeric(18,0)), 0) = 0 or pdr_id = :PdrId)' +
  ' and tmc_id = :TmcId' +
  ' and tmc_oborot_id <> coalesce(cast(:ID as numeric(18,0)), 0)';
