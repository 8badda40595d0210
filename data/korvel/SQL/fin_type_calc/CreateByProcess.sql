// The accounting operations of the business process :ProcessId (bound), by code.
Result := 'select * from fin_type_calc where flow_process_in_id = cast(:ProcessId as numeric(18,0)) order by kod';
