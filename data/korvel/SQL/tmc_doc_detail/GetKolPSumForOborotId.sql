// One row with the quantity and sums of lot :OborotId (bound) summed over
// the lines that name it; no row when no line does.
Result := 'select sum(d.kol) as Kol, sum(d.psum) as Psum, sum(d.psum_nde) as PsumNde' +
  ' from tmc_doc_detail d where d.tmc_oborot_id = :OborotId' +
  ' group by d.tmc_oborot_id';
