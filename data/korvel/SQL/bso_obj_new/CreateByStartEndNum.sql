// The pack a line takes its range from: a pack of a line of type aTypeID and
// series aSeries, held (through its line) by the holder aOrgId / aPdrId /
// aMolId (a 0 leaves that part out), of a document registered on or before
// aDat (any date without one), whose numbers contain aStartNum .. aEndNum,
// free or, with aDocOut 1, issued by document aDocOutID. The packs of that document's own lines are
// never a source for it. Every value is bound.
Result := 'select a.* from bso_obj_new a, bso_doc_line b, bso_doc_new c' +
  ' where b.bso_line_id = a.bso_line_id and c.bso_doc_id = b.doc_id' +
  ' and b.type_id = :aTypeID and b.series = :aSeries' +
  ' and (cast(:aOrgId as numeric(18,0)) = 0 or b.org_id = :aOrgId)' +
  ' and (cast(:aPdrId as numeric(18,0)) = 0 or b.pdr_id = :aPdrId)' +
  ' and (cast(:aMolId as numeric(18,0)) = 0 or b.mol_id = :aMolId)' +
  ' and (cast(:aDat as timestamp) is null or c.dat_reg <= :aDat)' +
  ' and round(a.start_num) <= :aStartNum and round(a.end_num) >= :aEndNum' +
  ' and (a.doc_out_id is null or a.doc_out_id = 0 or (:aDocOut = 1 and a.doc_out_id = :aDocOutID))' +
  ' and b.doc_id <> :aDocOutID' +
  ' order by a.start_num';
