// RecalcFinMoneyNum for numbering kept apart per currency and cashier: only
// the documents of the currency CurrencyID and the cashier MolID (0 for
// none). Every value is bound.
Result := 'select * from fin_money_doc d where d.flow_process_in_id in' +
  ' (select p.id from flow_process_in p where p.sequences_id = :SequenceID)' +
  ' and coalesce(d.currency_id, 0) = :CurrencyID and coalesce(d.mol_tgt_id, 0) = :MolID' +
  ' and d.dat >= :Dat and (cast(:DatEnd as timestamp) is null or cast(:DatEnd as timestamp) <= ''1900-01-01''' +
  ' or d.dat <= :DatEnd)' +
  ' and coalesce(d.status, 0) <> 4' +
  ' and not (d.dat = :Dat and d.num <= (select c.num from fin_money_doc c where c.money_doc_id = :DocID))' +
  ' order by d.dat, d.num, d.money_doc_id';
