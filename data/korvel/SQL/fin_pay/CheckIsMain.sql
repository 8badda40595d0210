// The payment :PayID is a main payment when it has parts: additional
// payments continue it.
Result := 'select first 1 * from fin_pay where parent_id = :PayID';
