// Employees employed at some moment of the working period DatBeg..DatEnd
// (bound as :DatBeg, :DatEnd; an unset bound, -700000 as the session keeps
// it, arrives as NULL and is open), an empty hiring or dismissal date
// counting as open. DatWork is the working date; the period decides.
Result := 'select * from employes' +
  ' where (dat_in is null or cast(:DatEnd as timestamp) is null or dat_in <= :DatEnd)' +
  ' and (dat_out is null or cast(:DatBeg as timestamp) is null or dat_out >= :DatBeg)' +
  ' order by tabnum';
