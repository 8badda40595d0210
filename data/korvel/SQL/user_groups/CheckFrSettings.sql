// Whether the fiscal register FRNUM (bound) is initialised with this СКС: the
// common constants the cash desk writes when it initialises a register. One
// row per setting that is right, so all is right with exactly 5 rows:
//   FR_NUM       the register's number, equal to FRNUM;
//   FR_UNP       the taxpayer number the register is registered to;
//   FR_SKS_NUM   the number of this СКС;
//   FR_ORG_NAME  the organisation's name printed on receipts;
//   FR_INIT_DATE the date of the initialisation.
// The cash desk's initialisation writes them with the register's five rests:
// FR_NUM the register's number, FR_UNP the taxpayer number of its status
// table, FR_SKS_NUM and FR_ORG_NAME kept when set (else the register's number
// and "КСА " with it), FR_INIT_DATE the moment of the initialisation.
Result := 'select distinct upper(kod) as setting from constants' +
  ' where indication = 0 and (' +
  ' (upper(kod) = ''FR_NUM'' and fvalue = :FRNUM)' +
  ' or (upper(kod) in (''FR_UNP'', ''FR_SKS_NUM'', ''FR_ORG_NAME'', ''FR_INIT_DATE'')' +
  ' and fvalue is not null and trim(fvalue) <> ''''))';
