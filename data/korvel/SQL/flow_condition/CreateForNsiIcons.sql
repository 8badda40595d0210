// Every record state, for the state icons of the reference-book lists.
Result := 'select * from flow_condition order by flow_condition_id';
