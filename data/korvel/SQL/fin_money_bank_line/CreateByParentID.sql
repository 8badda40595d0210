// The statement lines made from the payment document ParentID (bound as
// :ParentID).
Result := 'select * from fin_money_bank_line where parent_id = :ParentID order by fin_money_bank_line_id';
