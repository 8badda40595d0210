// A row for each other line (not :ID) that names the lot :OborotId: later
// documents use the lot, so it must stay. Both values are bound.
Result := 'select d.tmc_doc_detail_id from tmc_doc_detail d' +
  ' where d.tmc_oborot_id = :OborotId' +
  ' and d.tmc_doc_detail_id <> coalesce(cast(:ID as numeric(18,0)), 0)';
