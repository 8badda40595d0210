// The lines of the checks of the cash report DocID under their check
// (PARENT_ID), one row per line (ID). The value is bound.
Result := 'select l.fin_check_line_id as ID, l.fin_check_id as PARENT_ID, l.name as NAME, l.num as NUM,' +
  ' l.info1 as INFO1, l.info2 as INFO2, l.psum as PSUM, l.psumpay as PSUM_PAY' +
  ' from fin_check_line l join fin_check c on c.fin_check_id = l.fin_check_id' +
  ' where c.fin_check_report_id = :DocID' +
  ' order by l.fin_check_id, l.fin_check_line_id';
