// The payment document ID (bound as :ID).
Result := 'select * from bank_pd_doc where pd_doc_id = :ID';
