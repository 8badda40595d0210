// The parts of the payment :PayID (its additional payments), oldest first.
Result := 'select * from fin_pay where parent_id = :PayID order by fin_pay_id';
