// The database goes into fiscal mode with the register :FRNUM: its rests keep
// the date of the switch (:FISC_DATE, text in the system's date-time form),
// the register's count of registrations (:REG_COUNT) and its grand totals of
// counters 1 and 2 at that moment (:INC_AMOUNT_1, :INC_AMOUNT_2). The cash
// desk then writes the common constants FR_DB_MODE = 1, FR_NUM = :FRNUM and
// FR_FISCAL_DATE = :FISC_DATE, so that "CheckDBMode" of user_groups finds its
// five rows (FR_UNP and FR_SKS_NUM come from the register's initialisation,
// see "CheckFrSettings").
Result := 'update FISCAL_REST set fiscal_dat = cast(:FISC_DATE as timestamp), reg_count = :REG_COUNT,' +
  ' inc_amount_1 = :INC_AMOUNT_1, inc_amount_2 = :INC_AMOUNT_2 where register_num = :FRNUM';
