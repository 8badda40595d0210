// Correspondent accounts at the beneficiary's bank aBankID whose number
// contains the upper-cased text aName (bound as :aBankID and :aName).
Result := 'select * from bank_acc_corr where upper(acc_corr) like ''%'' || cast(:aName as varchar(250)) || ''%''' +
  ' and bank_id = :aBankID order by acc_corr';
