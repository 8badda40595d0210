// The states a record of the reference book of node TreeNum receives when
// imported: the state of kind 4 first.
Result := 'select * from flow_condition where tree_num = ' + IntToStr(TreeNum) +
  ' and type_condition = 4 order by flow_condition_id';
