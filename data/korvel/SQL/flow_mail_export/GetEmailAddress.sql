// The e-mail addresses in column FieldName of table TableName for the
// documents DocID (identifiers joined by ", ") keyed by PrimaryColumn. The
// caller has checked the three names to be plain identifiers and built DocID
// from numbers only.
Result := 'select ' + FieldName + ' from ' + TableName +
  ' where ' + PrimaryColumn + ' in (' + DocID + ')' +
  ' and ' + FieldName + ' is not null';
