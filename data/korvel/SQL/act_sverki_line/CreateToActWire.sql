// The accounting entries of an act: entry id, date, document number,
// currency id, rate, sum, description. The entries' table comes with the
// accounting entries; until then there are none, with the same columns.
Result := 'select cast(null as numeric(18,0)) wire_id, cast(null as timestamp) dat,' +
  ' cast(null as varchar(250)) num_doc, cast(null as numeric(18,0)) currency_id,' +
  ' cast(null as numeric(18,6)) course, cast(null as numeric(18,6)) psum,' +
  ' cast(null as varchar(500)) info from rdb$database where 1 = 0';
