// The statement lines of the document number Num dated DocDat on the own
// account BankAccID (all bound as :Num, :DocDat and :BankAccID), the free
// lines left by payment orders first.
Result := 'select * from fin_money_bank_line where Num = cast(:Num as varchar(250))' +
  ' and doc_dat = :DocDat and bank_acc_id = :BankAccID' +
  ' order by fin_money_bank_doc_id nulls first, fin_money_bank_line_id';
