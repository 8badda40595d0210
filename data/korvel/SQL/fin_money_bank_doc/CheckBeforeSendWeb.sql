// Why statement DocID (bound) cannot be sent to the exchange service: one
// problem text a row, none when it can.
Result := 'select cast(''Не указан счет выписки'' as varchar(250)) from fin_money_bank_doc' +
  ' where fin_money_bank_doc_id = :DocID and bank_acc_id is null' +
  ' union all select cast(''Не указана дата выписки'' as varchar(250)) from fin_money_bank_doc' +
  ' where fin_money_bank_doc_id = :DocID and dat is null' +
  ' union all select cast(''Линия № '' || coalesce(num, '''') || '' без суммы'' as varchar(250))' +
  ' from fin_money_bank_line where fin_money_bank_doc_id = :DocID' +
  ' and coalesce(psum_ob_dt, 0) = 0 and coalesce(psum_ob_kt, 0) = 0';
