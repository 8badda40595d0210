// "Платежи" of the new reconciliation act DocID (the frame's filter value):
// its money-document lines, one row per line (ID), with the money document
// (DOC_ID) and its business process (FLOW_PROCESS_IN_ID) that "Просмотр"
// opens. The sum in the contract currency is split as the act shows it:
// positive on the debit side, negative on the credit side. The value is bound.
Result := 'select l.act_sverki_line_id as ID, l.money_doc_id as DOC_ID,' +
  ' d.flow_process_in_id as FLOW_PROCESS_IN_ID, l.psum_opl_curr as PSUM_OPL_CURR,' +
  ' co.kod as CURRENCY_OPL_KOD, l.dat_line as DAT_LINE, l.psum_opl_curr_dog as PSUM_OPL_CURR_DOG,' +
  ' cd.kod as CURRENCY_DOG_KOD, l.course_opl_dog as COURSE_OPL_DOG, l.info as INFO, o.name as ORG_NAME,' +
  ' iif(l.psum_opl_curr_dog > 0, l.psum_opl_curr_dog, 0) as OPL_DT,' +
  ' iif(l.psum_opl_curr_dog < 0, -l.psum_opl_curr_dog, 0) as OPL_KT,' +
  ' l.owner as OWNER, l.changetime as CHANGETIME' +
  ' from act_sverki_line l' +
  ' left join fin_money_doc d on d.money_doc_id = l.money_doc_id' +
  ' left join currency co on co.currency_id = l.currency_opl_id' +
  ' left join currency cd on cd.currency_id = l.currency_dog_id' +
  ' left join org o on o.org_id = l.org_id' +
  ' where l.act_sverki_doc_id = :DocID and l.money_doc_contract_id is not null' +
  ' order by l.dat_line, l.act_sverki_line_id';
