// Runs without parameters after a document or its produced lines are
// deleted: clears only the links of invoice-for-work lines whose produced
// inventory line no longer exists; no other row is touched. A database
// without the invoice lines' table has nothing to clear.
Result := 'execute block as begin' +
  ' if (exists(select 1 from rdb$relations where rdb$relation_name = ''FIN_ENT_ACCOUNTS_LINE'')) then' +
  ' execute statement ''update fin_ent_accounts_line l set l.proizv_line_id = null' +
  ' where l.proizv_line_id is not null and not exists (select 1 from tmc_doc_detail d' +
  ' where d.tmc_doc_detail_id = l.proizv_line_id)'';' +
  ' end';
