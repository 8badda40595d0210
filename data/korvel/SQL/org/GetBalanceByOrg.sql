// The balance of organisation OrgID (bound), one row per currency and side:
// "Сальдо по документам" (CurKodFin, PsumFin, PsumNdeFin): the open rests
// of its debt records; "Сальдо по бух. учету" (CurKodWire, TypeDk, PsumWire,
// PsumNdeWire): the debit minus the credit postings of account BalArtID
// (bound), or of the accounts of task-tree node 12024 when BalArtID is 0,
// with "Д" or "К" for the side the saldo stands on. The rests are taken to
// the national currency at the currency's latest rate (1 without a rate,
// as for the national currency itself).
Result := 'select o.name as OrgName, c.kod as CurKodFin,' +
  ' cast(sum(m.psum_ost) as double precision) as PsumFin,' +
  ' cast(sum(m.psum_ost * coalesce(nullif((select r.course from GetCourse(m.currency_id, current_timestamp) r),' +
  ' 0), 1)) as double precision) as PsumNdeFin,' +
  ' cast(null as varchar(20)) as CurKodWire, cast(null as varchar(1)) as TypeDk,' +
  ' cast(null as double precision) as PsumWire, cast(null as double precision) as PsumNdeWire' +
  ' from money_control m join org o on o.org_id = m.org_id' +
  ' left join currency c on c.currency_id = m.currency_id' +
  ' where m.org_id = :OrgID and m.psum_ost <> 0' +
  ' group by o.name, c.kod' +
  ' union all' +
  ' select o.name, cast(null as varchar(20)), cast(null as double precision), cast(null as double precision),' +
  ' c.kod, iif(sum(iif(b.balance_article_sr_id = a.id, b.psum_sr, 0) -' +
  ' iif(b.balance_article_ob_id = a.id, b.psum_ob, 0)) >= 0, ''Д'', ''К''),' +
  ' cast(sum(iif(b.balance_article_sr_id = a.id, b.psum_sr, 0) -' +
  ' iif(b.balance_article_ob_id = a.id, b.psum_ob, 0)) as double precision),' +
  ' cast(sum(iif(b.balance_article_sr_id = a.id, b.psum_sr_nde, 0) -' +
  ' iif(b.balance_article_ob_id = a.id, b.psum_ob_nde, 0)) as double precision)' +
  ' from fin_balance b join org o on o.org_id = b.org_id' +
  ' left join currency c on c.currency_id = b.currency_id';
if BalArtID <> 0 then
  Result := Result + ' join (select balance_article_id as id from fin_balance_article' +
    ' where balance_article_id = :BalArtID) a'
else
  Result := Result + ' join (select distinct balance_article_id as id from fin_connected_filter' +
    ' where num_tree = 12024) a';
Result := Result + ' on a.id in (b.balance_article_sr_id, b.balance_article_ob_id)' +
  ' where b.org_id = :OrgID' +
  ' group by o.name, c.kod' +
  ' order by 1, 2 nulls last, 5';
