// The departments the bonus calculation of the cash desks works with: the
// fiscal ones, by number.
Result := 'select * from pdr where is_fiscal = 1 order by num';
