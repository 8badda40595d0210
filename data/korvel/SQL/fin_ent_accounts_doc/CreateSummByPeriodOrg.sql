// The turnover of organisation OrgID from DatBeg to DatEnd (all bound): the
// sum with VAT of its work invoices of the period, in psum_s_nds.
Result := 'select coalesce(sum(a.psum_s_nds), 0) psum_s_nds from fin_ent_accounts_doc a' +
  ' where a.org_id = :OrgID and a.dat >= :DatBeg and a.dat <= :DatEnd';
