// Records that may be linked into the record :MainId as its duplicates: the
// other records of the book that are not linked anywhere yet.
Result := 'select * from object_priobretenia where object_priobretenia_id <> :MainId and link_id is null' +
  ' order by object_priobretenia_id';
