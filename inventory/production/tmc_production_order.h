#pragma once

// Production orders: a posting by technology card made from a work order of
// the invoices module, whose work lines give the produced items.

#include "doc/tmc_doc.h"

class TpdProcessOut;

// "ExportOrderToTmc": the production order of the process targetID made
// from the work order docID; its identifier.
TObjectID ExportOrderToTmc(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID,
                           TObjectID targetID, TpdProcessOut *processOut);

// The produced lines of every work line of the order that has none yet,
// each work line pointing back at its produced line.
void CreateLinesFromOrder(TpdTmcDocOutPostingOrder *doc);

// The posting and the production order in the class registry, by which
// their processes' documents are made.
void RegisterTmcProductionClasses();
