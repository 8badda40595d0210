#pragma once

// The BPS bank's client file of payment orders: a positional format, one
// field a line in a fixed order by the kind of order, repeating groups
// framed by marker lines. Always in code page 866; the decimal separator is
// the user's BANK_BPS_DECIMAL_SEP.

#include "docs/bank_pd_doc.h"
#include "exchange/bank_file_text.h"

class QIODevice;

// Appends the record of one order (index: its position in the file from 0)
// and moves it to status 4; documents in work or matched to a statement
// line are passed over. False when passed over.
bool ExportPayDocToBps(TDMSession *session, TpdBankPdDoc *order, QIODevice *device, int index);

// The record kinds.
void WriteBpsPayDocBy(TpdBankPdDocCur *order, TBankFileRecord &record, int index);
void WriteBpsPayDocCur(TpdBankPdDocCur *order, TBankFileRecord &record, int index);
void WriteBpsPayDocSell(TpdBankPdDocCur *order, TBankFileRecord &record, int index);
void WriteBpsPayDocBuy(TpdBankPdDocCur *order, TBankFileRecord &record, int index);
void WriteBpsPayDocConv(TpdBankPdDocCur *order, TBankFileRecord &record, int index);

struct TBeneficiaryTexts
{
    QString bank;
    QString beneficiary;
};
// The address texts of the beneficiary's bank and of the beneficiary, in
// the order's language.
TBeneficiaryTexts BuildBeneficiaryTexts(TpdBankPdDocCur *order);
