// Buildings whose name contains aName (bound as :aName, upper-cased by the
// caller), in the city :aCityID unless it is 0.
Result := 'select * from building where upper(name) like ''%'' || cast(:aName as varchar(250)) || ''%''' +
  ' and (cast(:aCityID as numeric(18,0)) = 0 or City_id = :aCityID) order by name';
