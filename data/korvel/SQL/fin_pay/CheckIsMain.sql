// The payment :PayID when it is a first payment, continuing no other.
Result := 'select * from fin_pay where fin_pay_id = :PayID and parent_id is null';
