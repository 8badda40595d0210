// The closing balances of the days DatBeg to DatEnd (day numbers, both
// inclusive) as entries: the entries of the range summed per accounts,
// currency and the ten analytics, in account order. Mirror pairs are netted
// by the caller. Every value is bound.
Result := 'select cast(null as numeric(18,0)) as wire_id, cast(null as numeric(18,0)) as spravka_doc_id,' +
  ' cast(null as numeric(18,0)) as line_condition_id, cast(null as varchar(250)) as owner,' +
  ' cast(null as timestamp) as changetime, cast(null as timestamp) as Dat,' +
  ' DEBET_ID, CREDIT_ID, currency_id, cast(0 as numeric(18,6)) as Kurs,' +
  ' sum(psum_cur) as psum_cur, sum(psum_nde) as psum_nde, cast(null as varchar(250)) as Overview,' +
  ' ad1, ad2, ad3, ad4, ad5, ak1, ak2, ak3, ak4, ak5,' +
  ' cast(null as numeric(18,0)) as doc_in_id, cast(null as numeric(18,0)) as doc_line_in_id,' +
  ' cast(null as numeric(18,0)) as wire_period_id, cast(null as numeric(18,0)) as flow_process_in_id' +
  ' from wire where Dat >= cast(:DatBeg as date) and Dat < dateadd(1 day to cast(:DatEnd as date))' +
  ' group by DEBET_ID, CREDIT_ID, currency_id, ad1, ad2, ad3, ad4, ad5, ak1, ak2, ak3, ak4, ak5' +
  ' order by DEBET_ID, CREDIT_ID, currency_id, ad1, ad2, ad3, ad4, ad5, ak1, ak2, ak3, ak4, ak5';
