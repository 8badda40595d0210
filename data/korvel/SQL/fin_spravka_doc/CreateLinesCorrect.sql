// The lines a correcting statement of account BalanceArticleID in currency
// DocCurrencyID starts from: one row per combination of the account's
// analytic values with a balance at the end of day DocDat, the balance in
// psum_cur and psum_nde (debit positive), the values on both sides (ad1..ad5
// and ak1..ak5). Position n is broken down only when the account keeps a
// book there (BalanceArticleAnNID not 0). Every value is bound.
function Slot(N: string): string;
begin
  Result := 'case when cast(:BalanceArticleAn' + N + 'ID as numeric(18,0)) <> 0 then b.a' + N + ' end';
end;

var
  Slots: String;
begin
Slots := Slot('1') + ', ' + Slot('2') + ', ' + Slot('3') + ', ' + Slot('4') + ', ' + Slot('5');
Result := 'select sum(x.s_cur) as psum_cur, sum(x.s_nde) as psum_nde,' +
  ' x.a1 as ad1, x.a2 as ad2, x.a3 as ad3, x.a4 as ad4, x.a5 as ad5,' +
  ' x.a1 as ak1, x.a2 as ak2, x.a3 as ak3, x.a4 as ak4, x.a5 as ak5' +
  ' from (select ' + Slots + ', b.s_cur, b.s_nde from (' +
  ' select w.ad1 as a1, w.ad2 as a2, w.ad3 as a3, w.ad4 as a4, w.ad5 as a5, w.psum_cur as s_cur,' +
  ' w.psum_nde as s_nde from wire w where w.DEBET_ID = cast(:BalanceArticleID as numeric(18,0))' +
  ' and w.currency_id = cast(:DocCurrencyID as numeric(18,0))' +
  ' and w.Dat < dateadd(1 day to cast(:DocDat as date))' +
  ' union all select w.ak1, w.ak2, w.ak3, w.ak4, w.ak5, -w.psum_cur, -w.psum_nde from wire w' +
  ' where w.CREDIT_ID = cast(:BalanceArticleID as numeric(18,0))' +
  ' and w.currency_id = cast(:DocCurrencyID as numeric(18,0))' +
  ' and w.Dat < dateadd(1 day to cast(:DocDat as date))) b) x' +
  ' (a1, a2, a3, a4, a5, s_cur, s_nde)' +
  ' group by x.a1, x.a2, x.a3, x.a4, x.a5' +
  ' having sum(x.s_cur) <> 0 or sum(x.s_nde) <> 0' +
  ' order by x.a1, x.a2, x.a3, x.a4, x.a5';
end.
