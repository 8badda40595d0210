// Deletes every value of the reference book ParentId (bound).
Result := 'delete from wire_nsi where parent_id = cast(:ParentId as numeric(18,0))';
