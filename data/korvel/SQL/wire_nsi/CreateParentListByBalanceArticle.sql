// The analytics kinds the five slots of the entry account :ArticleId name (bound).
Result := 'select a.* from wire_nsi a where exists (select 1 from fin_balance_article b ' +
  'where b.balance_article_id = cast(:ArticleId as numeric(18,0)) and ' +
  'a.wire_nsi_id in (b.an1_id, b.an2_id, b.an3_id, b.an4_id, b.an5_id)) order by a.name';
