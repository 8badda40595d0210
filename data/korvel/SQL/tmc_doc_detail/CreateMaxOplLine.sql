// The latest payment date of the lines of document :DocID (bound).
Result := 'select max(d.Opl) as Opl from tmc_doc_detail d where d.tmc_doc_id = :DocID';
