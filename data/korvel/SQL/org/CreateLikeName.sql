// The organisations whose name contains the upper-cased text aName.
Result := 'select * from org where upper(name) like ' + QuotedStr('%' + aName + '%') + ' order by name';
