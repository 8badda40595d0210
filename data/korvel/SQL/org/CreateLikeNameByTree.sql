// The organisations of group TreeID whose name contains the upper-cased text
// aName (bound as :aName and :TreeID).
Result := 'select * from org where upper(name) like ''%'' || cast(:aName as varchar(500)) || ''%''' +
  ' and org_id in (select org_id from org_tree_ref where tree_id = :TreeID) order by name';
