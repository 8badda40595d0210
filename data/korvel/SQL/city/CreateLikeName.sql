// Cities whose name or international name contains the upper-cased text
// aName, or whose letter code equals it.
Result := 'select * from city where upper(Name) like ' + QuotedStr('%' + aName + '%') +
  ' or upper(Name_lat) like ' + QuotedStr('%' + aName + '%') +
  ' or upper(code_sim) = ' + QuotedStr(aName) + ' order by Name';
