// The balances of account Account at the end of day Dat (a day number),
// counted from the start of the entry period Period (its opening entries
// carry everything before): one row per currency and analytic combination,
// debit positive, the account's analytics in ad1..ad5. ad1..ad5 ("1"/"0")
// break the balance down by that analytic position when Analytics is 0;
// aCurrency 0 takes every currency; a non-empty aOwner keeps the entries of
// that user. The flags only choose the shape of the statement; every value
// is bound.
function Analytic(Flag: string; Column: string): string;
begin
  if (Flag = '1') and (Analytics = 0) then
    Result := Column
  else
    Result := 'cast(null as numeric(18,0))';
end;

function Side(Account, Sign, Prefix: string): string;
begin
  Result := 'select w.currency_id, ' +
    Analytic(ad1, 'w.' + Prefix + '1') + ' as a1, ' +
    Analytic(ad2, 'w.' + Prefix + '2') + ' as a2, ' +
    Analytic(ad3, 'w.' + Prefix + '3') + ' as a3, ' +
    Analytic(ad4, 'w.' + Prefix + '4') + ' as a4, ' +
    Analytic(ad5, 'w.' + Prefix + '5') + ' as a5, ' +
    Sign + 'w.psum_cur as s_cur, ' + Sign + 'w.psum_nde as s_nde' +
    ' from wire w where w.' + Account + ' = :Account' +
    ' and w.Dat >= cast(:Period as date) and w.Dat < dateadd(1 day to cast(:Dat as date))';
  if aCurrency <> 0 then
    Result := Result + ' and w.currency_id = :aCurrency';
  if aOwner <> '' then
    Result := Result + ' and w.owner = :aOwner';
end;

Result := 'select cast(null as numeric(18,0)) as wire_id, cast(null as numeric(18,0)) as spravka_doc_id,' +
  ' cast(null as numeric(18,0)) as line_condition_id, cast(null as varchar(250)) as owner,' +
  ' cast(null as timestamp) as changetime, cast(null as timestamp) as Dat,' +
  ' cast(:Account as numeric(18,0)) as DEBET_ID, cast(null as numeric(18,0)) as CREDIT_ID, b.currency_id,' +
  ' cast(0 as numeric(18,6)) as Kurs, sum(b.s_cur) as psum_cur, sum(b.s_nde) as psum_nde,' +
  ' cast(null as varchar(250)) as Overview,' +
  ' b.a1 as ad1, b.a2 as ad2, b.a3 as ad3, b.a4 as ad4, b.a5 as ad5,' +
  ' cast(null as numeric(18,0)) as ak1, cast(null as numeric(18,0)) as ak2, cast(null as numeric(18,0)) as ak3,' +
  ' cast(null as numeric(18,0)) as ak4, cast(null as numeric(18,0)) as ak5,' +
  ' cast(null as numeric(18,0)) as doc_in_id, cast(null as numeric(18,0)) as doc_line_in_id,' +
  ' cast(null as numeric(18,0)) as wire_period_id, cast(null as numeric(18,0)) as flow_process_in_id' +
  ' from (' + Side('DEBET_ID', '', 'ad') + ' union all ' + Side('CREDIT_ID', '-', 'ak') + ') b' +
  ' group by b.currency_id, b.a1, b.a2, b.a3, b.a4, b.a5' +
  ' having sum(b.s_cur) <> 0 or sum(b.s_nde) <> 0' +
  ' order by b.currency_id, b.a1, b.a2, b.a3, b.a4, b.a5';
