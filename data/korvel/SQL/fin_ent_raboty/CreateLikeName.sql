// The works whose name begins with aName (upper-cased by the program, bound).
Result := 'select * from fin_ent_raboty' +
  ' where upper(name) starting with :aName' +
  ' order by name, fin_ent_raboty_id';
