// Appended to the users list's condition for a user who is not an
// administrator: the administrators' group, the administrator and every
// member of the administrators stay out of his sight.
Result := ' and group_id not in (-2, -3) and group_id not in (select m.member_id from user_group_members m where m.group_id = -2)';
