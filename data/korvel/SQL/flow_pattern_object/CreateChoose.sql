// The pattern objects offered as the next step after pattern object ObjectID
// of pattern PatternID: those its links lead to. Both values are identifiers
// as decimal text, read back as numbers so that only a number reaches the SQL.
Result := 'select * from flow_pattern_object where flow_pattern_id = ' + IntToStr(Trunc(StrToFloat(PatternID))) +
  ' and flow_pattern_object_id in (select flow_object_out_id from flow_link where flow_pattern_id = ' +
  IntToStr(Trunc(StrToFloat(PatternID))) + ' and flow_object_in_id = ' + IntToStr(Trunc(StrToFloat(ObjectID))) +
  ') order by flow_pattern_object_id';
