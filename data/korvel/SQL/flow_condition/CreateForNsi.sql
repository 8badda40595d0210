// The states offered for records of one kind (TypeObject) of the reference
// books: the automatic ones or the others (IsAuto); the states reserved for
// the node's administrators only when the caller is one (IsTreeAdmin = 1).
Result := 'select * from flow_condition where coalesce(type_object, 0) = ' + IntToStr(TypeObject) +
  ' and coalesce(is_auto, 0) = ' + IntToStr(IsAuto);
if IsTreeAdmin <> 1 then
  Result := Result + ' and coalesce(is_tree_admin, 0) <> 1';
Result := Result + ' order by flow_condition_id';
