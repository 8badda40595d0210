// The documents to renumber after the current one: those of the process
// sequence SequenceID dated from Dat up to the sequence's end DatEnd (no
// end: every later one), in the order their numbers are to be given. The
// current document DocID and those before it on its day keep their numbers.
// Every value is bound.
Result := 'select * from fin_money_doc d where d.flow_process_in_id in' +
  ' (select p.id from flow_process_in p where p.sequences_id = :SequenceID)' +
  ' and d.dat >= :Dat and (cast(:DatEnd as timestamp) is null or cast(:DatEnd as timestamp) <= ''1900-01-01''' +
  ' or d.dat <= :DatEnd)' +
  ' and coalesce(d.status, 0) <> 4' +
  ' and not (d.dat = :Dat and d.num <= (select c.num from fin_money_doc c where c.money_doc_id = :DocID))' +
  ' order by d.dat, d.num, d.money_doc_id';
