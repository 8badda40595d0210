// The employees still working (no dismissal date), for the self-employed
// tax lists.
Result := 'select * from employes where dat_out is null order by tabnum';
