// The operations that changed the register rest :RestID within the sales
// report :ReportID.
Result := 'select * from fiscal_operations where fiscal_rest_id = :RestID and report_id = :ReportID' +
  ' order by fr_dat, fiscal_operations_id';
