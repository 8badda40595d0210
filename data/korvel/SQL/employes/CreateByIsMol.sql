// Employees of MOL kind IsMol (bound as :IsMol): 2 cash, 3 goods; the fully
// responsible ones (1) belong to every kind.
Result := 'select * from employes where is_mol = :IsMol or is_mol = 1 order by tabnum';
