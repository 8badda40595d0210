#pragma once

// The inventory's business-process procedures: the create procedures of the
// document kinds, the exports into primary documents, into the receiving
// document of a move and into an outgoing payment, and the re-open
// procedures that take a receipt off the debt control and take a move's
// receipt at the target back.

#include "fw_types.h"

class TDMSession;
class TPDObject;
class TpdProcessOut;
class TpdFlowDoc;

// The receiving inventory document of a move, made from the issue docID
// and closed at once; its identifier.
TObjectID MoveTmc(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID, TObjectID targetID,
                  TpdProcessOut *processOut);
// The outgoing money document paying for the goods when the document's
// payment kind is named in info; otherwise docID and nothing made.
TObjectID ExportTmcToMoneyDoc2Out(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID,
                                  TObjectID targetID, TpdProcessOut *processOut);
// Takes the receipt's debt-control record away; a record a payment
// continues stays and the re-opening is refused.
void OpenTmcDocInDirectCredit(TpdFlowDoc *doc, bool &abort, TObjectID processInID);
// "ExportOrderToTmc" (the production order made from a work order) is in
// production/tmc_production_order.h.
// Takes back the receipts a move's close made at the target: their lots
// unposted and the receipts deleted. A receipt posted to the entries or
// whose goods the target used already refuses the re-opening, and nothing
// is changed.
void OpenTmcMoveReceipt(TpdFlowDoc *doc, bool &abort, TObjectID processInID);

// Registers the procedures; a second call changes nothing.
void RegisterInventoryProcs();
// Takes them out of the registries again (the module stops).
void UnregisterInventoryProcs();
