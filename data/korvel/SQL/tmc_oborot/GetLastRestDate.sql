// The latest rest date up to :Dat (bound): the rest rows are those of kind 0.
Result := 'select max(dat) from tmc_oborot where pr_oborot = 0 and dat <= :Dat';
