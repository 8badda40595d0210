// Runs without parameters after a document or its produced lines are
// deleted: clears only the links of invoice-for-work lines whose produced
// inventory line no longer exists; no other row is touched.
Result := 'update fin_ent_accounts_line l set l.proizv_line_id = null' +
  ' where l.proizv_line_id is not null and not exists (select 1 from tmc_doc_detail d' +
  ' where d.tmc_doc_detail_id = l.proizv_line_id)';
