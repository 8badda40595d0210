// Annuls the register operations of the check :CheckID printed by mistake:
// their kind is moved past 10 (CancelFiscalOperAnn moves it back) and they
// keep the reason :Info, the user :Owner and the time :ChangeTime. Only
// operations not annulled yet are touched. Every value is bound. UpdTicket
// marks the check the cashier chose rather than one continuing it; this
// database keeps no ticket status of its own, so both annul alike.
Result := 'update fiscal_operations set ftype = coalesce(ftype, 0) + 10, info = :Info, owner = :Owner,' +
  ' changetime = :ChangeTime where fin_check_id = :CheckID and coalesce(ftype, 0) < 10';
