// Every state of the node TreeNum, whatever its kind.
Result := 'select * from flow_condition where tree_num = ' + IntToStr(TreeNum) +
  ' order by flow_condition_id';
