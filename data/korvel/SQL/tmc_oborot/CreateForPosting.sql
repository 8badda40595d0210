// The lots of material :TmcID held by department :PdrID and person :MolID
// dated up to :Dat with the hidden mark :X (all bound), in the order a
// posting by technology card consumes them: the oldest first.
Result := 'select * from tmc_oborot' +
  ' where tmc_id = :TmcID and pdr_id = :PdrID and mol_id = :MolID' +
  ' and dat <= :Dat and kol > 0 and coalesce(X, 0) = coalesce(cast(:X as integer), 0)' +
  ' order by dat, tmc_oborot_id';
