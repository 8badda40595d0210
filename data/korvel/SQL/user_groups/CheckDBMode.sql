// Whether the database works in fiscal mode with the register FRNUM (bound):
// one row per common constant that says so, so the database is fiscal with
// exactly 5 rows:
//   FR_DB_MODE     "1", the database keeps fiscal documents;
//   FR_NUM         the register's number, equal to FRNUM;
//   FR_UNP         the taxpayer number the register is registered to;
//   FR_SKS_NUM     the number of this СКС;
//   FR_FISCAL_DATE the date the database went into fiscal mode.
Result := 'select distinct upper(kod) as setting from constants' +
  ' where indication = 0 and (' +
  ' (upper(kod) = ''FR_DB_MODE'' and fvalue = ''1'')' +
  ' or (upper(kod) = ''FR_NUM'' and fvalue = :FRNUM)' +
  ' or (upper(kod) in (''FR_UNP'', ''FR_SKS_NUM'', ''FR_FISCAL_DATE'')' +
  ' and fvalue is not null and trim(fvalue) <> ''''))';
