#pragma once

// The one routine through which background work tells users its results.

#include "fw_types.h"

#include <QString>

// Writes an internal message in the job session: the message row addressed to
// addresseeID (-1 when no such user or group exists) and one recipient row for
// every member of the addressee that is neither a group nor deleted, plus one
// for the addressee itself when it is a live user. Nothing is committed: the
// caller commits the job session, also after a failure of its own work, so
// that an error notice survives that work's rollback.
void SendKorvelMessage(const QString &title, const QString &text, int kind, int sign, TDateTime receiveDate,
                       TObjectID addresseeID);
