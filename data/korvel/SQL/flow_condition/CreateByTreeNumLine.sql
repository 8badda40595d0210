// The record states of the document lines of node TreeNum (bound as :TreeNum).
Result := 'select * from flow_condition where tree_num = :TreeNum and type_object = 1' +
  ' order by flow_condition_id';
