// The states a record of the reference book of node TreeNum receives when
// inserted: the state of kind 2 first.
Result := 'select * from flow_condition where tree_num = ' + IntToStr(TreeNum) +
  ' and type_condition = 2 order by flow_condition_id';
