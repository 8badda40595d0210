// The entries of statement SpravkaId, the latest first: the first one is the
// previous entry of the statement. The value is bound.
Result := 'select * from wire where spravka_doc_id = :SpravkaId order by wire_id desc';
