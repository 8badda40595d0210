// The entries of the dates aDatBeg..aDatEnd that debit or credit the account
// aBalanceArticleId, summed in the database: one row per debit account,
// credit account, currency, the ten analytics and, with ByDat, the day (else
// the earliest date of the group). The journal walk only adds the amounts of
// equal keys and correspondents, so these rows give the same journal as the
// single entries. An entry from the account to itself comes once, with both
// sides the account; the walk takes it as debit and as credit. The rows come
// unordered: the walk orders them by date itself.
// aCurrencyId 0 takes every currency, else only that one; aAnalitic 0 takes
// every entry, else those holding that value at one of the account's
// analytic positions of the side; a non-empty aOwner keeps the entries of
// that owner; aWithOutSpravka leaves out the entries of accounting
// statements. The flags only choose the shape of the statement; every value
// is bound.
function Side(Account, Prefix, Other: string): string;
begin
  Result := 'select ';
  if ByDat then
    Result := Result + 'cast(cast(w.Dat as date) as timestamp) as Dat,'
  else
    Result := Result + 'min(w.Dat) as Dat,';
  Result := Result + ' w.DEBET_ID, w.CREDIT_ID, w.currency_id,' +
    ' sum(w.psum_cur) as psum_cur, sum(w.psum_nde) as psum_nde,' +
    ' w.ad1, w.ad2, w.ad3, w.ad4, w.ad5, w.ak1, w.ak2, w.ak3, w.ak4, w.ak5' +
    ' from wire w where w.' + Account + ' = :aBalanceArticleId' +
    ' and w.Dat >= cast(:aDatBeg as date) and w.Dat < dateadd(1 day to cast(:aDatEnd as date))';
  if Other <> '' then
    Result := Result + ' and w.' + Other + ' <> :aBalanceArticleId';
  if aCurrencyId <> 0 then
    Result := Result + ' and w.currency_id = :aCurrencyId';
  if aAnalitic <> 0 then
    Result := Result + ' and cast(:aAnalitic as numeric(18,0)) in (w.' + Prefix + '1, w.' + Prefix + '2, w.' +
      Prefix + '3, w.' + Prefix + '4, w.' + Prefix + '5)';
  if aOwner <> '' then
    Result := Result + ' and w.owner = :aOwner';
  if aWithOutSpravka then
    Result := Result + ' and w.spravka_doc_id is null';
  Result := Result + ' group by ';
  if ByDat then
    Result := Result + 'cast(w.Dat as date), ';
  Result := Result + 'w.DEBET_ID, w.CREDIT_ID, w.currency_id,' +
    ' w.ad1, w.ad2, w.ad3, w.ad4, w.ad5, w.ak1, w.ak2, w.ak3, w.ak4, w.ak5';
end;

Result := 'select cast(null as numeric(18,0)) as wire_id, cast(null as numeric(18,0)) as spravka_doc_id,' +
  ' cast(null as numeric(18,0)) as line_condition_id, cast(null as varchar(250)) as owner,' +
  ' cast(null as timestamp) as changetime, e.Dat, e.DEBET_ID, e.CREDIT_ID, e.currency_id,' +
  ' cast(0 as numeric(18,6)) as Kurs, e.psum_cur, e.psum_nde, cast(null as varchar(250)) as Overview,' +
  ' e.ad1, e.ad2, e.ad3, e.ad4, e.ad5, e.ak1, e.ak2, e.ak3, e.ak4, e.ak5,' +
  ' cast(null as numeric(18,0)) as doc_in_id, cast(null as numeric(18,0)) as doc_line_in_id,' +
  ' cast(null as numeric(18,0)) as wire_period_id, cast(null as numeric(18,0)) as flow_process_in_id' +
  ' from (' + Side('DEBET_ID', 'ad', '') + ' union all ' + Side('CREDIT_ID', 'ak', 'DEBET_ID') + ') e';
