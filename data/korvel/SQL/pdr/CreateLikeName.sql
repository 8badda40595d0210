// Departments whose name or full name contains aName (bound as :aName,
// upper-cased by the caller).
Result := 'select * from pdr where upper(name) like ''%'' || cast(:aName as varchar(250)) || ''%''' +
  ' or upper(full_name) like ''%'' || cast(:aName as varchar(250)) || ''%'' order by name';
