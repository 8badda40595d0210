// Banks whose code begins with the upper-cased text aName.
Result := 'select * from bank where upper(Kod) like ' + QuotedStr(aName + '%') + ' order by Kod';
