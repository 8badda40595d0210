#pragma once

// The cashier reports' two tables and the two readings money documents need
// from them, answered by the cashier-report finders: the latest closed report of a money holder (its closing rest
// starts a cash rest) and the report a report line belongs to (a document
// in a closed report cannot be re-opened).

#include "fw_types.h"

#include <QString>

class TDMSession;

struct TKassirReportInfo
{
    bool found = false;
    TObjectID id;
    TObjectID statusId;
    TDateTime dat;
    double num = 0;
    QString processName;
    // The report's closing rest: the sum of its lines' psum_curr_out.
    double psumCurrOut = 0;
};

// The latest report in status 2 dated before the date, of the currency and
// holder kind (0 a cashier, 1 a settlement account); the holder is part of
// the condition only when KASSIR_USE_MOL (kind 0) or KASSIR_USE_ACC (kind 1)
// ask for it.
TKassirReportInfo LatestClosedKassirReport(TDMSession *session, int typeOpl, TObjectID holderId, TObjectID currencyId,
                                           TDateTime before);
// The report of a report line; not found for line 0 or a missing line.
TKassirReportInfo KassirReportOfLine(TDMSession *session, TObjectID kassirLineId);

void RegisterKassirSchema();
