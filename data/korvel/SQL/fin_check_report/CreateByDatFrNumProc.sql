// The shifts of the register :FrNum made by the process :ProcID on the
// day :Dat.
Result := 'select * from fin_check_report where fr_num = :FrNum and flow_process_in_id = :ProcID' +
  ' and dat >= cast(:Dat as date) and dat < dateadd(1 day to cast(:Dat as date))' +
  ' order by dat, fin_check_report_id';
