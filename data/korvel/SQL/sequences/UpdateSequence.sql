// The numbering sequences to restart on day Dat (bound as the parameter
// :Dat): those with a period kind whose current period ended before that day
// or that have no period yet. Rows the session made for identifiers (id not
// above 0) have no period.
Result := 'select * from sequences where id > 0 and ftype > 0' +
  ' and (dat_end is null or dat_end < :Dat) order by name';
