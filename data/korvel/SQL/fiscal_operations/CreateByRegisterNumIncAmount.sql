// The register :RegisterNum's grand totals by the database, one row: the
// register number, then the national-currency sums of the operations it
// printed or that were corrected by hand (record types 0 and 1) paid in
// slot 1 and in slot 2, added to the totals its rests kept when the database
// went into fiscal mode.
Result := 'select max(r.register_num) as register_num,' +
  ' coalesce(max(r.inc_amount_1), 0) + coalesce((select sum(o.psumm_nde) from fiscal_operations o' +
  ' where o.register_num = :RegisterNum and o.ftype in (0, 1) and o.type_opl = 1), 0) as inc_amount_1,' +
  ' coalesce(max(r.inc_amount_2), 0) + coalesce((select sum(o.psumm_nde) from fiscal_operations o' +
  ' where o.register_num = :RegisterNum and o.ftype in (0, 1) and o.type_opl = 2), 0) as inc_amount_2' +
  ' from rdb$database left join FISCAL_REST r on r.register_num = :RegisterNum';
