#pragma once

// The close procedures that leave a free statement line behind a closed
// payment order or bank credit document and recompute or check a closed
// statement's balances, and the open procedures that take those lines and
// the money documents made from a statement away again.

#include "fw_types.h"

#include <QString>

// The text of a later statement whose opening balance no longer follows.
QString LaterStatementMessage(TDateTime laterDate);

void RegisterBankStatementProcs();
