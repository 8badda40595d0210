// The users with their log-in parameters (who logged in, from where, with
// which version): the active users, the latest log-in first.
Result := 'select * from user_groups where ftype = ''0'' and status = 0 order by logintime desc, name';
