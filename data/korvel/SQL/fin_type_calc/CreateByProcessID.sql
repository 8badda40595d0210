// The accounting operations of the business process :ProcessId (bound), in the order they were made.
Result := 'select * from fin_type_calc where flow_process_in_id = cast(:ProcessId as numeric(18,0)) order by type_calc_id';
