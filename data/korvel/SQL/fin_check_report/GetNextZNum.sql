// The next Z-report number of the register of the shift :ReportID: one
// above the highest number of that register's shifts; no row for an
// unknown shift.
Result := 'select (select coalesce(max(o.z_num), 0) from fin_check_report o where o.fr_num = r.fr_num) + 1' +
  ' from fin_check_report r where r.fin_check_report_id = :ReportID';
