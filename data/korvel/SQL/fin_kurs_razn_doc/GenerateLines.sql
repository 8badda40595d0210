// Writes the lines of exchange-difference document ReportID from the entries:
// for each currency and account the document lists, the balances at the end
// of its recalculation day broken down by the five analytic positions
// (counted from Period, the start of the entry period, whose opening entries
// carry everything before), revalued at the currency's rate of that day and
// rounded as national currency NationalID rounds. The difference goes to the
// account's debit or credit by its balance type, the other side to the
// account's exchange-difference account; lines without a difference are left
// out. With CountOnly it only counts the lines; the program then takes
// RowCount identifiers from FirstID, IDStep apart, and runs it again to write
// them as UserName. Every value is bound.
var
  Rows: String;
begin
Rows := 'select r.*, case when r.ob is not null then' +
  ' (select min(x.balance_article_id) from fin_balance_article x where x.kod = r.krk) else r.sr end as sr2,' +
  ' case when r.ob is null then' +
  ' (select min(x.balance_article_id) from fin_balance_article x where x.kod = r.krd) else r.ob end as ob2' +
  ' from (select n.*,' +
  ' case when n.tb = 1 or (n.tb = 0 and n.diff0 > 0) then n.acc end as sr,' +
  ' case when n.tb = 2 or (n.tb = 0 and n.diff0 <= 0) then n.acc end as ob,' +
  ' case when n.tb = 0 and n.diff0 <= 0 then -n.diff0 else n.diff0 end as diff' +
  ' from (select k.*, k.nde_new - cast(k.s_nde as double precision) as diff0' +
  ' from (select q.*, case when exists (select 1 from currency c where c.currency_id = cast(:NationalID as' +
  ' numeric(18,0))) then round(cast(q.s_cur as double precision) * q.kurs, (select coalesce(c.round_to, 0)' +
  ' from currency c where c.currency_id = cast(:NationalID as numeric(18,0))))' +
  ' else cast(q.s_cur as double precision) * q.kurs end as nde_new' +
  ' from (select b.*, (select g.course from GetCourse(b.cur, b.dat) g) as kurs' +
  ' from (select c.fin_kurs_razn_doc_curr_id as cr, a.fin_kurs_razn_doc_account_id as ar,' +
  ' a.balance_article_id as acc, w.currency_id as cur, d.dat_pereshet as dat, ba.type_bal as tb,' +
  ' ba.account_kr_debet as krd, ba.account_kr_credit as krk, w.a1, w.a2, w.a3, w.a4, w.a5,' +
  ' sum(w.s_cur) as s_cur, sum(w.s_nde) as s_nde' +
  ' from fin_kurs_razn_doc d' +
  ' join fin_kurs_razn_doc_curr c on c.fin_kurs_razn_doc_id = d.fin_kurs_razn_doc_id' +
  ' join fin_kurs_razn_doc_account a on a.fin_kurs_razn_doc_id = d.fin_kurs_razn_doc_id' +
  ' join fin_balance_article ba on ba.balance_article_id = a.balance_article_id' +
  ' join (select e.DEBET_ID as acc, e.currency_id, e.Dat, e.ad1 as a1, e.ad2 as a2, e.ad3 as a3, e.ad4 as a4,' +
  ' e.ad5 as a5, e.psum_cur as s_cur, e.psum_nde as s_nde from wire e' +
  ' union all select e.CREDIT_ID, e.currency_id, e.Dat, e.ak1, e.ak2, e.ak3, e.ak4, e.ak5, -e.psum_cur,' +
  ' -e.psum_nde from wire e) w on w.acc = a.balance_article_id and w.currency_id = c.currency_id' +
  ' where d.fin_kurs_razn_doc_id = cast(:ReportID as numeric(18,0))' +
  ' and w.Dat >= cast(:Period as date) and w.Dat < dateadd(1 day to cast(d.dat_pereshet as date))' +
  ' group by c.fin_kurs_razn_doc_curr_id, a.fin_kurs_razn_doc_account_id, a.balance_article_id,' +
  ' w.currency_id, d.dat_pereshet, ba.type_bal, ba.account_kr_debet, ba.account_kr_credit,' +
  ' w.a1, w.a2, w.a3, w.a4, w.a5' +
  ' having sum(w.s_cur) <> 0 or sum(w.s_nde) <> 0) b) q) k) n) r' +
  ' where r.diff <> 0';
if CountOnly then
  Result := 'select count(*) from (' + Rows + ') t'
else
  Result := 'insert into fin_kurs_razn_line (fin_kurs_razn_line_id, fin_kurs_razn_doc_id, dat, currency_id, kurs,' +
    ' balance_article_sr_id, balance_article_ob_id, psum_nde_kurs_razn, psum_curr_prev, psum_nde_prev,' +
    ' psum_nde_new, an1_id, an2_id, an3_id, an4_id, an5_id, owner, changetime)' +
    ' select cast(:FirstID as bigint) + (y.rn - 1) * cast(:IDStep as bigint),' +
    ' cast(:ReportID as numeric(18,0)), y.dat, y.cur, y.kurs, y.sr2, y.ob2, y.diff, y.s_cur, y.s_nde,' +
    ' y.nde_new, y.a1, y.a2, y.a3, y.a4, y.a5, cast(:UserName as varchar(250)), current_timestamp' +
    ' from (select row_number() over (order by z.cr, z.ar, z.cur, z.a1, z.a2, z.a3, z.a4, z.a5) as rn, z.*' +
    ' from (' + Rows + ') z) y' +
    ' where y.rn <= cast(:RowCount as integer)';
end.
