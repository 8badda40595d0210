// Banks whose name, short name or latin name contains the upper-cased text
// aName (bound as :aName).
Result := 'select * from bank where upper(Name) like ''%'' || cast(:aName as varchar(250)) || ''%''' +
  ' or upper(short_name) like ''%'' || cast(:aName as varchar(250)) || ''%''' +
  ' or upper(NameEng) like ''%'' || cast(:aName as varchar(250)) || ''%'' order by Name';
