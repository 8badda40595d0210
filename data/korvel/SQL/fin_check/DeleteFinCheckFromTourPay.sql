// Releases the service payment paid by the receipt line :FinCheckLineID:
// the line no longer names the payment, so the payment counts as unpaid
// by it.
Result := 'update fin_check_line set sale_id = null, sale_table = null' +
  ' where fin_check_line_id = :FinCheckLineID and sale_table = ''FIN_PAY''';
