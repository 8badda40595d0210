// The accounting certificate holding entry WireID and its business process.
// The entries' table comes with the accounting entries; until then there is
// none, with the same columns.
Result := 'select cast(null as numeric(18,0)) ID, cast(null as numeric(18,0)) FLOW_PROCESS_IN_ID' +
  ' from rdb$database where 1 = 0';
