// Every value of the kind :ParentID (bound), closed ones included.
Result := 'select * from wire_nsi where parent_id = cast(:ParentID as numeric(18,0)) order by name';
