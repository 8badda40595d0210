// Values whose name or code contains :aName (bound, upper-cased by the
// caller) inside one kind: :ParentID, or without it (empty or 0) the
// top-level rows whose table is :ParentTableName.
Result := 'select a.* from wire_nsi a where (upper(a.name) like ''%'' || cast(:aName as varchar(250)) || ''%'' ' +
  'or upper(a.kod) like ''%'' || cast(:aName as varchar(250)) || ''%'') and (' +
  'a.parent_id = cast(:ParentID as numeric(18,0)) or (coalesce(cast(:ParentID as numeric(18,0)), 0) = 0 and ' +
  'a.parent_id in (select p.wire_nsi_id from wire_nsi p where (p.parent_id is null or p.parent_id = 0) and ' +
  'upper(p.table_name) = upper(cast(:ParentTableName as varchar(250)))))) order by a.name';
