// The open receivables of counterparty OrgID that carry a daily penalty and
// are due for it at the date Dat, of contract ContractID and currency
// CurrencyID (0: those without one) and of business process
// FlowProcessInID when it is not 0, oldest invoice first. Every value is
// bound.
Result := 'select * from money_control where type_dk = 1 and org_id = :OrgID' +
  ' and psum_ost <> 0 and fine > 0' +
  ' and coalesce(fine_dat_end, dat_invoice) < cast(:Dat as date)';
if ContractID <> 0 then
  Result := Result + ' and contract_id = :ContractID'
else
  Result := Result + ' and contract_id is null';
if CurrencyID <> 0 then
  Result := Result + ' and currency_id = :CurrencyID'
else
  Result := Result + ' and currency_id is null';
if FlowProcessInID <> 0 then
  Result := Result + ' and flow_process_in_id = :FlowProcessInID';
Result := Result + ' order by dat_invoice, money_control_id';
