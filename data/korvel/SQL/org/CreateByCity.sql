// The organisations of the city named City (any city when empty) and of the
// country Country (a country identifier or name; any country when empty).
Result := 'select o.* from org o left join city c on c.city_id = o.city_id' +
  ' left join country k on k.country_id = o.country_id where 0=0';
if City <> '' then
  Result := Result + ' and upper(c.name) = upper(' + QuotedStr(City) + ')';
if Country <> '' then
  Result := Result + ' and (cast(o.country_id as varchar(20)) = ' + QuotedStr(Country) +
    ' or upper(k.name) = upper(' + QuotedStr(Country) + '))';
Result := Result + ' order by o.name';
