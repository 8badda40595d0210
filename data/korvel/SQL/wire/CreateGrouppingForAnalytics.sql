// The entries of document DocInID under process FlowProcID with exactly the
// accounts aDt and aKt, the analytics ad1..ad5 and ak1..ak5 and currency
// CurrencyId (0 matches an empty column), the oldest first. The document and
// the process are compared as they stand, so that the index on them serves
// the search. Every value is bound.
function Same(Column, Param: string): string;
begin
  Result := ' and coalesce(w.' + Column + ', 0) = cast(:' + Param + ' as numeric(18,0))';
end;

Result := 'select w.* from wire w where w.doc_in_id = cast(:DocInID as numeric(18,0))' +
  ' and w.flow_process_in_id = cast(:FlowProcID as numeric(18,0))' +
  Same('DEBET_ID', 'aDt') + Same('CREDIT_ID', 'aKt') + Same('currency_id', 'CurrencyId') +
  Same('ad1', 'ad1') + Same('ad2', 'ad2') + Same('ad3', 'ad3') + Same('ad4', 'ad4') + Same('ad5', 'ad5') +
  Same('ak1', 'ak1') + Same('ak2', 'ak2') + Same('ak3', 'ak3') + Same('ak4', 'ak4') + Same('ak5', 'ak5') +
  ' order by w.wire_id';
