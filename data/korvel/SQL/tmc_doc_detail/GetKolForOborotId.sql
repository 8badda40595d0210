// What the lot :OborotId still has for line :TmcDetailId (both bound): the
// quantities of every other line naming the lot, the one that brought it
// in included. A new line (no identifier yet) counts every line.
Result := 'select sum(d.kol) as Kol from tmc_doc_detail d' +
  ' where d.tmc_oborot_id = :OborotId' +
  ' and d.tmc_doc_detail_id <> coalesce(cast(:TmcDetailId as numeric(18,0)), 0)';
