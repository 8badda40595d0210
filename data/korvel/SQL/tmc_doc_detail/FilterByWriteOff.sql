// The lines the expense form offers: issued by a closed write-off (its
// process's type has the whole code 12) and not yet included into the
// expenses of a period. No value comes from the user.
Result := ' and kol < 0 and write_off is null' +
  ' and tmc_doc_id in (select d.tmc_doc_id from tmc_doc d' +
  ' join flow_process_in p on p.id = d.flow_process_in_id' +
  ' join flow_type t on t.flow_type_id = p.flow_type_id' +
  ' where t.kod >= 12 and t.kod < 13 and d.process_status_id <> 1)';
