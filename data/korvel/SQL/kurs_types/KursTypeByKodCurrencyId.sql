// Rate types of code Kod bound to currency CurrencyId (bound as :Kod and
// :CurrencyId); CurrencyId 0 asks for the types that serve every currency.
if CurrencyId = 0 then
  Result := 'select * from kurs_types where kod = :Kod and (currency_id is null or currency_id = 0) order by id'
else
  Result := 'select * from kurs_types where kod = :Kod and currency_id = :CurrencyId order by id';
