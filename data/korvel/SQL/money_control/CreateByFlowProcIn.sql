// Open debt records (rest not 0) of counterparty aOrgID on side TypeDK with
// the separation mark aX; of contract aContractID, currency aCurrencyID and
// business process aFlowProcInID when these are not 0; invoiced on or before
// the day DatInvoice ("dd.mm.yyyy") and numbered NumDoc when these texts are
// not empty. Every value is bound, the texts included.
Result := 'select * from money_control where org_id = :aOrgID and type_dk = :TypeDK' +
  ' and coalesce(x, 0) = :aX and psum_ost <> 0';
if aContractID <> 0 then
  Result := Result + ' and contract_id = :aContractID';
if aCurrencyID <> 0 then
  Result := Result + ' and currency_id = :aCurrencyID';
if aFlowProcInID <> 0 then
  Result := Result + ' and flow_process_in_id = :aFlowProcInID';
if DatInvoice <> '' then
  Result := Result + ' and dat_invoice < dateadd(1 day to cast(:DatInvoice as date))';
if NumDoc <> '' then
  Result := Result + ' and num_doc = :NumDoc';
Result := Result + ' order by dat_invoice, money_control_id';
