// Posts whose name or full name contains the upper-cased text aName.
Result := 'select * from post where upper(Name) like ' + QuotedStr('%' + aName + '%') +
  ' or upper(full_name) like ' + QuotedStr('%' + aName + '%') + ' order by Name';
