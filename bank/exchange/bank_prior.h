#pragma once

// Priorbank's client file of payment orders: keyed records, a header line,
// "[IN_PARAM]", one "^key=value^" line a field, "[OUT_PARAM]" and a closing
// line of 46 "#". The record type decides which keys are written; numbers
// always take "."; the code page is the user's BANK_PRIOR_TXT_FORMAT (true:
// Windows, false: DOS).

#include "docs/bank_pd_doc.h"
#include "exchange/bank_file_text.h"

class QIODevice;

// The record types.
namespace PriorType {
inline constexpr int Auto = 0;
inline constexpr int National = 9;
inline constexpr int Currency = 18;
inline constexpr int Abroad = 48;
inline constexpr int Russia = 49;
inline constexpr int Exchange = 62;
} // namespace PriorType

// Appends the record of one order and moves it to status 4; forcedType 0
// chooses the type by the order. Documents in work or matched to a
// statement line are passed over (false). The index is not used.
bool ExportPayDocToPrior(TDMSession *session, TpdBankPdDoc *order, QIODevice *device, int forcedType, int index);

// The record of the given type (49 replaces it for Russian roubles).
void WritePriorPayDoc(TpdBankPdDocCur *order, TBankFileRecord &record, int type);

// The type a record is written as.
int PriorRecordType(TpdBankPdDocCur *order, int forcedType);
