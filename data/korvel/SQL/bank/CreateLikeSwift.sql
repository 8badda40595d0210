// Banks whose SWIFT code begins with the upper-cased text aName.
Result := 'select * from bank where upper(Swift) like ' + QuotedStr(aName + '%') + ' order by Swift';
