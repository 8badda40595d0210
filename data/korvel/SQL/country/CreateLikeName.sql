// Countries whose name or full name contains the upper-cased text aName, or
// whose letter, three-letter or numeric code equals it.
Result := 'select * from country where upper(Name) like ' + QuotedStr('%' + aName + '%') +
  ' or upper(NameFull) like ' + QuotedStr('%' + aName + '%') +
  ' or upper(Kod) = ' + QuotedStr(aName) + ' or upper(kod_alpha3) = ' + QuotedStr(aName) +
  ' or kod_digital = ' + QuotedStr(aName) + ' order by Name';
