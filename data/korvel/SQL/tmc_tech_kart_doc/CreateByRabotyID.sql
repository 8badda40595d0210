// The technology cards in use of work :RabotyID (bound), the oldest first.
Result := 'select * from tmc_tech_kart_doc' +
  ' where fin_ent_raboty_id = :RabotyID and coalesce(is_disable, 0) = 0' +
  ' order by tmc_tech_kart_doc_id';
