// Undoes the annulment of the check :CheckID and of the checks continuing
// it: their register operations take their kind back and the reason :Info.
// Every value is bound.
Result := 'update fiscal_operations set ftype = ftype - 10, info = :Info' +
  ' where ftype >= 10 and (fin_check_id = :CheckID' +
  ' or fin_check_id in (select c.fin_check_id from fin_check c where c.parent_id = :CheckID))';
