// The entries of the dates aDatBeg..aDatEnd that debit or credit the account
// aBalanceArticleId, one row per side of the account: JournalSide 1 for
// entries debiting it, 2 for those crediting it, with the accounts,
// currency, amounts and the analytics of that side (the other side's come as
// nulls: the journal reads only those of the account's own side). An entry
// from the account to itself counts on both sides, as its debit and as its
// credit. The rows are sums per correspondent account, currency and the
// side's five analytics, with ByDat also per day (else dated by the earliest
// entry of the sum): grouping each side only by what the walk reads of it
// keeps the database's sort narrow. The journal walk only adds the amounts of
// equal keys and correspondents, so these rows give the same journal as the
// single entries. The rows come unordered: the walk orders them by date.
// aCurrencyId 0 takes every currency, else only that one; aAnalitic 0 takes
// every entry, else those holding that value at one of the analytic
// positions of the side; a non-empty aOwner keeps the entries of that owner;
// aWithOutSpravka leaves out the entries of accounting statements. The flags
// only choose the shape of the statement; every value is bound.
function Nulls(Prefix: string): string;
begin
  Result := ' cast(null as numeric(18,0)) as ' + Prefix + '1, cast(null as numeric(18,0)) as ' + Prefix + '2,' +
    ' cast(null as numeric(18,0)) as ' + Prefix + '3, cast(null as numeric(18,0)) as ' + Prefix + '4,' +
    ' cast(null as numeric(18,0)) as ' + Prefix + '5';
end;

function Fields(Prefix: string): string;
begin
  Result := ' w.' + Prefix + '1, w.' + Prefix + '2, w.' + Prefix + '3, w.' + Prefix + '4, w.' + Prefix + '5';
end;

// One side: Own the account's column, Other the correspondent's, Prefix the
// analytics of the side; Accounts (summed rows) and Analytics the columns in
// the order of the result.
function Side(SideNo, Own, Other, Prefix, Accounts, Analytics: string): string;
begin
  Result := 'select ';
  if ByDat then
    Result := Result + 'cast(cast(w.Dat as date) as timestamp) as Dat, '
  else
    Result := Result + 'min(w.Dat) as Dat, ';
  Result := Result + SideNo + ' as JournalSide,' + Accounts + ', w.currency_id,' +
    ' sum(w.psum_cur) as psum_cur, sum(w.psum_nde) as psum_nde,';
  Result := Result + Analytics + ' from wire w where w.' + Own + ' = :aBalanceArticleId' +
    ' and w.Dat >= cast(:aDatBeg as date) and w.Dat < dateadd(1 day to cast(:aDatEnd as date))';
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
  Result := Result + 'w.' + Other + ', w.currency_id,' + Fields(Prefix);
end;

Result := Side('1', 'DEBET_ID', 'CREDIT_ID', 'ad', ' cast(:aBalanceArticleId as numeric(18,0)) as DEBET_ID, w.CREDIT_ID',
    Fields('ad') + ',' + Nulls('ak')) +
  ' union all ' +
  Side('2', 'CREDIT_ID', 'DEBET_ID', 'ak', ' w.DEBET_ID, cast(:aBalanceArticleId as numeric(18,0)) as CREDIT_ID',
    Nulls('ad') + ',' + Fields('ak'));
