// A row (with the goods' short name) for each lot of document :DocId (bound)
// that a line of another document has moved on: its sub-report mark can no
// longer change.
Result := 'select t.short_name from tmc_oborot o' +
  ' join tmc_doc_detail d on d.tmc_oborot_id = o.tmc_oborot_id' +
  ' join tmc t on t.tmc_id = o.tmc_id' +
  ' where o.id_doc = :DocId and d.tmc_doc_id <> :DocId';
