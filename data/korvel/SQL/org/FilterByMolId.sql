// The part of the organisation list's condition that depends on the user:
// a user with an organisation group of his own (Tree) sees its organisations
// only. User is the user's name. The text starts with its own " and ".
if Tree <> 0 then
  Result := ' and org_id in (select org_id from org_tree_ref where tree_id = ' + FloatToStr(Tree) + ')'
else
  Result := '';
