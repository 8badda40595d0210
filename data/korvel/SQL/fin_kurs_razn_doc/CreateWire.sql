// Makes the entries of exchange-difference document ReportID: one per line,
// from the line's first account to its second, the difference in national
// currency, the line's analytic of a position on each side whose account
// keeps a dictionary there, under process FlowProcessInId, written by
// UserName, described by Overview. With SpravkaID not 0 the entries are the
// lines of that accounting statement instead. With CountOnly it only counts
// the lines;
// the program then takes RowCount identifiers from FirstID, IDStep apart,
// and runs it again to insert them. Every value is bound.
function Slot(Account, Prefix, N: string): string;
begin
  Result := ', case when ' + Account + '.an' + N + '_id is not null then l.an' + N + '_id end as ' + Prefix + N;
end;

function Side(Account, Prefix: string): string;
begin
  Result := Slot(Account, Prefix, '1') + Slot(Account, Prefix, '2') + Slot(Account, Prefix, '3') +
    Slot(Account, Prefix, '4') + Slot(Account, Prefix, '5');
end;

var
  Tail: String;
begin
Tail := ' from fin_kurs_razn_line l' +
  ' join fin_kurs_razn_doc d on d.fin_kurs_razn_doc_id = l.fin_kurs_razn_doc_id' +
  ' left join fin_balance_article dt on dt.balance_article_id = l.balance_article_sr_id' +
  ' left join fin_balance_article kt on kt.balance_article_id = l.balance_article_ob_id' +
  ' where l.fin_kurs_razn_doc_id = cast(:ReportID as numeric(18,0))';
if CountOnly then
  Result := 'select count(*)' + Tail
else
  Result := 'insert into wire (wire_id, changetime, owner, Dat, DEBET_ID, CREDIT_ID, currency_id, Kurs, psum_cur,' +
    ' psum_nde, Overview, ad1, ad2, ad3, ad4, ad5, ak1, ak2, ak3, ak4, ak5, doc_in_id, doc_line_in_id,' +
    ' flow_process_in_id, spravka_doc_id)' +
    ' select cast(:FirstID as bigint) + (x.rn - 1) * cast(:IDStep as bigint), current_timestamp,' +
    ' cast(:UserName as varchar(250)), x.dat, x.sr, x.ob, x.currency_id, 0, 0, x.razn,' +
    ' cast(:Overview as varchar(250)), x.ad1, x.ad2, x.ad3, x.ad4, x.ad5, x.ak1, x.ak2, x.ak3, x.ak4, x.ak5,' +
    ' coalesce(nullif(cast(:SpravkaID as numeric(18,0)), 0), x.doc),' +
    ' case when cast(:SpravkaID as numeric(18,0)) = 0 then x.line end, cast(:FlowProcessInId as numeric(18,0)),' +
    ' nullif(cast(:SpravkaID as numeric(18,0)), 0)' +
    ' from (select row_number() over (order by l.fin_kurs_razn_line_id) as rn, d.dat_pereshet as dat,' +
    ' l.balance_article_sr_id as sr, l.balance_article_ob_id as ob, l.currency_id,' +
    ' l.psum_nde_kurs_razn as razn' + Side('dt', 'ad') + Side('kt', 'ak') + ',' +
    ' l.fin_kurs_razn_doc_id as doc, l.fin_kurs_razn_line_id as line' + Tail + ') x' +
    ' where x.rn <= cast(:RowCount as integer)';
end.
