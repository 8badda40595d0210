// Makes accounting statement SpravkaID of exchange-difference document
// ReportID: dated and numbered as the document's recalculation, under the
// statements' process SpravkaProcessId in state Status, described by
// Overview and written by UserName. Its entries come from "CreateWire" with
// the statement given. Every value is bound.
Result := 'insert into fin_spravka_doc (spravka_doc_id, Dat, Num, status, flow_process_in_id, Info, owner,' +
  ' changetime) select cast(:SpravkaID as numeric(18,0)), d.dat_pereshet, d.num, cast(:Status as numeric(18,0)),' +
  ' cast(:SpravkaProcessId as numeric(18,0)), cast(:Overview as varchar(250)), cast(:UserName as varchar(250)),' +
  ' current_timestamp from fin_kurs_razn_doc d where d.fin_kurs_razn_doc_id = cast(:ReportID as numeric(18,0))';
