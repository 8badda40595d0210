// The record states of node TreeNum of one kind (type) for one kind of
// record (typeobject); the three values are bound as the parameters :TreeNum,
// :type and :typeobject.
Result := 'select * from flow_condition where tree_num = :TreeNum' +
  ' and type_condition = :type and type_object = :typeobject order by flow_condition_id';
