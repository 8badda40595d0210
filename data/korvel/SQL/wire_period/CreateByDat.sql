// The entry period containing the day Dat (short-date text, bound as a date).
Result := 'select * from wire_period where dat_beg <= cast(:Dat as date) and dat_end >= cast(:Dat as date)' +
  ' order by dat_beg';
