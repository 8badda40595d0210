// The entries of document DocInId made under business process FlowProcID, in
// date order, with the account codes, the currency code and the first two
// analytics of each side by name for the grids that show them. Every value
// is bound.
Result := 'select w.*, dt.kod as dt_kod, kt.kod as kt_kod, c.kod as currency_kod,' +
  ' d1.name as and1_name, d2.name as and2_name, k1.name as ank1_name, k2.name as ank2_name' +
  ' from wire w' +
  ' left join fin_balance_article dt on dt.balance_article_id = w.DEBET_ID' +
  ' left join fin_balance_article kt on kt.balance_article_id = w.CREDIT_ID' +
  ' left join currency c on c.currency_id = w.currency_id' +
  ' left join wire_nsi d1 on d1.wire_nsi_id = w.ad1' +
  ' left join wire_nsi d2 on d2.wire_nsi_id = w.ad2' +
  ' left join wire_nsi k1 on k1.wire_nsi_id = w.ak1' +
  ' left join wire_nsi k2 on k2.wire_nsi_id = w.ak2' +
  ' where w.doc_in_id = :DocInId and w.flow_process_in_id = :FlowProcID' +
  ' order by w.Dat, w.wire_id';
