// The buildings of the city :aCityID (bound).
Result := 'select * from building where City_id = :aCityID order by name';
