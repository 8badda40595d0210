// The money documents of a money holder after its last closed cashier
// report: dated after DatBeg and up to DatEnd, in the currency CurrencyID,
// of the payment way TypeOpl and the separation mark X; the holder ID is
// the bank account for payment way 1, else the cashier, and ID 0 takes
// every holder. Every value is bound.
Result := 'select * from fin_money_doc where dat > :DatBeg and dat <= :DatEnd' +
  ' and currency_id = :CurrencyID and type_opl = :TypeOpl and coalesce(x, 0) = :X';
if ID <> 0 then
begin
  if TypeOpl = 1 then
    Result := Result + ' and bank_acc_id = :ID'
  else
    Result := Result + ' and mol_tgt_id = :ID';
end;
Result := Result + ' order by dat, money_doc_id';
