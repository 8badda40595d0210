// Removes the change log of one document: DocID and TableName (the
// document's table in upper case) are bound.
Result := 'delete from flow_doc_log where doc_id = :DocID and upper(table_name) = :TableName';
