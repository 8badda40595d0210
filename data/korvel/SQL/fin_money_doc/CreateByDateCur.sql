// The money documents of the business process FlowProcID dated on the day
// Dat in the currency CurID, oldest first: the statement imports add their
// lines to the first. Every value is bound.
Result := 'select * from fin_money_doc where flow_process_in_id = :FlowProcID' +
  ' and cast(dat as date) = :Dat and currency_id = :CurID order by money_doc_id';
