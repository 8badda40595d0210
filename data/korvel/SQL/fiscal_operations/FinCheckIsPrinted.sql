// The register operations that printed the receipt :CheckID; a receipt
// with any of them counts as printed.
Result := 'select * from fiscal_operations where fin_check_id = :CheckID order by fiscal_operations_id';
