// Banks whose code begins with the upper-cased text aName (bound as :aName).
Result := 'select * from bank where upper(Kod) like cast(:aName as varchar(250)) || ''%'' order by Kod';
