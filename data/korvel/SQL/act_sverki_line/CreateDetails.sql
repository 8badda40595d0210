// The detail rows of the lines of act DocID: ID, LINEID, LineInfo1..3 and
// LinePsum. The value is bound.
Result := 'select l.act_sverki_line_id ID, l.act_sverki_line_id LINEID, l.num_doc LineInfo1,' +
  ' l.info LineInfo2, cast(l.dat_line as varchar(24)) LineInfo3,' +
  ' coalesce(l.psum_account, 0) + coalesce(l.psum_opl_curr_dog, 0) LinePsum' +
  ' from act_sverki_line l where l.act_sverki_doc_id = :DocID order by l.dat_line, l.act_sverki_line_id';
