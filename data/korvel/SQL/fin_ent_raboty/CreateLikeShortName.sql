// The works whose short name begins with aShortName (upper-cased by the
// program, bound), under aFilter: the list's own condition built by the
// program (never typed), beginning with its own " and ".
Result := 'select * from fin_ent_raboty' +
  ' where upper(short_name) starting with :aShortName' + aFilter +
  ' order by short_name, fin_ent_raboty_id';
