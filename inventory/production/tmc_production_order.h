#pragma once

// Production orders: a posting by technology card made from a work order of
// the services module, whose work lines give the produced items. The
// inventory links no module of the services: the work order is read as the
// finance module's order (its class found by name) and its work lines
// through their published properties.

#include "doc/tmc_doc.h"
#include "fw_ptr.h"

class TpdProcessOut;

// The services module's work-order class; raises when that module is not
// loaded.
const TPDClass &WorkOrderClass();
// The work order id, as the services module's class.
TFWPtr<TpdFinOrder> LoadWorkOrder(TFWObject *owner, TObjectID id);
// The order's work lines: the lines of the work order that are not on an
// invoice yet have document identifier 0.
TpdFlowLineDatNumList *WorkLines(TpdFinOrder *order);
// The order's price sum becomes the sum of its work lines.
void RecalcWorkOrderPrice(TpdFinOrder *order);

// "ExportOrderToTmc": the production order of the process targetID made
// from the work order docID; its identifier.
TObjectID ExportOrderToTmc(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID,
                           TObjectID targetID, TpdProcessOut *processOut);

// A produced line for a work line (one without a produced line yet) whose
// work has a technology card: the card's item, the work line's quantity
// and sum, paid on payDat. The line's identifier, or a null one.
TObjectID CreateLineFromAccountsLine(TpdTmcDoc *doc, TPDObject *workLine, TDateTime payDat);
// The date and number of the document's work invoice (none without one);
// the invoice is read as the services module's class.
TDateTime WorkInvoiceDate(TpdTmcDoc *doc);
QString WorkInvoiceNumber(TpdTmcDoc *doc);
// The produced lines rebuilt from the document's work invoice: the old ones
// are deleted, each invoice line whose work has a card makes one and points
// back at it.
void CreateLinesFromWorkInvoice(TpdTmcDoc *doc);
// The produced lines of every work line of the order, each work line
// pointing back at its produced line.
void CreateLinesFromOrder(TpdTmcDocOutPostingOrder *doc);

// The posting and the production order in the class registry, by which
// their processes' documents are made.
void RegisterTmcProductionClasses();
