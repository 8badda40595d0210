// The currencies with the numeric code DIGKOD. The value is bound.
Result := 'select * from currency where kod_digital = :DIGKOD order by currency_id';
