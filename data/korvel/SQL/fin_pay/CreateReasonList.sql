// The remarks already given on the cost of service payments, for the
// card's pick list (first column).
Result := 'select distinct p.reason from fin_pay p where p.reason is not null and p.reason <> '''' order by 1';
