// The lines of statement DocID (the frame's filter value, bound), in the
// order of the statement's line list: one row per line (ID), with the
// counterparty, its account and bank code, the amounts and the export mark.
Result := 'select l.fin_money_bank_line_id as ID, l.num as NUM, l.doc_dat as DOC_DAT,' +
  ' o.name as ORG_NAME, a.bank_acc as BANK_ACC_ORG, l.bank_kod_org as BANK_KOD_ORG,' +
  ' l.psum_ob_dt as PSUM_OB_DT, l.psum_ob_dt_nde as PSUM_OB_DT_NDE,' +
  ' l.psum_ob_kt as PSUM_OB_KT, l.psum_ob_kt_nde as PSUM_OB_KT_NDE,' +
  ' c.kod as CURRENCY_KOD, l.rem as REM, l.kod_exp as KOD_EXP, l.is_exported as IS_EXPORTED,' +
  ' l.doc_name as DOC_NAME, l.owner as OWNER, l.changetime as CHANGETIME' +
  ' from fin_money_bank_line l' +
  ' left join org o on o.org_id = l.org_id' +
  ' left join org_bank_acc a on a.bank_acc_id = l.bank_acc_org_id' +
  ' left join currency c on c.currency_id = l.currency_id' +
  ' where l.fin_money_bank_doc_id = :DocID' +
  ' order by l.fin_money_bank_line_id';
