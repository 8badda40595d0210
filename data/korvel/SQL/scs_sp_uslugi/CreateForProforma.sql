// The services priced in the currency :aCurrencyID, by name.
Result := 'select * from scs_sp_uslugi where currency_id = :aCurrencyID order by name, scs_sp_uslugi_id';
