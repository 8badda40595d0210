// Records that may be linked into the record :MainId as its duplicates: the
// other records of the book that are not linked anywhere yet.
Result := 'select * from building where building_id <> :MainId and link_id is null order by building_id';
