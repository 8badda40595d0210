// The payment documents a register may take: in no register, presented
// through the own account NumAccount (bound as :NumAccount); with NumTr "1"
// only the closed ones, else those written to a file as well.
Result := 'select d.* from bank_pd_doc d join org_bank_acc a on a.bank_acc_id = d.bank_tgt_id' +
  ' where d.bank_reestr_id is null and upper(a.bank_acc) = upper(cast(:NumAccount as varchar(250)))';
if NumTr = '1' then
  Result := Result + ' and d.status = 2'
else
  Result := Result + ' and d.status in (2, 4)';
Result := Result + ' order by d.dat, d.num';
