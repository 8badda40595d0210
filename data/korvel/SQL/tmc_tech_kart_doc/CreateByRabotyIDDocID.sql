// The other technology cards in use of work :RabotyID than card :ID (both
// bound; a new card has none, so every card of the work counts).
Result := 'select * from tmc_tech_kart_doc' +
  ' where fin_ent_raboty_id = :RabotyID and coalesce(is_disable, 0) = 0' +
  ' and tmc_tech_kart_doc_id <> coalesce(cast(:ID as numeric(18,0)), 0)' +
  ' order by tmc_tech_kart_doc_id';
