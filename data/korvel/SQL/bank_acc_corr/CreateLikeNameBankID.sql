// Correspondent accounts at the beneficiary's bank aBankID whose number
// contains the upper-cased text aName.
Result := 'select * from bank_acc_corr where upper(acc_corr) like ' + QuotedStr('%' + aName + '%') +
  ' and bank_id = ' + FloatToStr(aBankID) + ' order by acc_corr';
