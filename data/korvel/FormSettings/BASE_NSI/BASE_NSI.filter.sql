// The condition of a reference-book list from its filter panel: the code
// whole and a part of the name, both without regard to letter case. The
// values reach the query only as the bound parameters KOD and NAME.
Result := '';
if Trim(KOD) <> '' then
  Result := Result + ' and upper(kod) = upper(:KOD)';
if Trim(NAME) <> '' then
  Result := Result + ' and upper(name) like ''%'' || upper(:NAME) || ''%''';
