// Releases the ticket sale paid by the receipt line :FinCheckLineID: the
// sale no longer names the line.
Result := 'update scs_sale set fin_check_line_id = null where fin_check_line_id = :FinCheckLineID';
