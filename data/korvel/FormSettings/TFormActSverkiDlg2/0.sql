// "Операции" of the new reconciliation act DocID: its account lines, one row
// per line (ID), with the debt's account document (DOC_ID) and that
// document's business process (FLOW_PROCESS_IN_ID) that "Просмотр" opens,
// and the debt itself (MONEY_CONTROL_ID) the detail level follows. The
// account sum is split as the act shows it: negative on the debit side,
// positive on the credit side. The value is bound.
Result := 'select l.act_sverki_line_id as ID, m.id_account as DOC_ID,' +
  ' m.flow_process_in_id as FLOW_PROCESS_IN_ID, l.money_control_id as MONEY_CONTROL_ID,' +
  ' l.num_doc as NUM_DOC, l.dat_line as DAT_LINE, l.info as INFO, l.psum_account as PSUM_ACCOUNT,' +
  ' iif(l.psum_account < 0, -l.psum_account, 0) as ACCOUNT_DT,' +
  ' iif(l.psum_account > 0, l.psum_account, 0) as ACCOUNT_KT,' +
  ' c.kod as CURRENCY_KOD, o.name as ORG_NAME, l.owner as OWNER, l.changetime as CHANGETIME' +
  ' from act_sverki_line l' +
  ' left join money_control m on m.money_control_id = l.money_control_id' +
  ' left join currency c on c.currency_id = l.currency_dog_id' +
  ' left join org o on o.org_id = l.org_id' +
  ' where l.act_sverki_doc_id = :DocID and l.money_doc_contract_id is null' +
  ' and l.money_control_id is not null and l.money_control_id <> 0' +
  ' order by l.dat_line, l.act_sverki_line_id';
