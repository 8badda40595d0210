// "Баланс с организацией": the debt records of the organisation chosen in
// the filter panel (its conditions are bound there), oldest first. Every
// row carries the record (ID), its source document (DOC_ID) and that
// document's business process (FLOW_PROC_IN_ID). The conditions of the
// filter and of the node name the columns of the inner selection.
Result := 'select * from (select m.money_control_id as ID, m.id_account as DOC_ID,' +
  ' m.flow_process_in_id as FLOW_PROC_IN_ID, p.name as PROCESS_NAME, m.num_doc as NUM_DOC,' +
  ' m.dat_invoice as DAT_INVOICE, c.kod as CURRENCY_KOD, m.psum_account as PSUM_ACCOUNT,' +
  ' m.psum_opl as PSUM_OPL, m.psum_ost as PSUM_OST, m.dat_opl as DAT_OPL, m.org_id as ORG_ID,' +
  ' o.name as ORG_NAME, m.info as INFO, m.owner as OWNER, m.changetime as CHANGETIME' +
  ' from money_control m' +
  ' left join flow_process_in p on p.id = m.flow_process_in_id' +
  ' left join currency c on c.currency_id = m.currency_id' +
  ' left join org o on o.org_id = m.org_id) r' +
  ' where ' + GetFilterStr +
  ' order by DAT_INVOICE, ID';
