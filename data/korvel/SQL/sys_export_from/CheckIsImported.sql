// The import-register rows of one record: identifier ID of table TABLENAME,
// record kind REC_TYPE (0 document, 1 reference-book record).
Result := 'select * from sys_export_from where id_to = ' + FloatToStr(ID) +
  ' and upper(table_name) = upper(' + QuotedStr(TABLENAME) + ')' +
  ' and rec_type = ' + IntToStr(REC_TYPE);
