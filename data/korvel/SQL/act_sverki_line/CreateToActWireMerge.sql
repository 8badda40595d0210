// Inserts into act DocID the accounting entries of its counterparty and
// period as entry lines. The entries' table comes with the accounting
// entries; until then there are none: with CountOnly the count is 0, and the
// insert takes no rows. Every value is bound.
if CountOnly then
  Result := 'select count(*) from rdb$database where 1 = 0'
else
  Result := 'insert into act_sverki_line (act_sverki_line_id, act_sverki_doc_id)' +
    ' select cast(:FirstID as bigint), cast(:DocID as numeric(18,0)) from rdb$database where 1 = 0';
