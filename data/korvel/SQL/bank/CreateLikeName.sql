// Banks whose name, short name or latin name contains the upper-cased text aName.
Result := 'select * from bank where upper(Name) like ' + QuotedStr('%' + aName + '%') +
  ' or upper(short_name) like ' + QuotedStr('%' + aName + '%') +
  ' or upper(NameEng) like ' + QuotedStr('%' + aName + '%') + ' order by Name';
