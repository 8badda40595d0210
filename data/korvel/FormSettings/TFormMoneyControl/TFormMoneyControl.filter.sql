// The condition of the money-control list from its filter panel: the debt
// records of the organisation chosen, bound as ORGFILTER. The account
// (BALARTFILTER) chooses only the postings the balance under the list shows.
Result := '';
if ORGFILTER <> '0' then
  Result := Result + ' and org_id = :ORGFILTER';
