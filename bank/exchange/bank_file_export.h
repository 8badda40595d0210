#pragma once

// What both bank-client writers do around a record: documents in work or
// matched to a statement line are passed over; the record is written from
// the document read as a currency order (national orders and requests are
// rows of the same table); the document moves to status 4 and is saved.

#include "docs/bank_pd_doc.h"

#include <functional>

// False when the document was passed over.
bool ExportBankFileOrder(TDMSession *session, TpdBankPdDoc *order, const std::function<void(TpdBankPdDocCur *)> &write);

// Common forms of the writers.
bool IsNationalCurrency(TpdBankPdDoc *order);
// Org.Country.KodDigital is "643".
bool IsRussianBeneficiary(TpdBankPdDoc *order);
