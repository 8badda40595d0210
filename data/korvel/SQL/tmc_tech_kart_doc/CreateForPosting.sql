// The technology cards offered when a produced item is picked: those in
// use that name a product.
Result := 'select * from tmc_tech_kart_doc' +
  ' where coalesce(is_disable, 0) = 0 and tmc_id is not null' +
  ' order by tmc_tech_kart_doc_id';
