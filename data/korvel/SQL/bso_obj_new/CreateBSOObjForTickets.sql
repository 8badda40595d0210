// The packs of blank type BSOTYPEID whose numbers contain NUM, free ones
// first. Both values are bound.
Result := 'select a.* from bso_obj_new a, bso_doc_line b' +
  ' where b.bso_line_id = a.bso_line_id and b.type_id = :BSOTYPEID' +
  ' and round(a.start_num) <= :NUM and round(a.end_num) >= :NUM' +
  ' order by a.doc_out_id nulls first, a.start_num';
