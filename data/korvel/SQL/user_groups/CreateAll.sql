// Every user and group the administrator keeps; a deleted one stays in the
// table (its name is not given again) but out of the lists.
Result := 'select * from user_groups where status is null or status <> 1 order by ftype desc, name, group_id';
