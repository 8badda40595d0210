// The money documents that pay the salary accrual DocID out to the
// employee MolID: those the settlement sheet wrote against the accrual.
// Any row means the accrual has been paid. Every value is bound.
Result := 'select money_doc_id from fin_money_doc where doc_id_pay = :DocID';
