// The record of one kind with one code: KodValue[0] is the kind
// (table_name), KodValue[1] the code, compared without regard to case.
Result := 'select * from BASE_NSI where table_name = ' + QuotedStr(KodValue[0]) +
  ' and upper(Kod) = upper(' + QuotedStr(KodValue[1]) + ')';
