// The analytics kinds: the top-level rows of the dictionary.
Result := 'select * from wire_nsi where parent_id is null or parent_id = 0 order by name';
