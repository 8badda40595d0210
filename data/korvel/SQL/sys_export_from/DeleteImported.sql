// Deletes the import-register rows of one record (see CheckIsImported).
Result := 'delete from sys_export_from where id_to = ' + FloatToStr(ID) +
  ' and upper(table_name) = upper(' + QuotedStr(TABLENAME) + ')' +
  ' and rec_type = ' + IntToStr(REC_TYPE);
