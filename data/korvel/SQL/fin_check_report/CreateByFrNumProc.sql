// The shifts of the register :FrNum made by the process :ProcID that no
// Z report has closed yet.
Result := 'select * from fin_check_report where fr_num = :FrNum and flow_process_in_id = :ProcID' +
  ' and fr_dat is null order by dat, fin_check_report_id';
