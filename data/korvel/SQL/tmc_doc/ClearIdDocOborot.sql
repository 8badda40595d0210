// The lots made by document :DocID (bound) forget it, so that the document
// can go while later documents still use its lots.
Result := 'update tmc_oborot set id_doc = null where id_doc = :DocID';
