// The values of a kind that are not closed. The kind is :ParentID; without
// it (empty or 0), the top-level rows whose table is :ParentTableName
// (letter case aside). Both are bound.
Result := 'select a.* from wire_nsi a where coalesce(a.not_active, 0) = 0 and (' +
  'a.parent_id = cast(:ParentID as numeric(18,0)) or (coalesce(cast(:ParentID as numeric(18,0)), 0) = 0 and ' +
  'a.parent_id in (select p.wire_nsi_id from wire_nsi p where (p.parent_id is null or p.parent_id = 0) and ' +
  'upper(p.table_name) = upper(cast(:ParentTableName as varchar(250)))))) order by a.name';
