// Re-marks the lots of document :DocId as given for use (:SubRep "T") or
// not ("F"); both bound.
Result := 'update tmc_oborot set subrep = :SubRep where id_doc = :DocId';
