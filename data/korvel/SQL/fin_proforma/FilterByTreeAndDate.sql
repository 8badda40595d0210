// Appended to the proforma journal's condition: the proformas of the
// processes of the journal's node (TreeId, the node's identifier the program gives)
// dated within the working period DatBeg to DatEnd (dates as yyyy-mm-dd),
// the last day whole.
Result := ' and flow_process_in_id in (select ID from FLOW_PROCESS_IN where tree_id = ' + TreeId + ')' +
  ' and dat >= ' + QuotedStr(DatBeg) +
  ' and dat < dateadd(1 day to cast(' + QuotedStr(DatEnd) + ' as date))';
