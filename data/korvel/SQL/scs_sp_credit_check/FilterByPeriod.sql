// Appended to the card transactions' condition: the operations of the
// working period DatBeg to DatEnd (dates as yyyy-mm-dd), the last day whole.
Result := ' and dat_oper >= ' + QuotedStr(DatBeg) +
  ' and dat_oper < dateadd(1 day to cast(' + QuotedStr(DatEnd) + ' as date))';
