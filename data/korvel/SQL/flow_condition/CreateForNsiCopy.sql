// The states a record of the reference book of node TreeNum receives when
// copied: the state of kind 3 first.
Result := 'select * from flow_condition where tree_num = ' + IntToStr(TreeNum) +
  ' and type_condition = 3 order by flow_condition_id';
