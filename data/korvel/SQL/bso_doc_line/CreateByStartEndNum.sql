// The lines that take blanks out (those owning no pack) and whose range
// covers StartNum .. EndNum: a free range such a line covers is about to
// leave and is not joined to its neighbours. Both values are bound.
Result := 'select l.* from bso_doc_line l' +
  ' where round(l.start_num) <= :StartNum and round(l.end_num) >= :EndNum' +
  ' and not exists (select 1 from bso_obj_new p where p.bso_line_id = l.bso_line_id)';
