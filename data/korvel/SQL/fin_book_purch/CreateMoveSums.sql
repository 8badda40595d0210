// The sums a consolidated book dated Dat carries over: the separate books of
// the same year dated before it, one row per book in the order of their
// numbers. The columns: the totals of VAT 20%, VAT 10% and retail VAT over
// all of them, the book's number, the book's own three sums. Every value is
// bound.
Result := 'select sum(x.s20) over () as perenos_c11, sum(x.s10) over () as perenos_c12,' +
  ' sum(x.sr) over () as perenos_c13, x.num, x.s20, x.s10, x.sr from' +
  ' (select b.num, sum(coalesce(l.psum_nds20, 0)) as s20, sum(coalesce(l.psum_nds10, 0)) as s10,' +
  ' sum(coalesce(l.psum_nds_retail, 0)) as sr' +
  ' from (select cast(:Dat as date) as d from rdb$database) p' +
  ' join fin_book_purch b on coalesce(b.type_book, 0) = 0 and b.dat < p.d' +
  ' and extract(year from b.dat) = extract(year from p.d)' +
  ' join fin_book_purch_line l on l.doc_id = b.fin_book_purch_id' +
  ' group by b.fin_book_purch_id, b.num) x order by x.num';
