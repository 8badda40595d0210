// The first entry period starting after the day Dat (short-date text, bound
// as a date).
Result := 'select * from wire_period where dat_beg > cast(:Dat as date) order by dat_beg';
