// The fiscal operations that printed the check :FinCheckID, first first.
Result := 'select * from fiscal_operations where fin_check_id = :FinCheckID' +
  ' order by fr_dat, fiscal_operations_id';
