// The price lines of contract FinEntContractId (bound) under aFilter: empty
// or the program's own " and ( x = 0 or x is null ) ".
Result := 'select * from fin_agreement_pricing' +
  ' where fin_ent_contract_id = :FinEntContractId' + aFilter +
  ' order by fin_agreement_pricing_id';
