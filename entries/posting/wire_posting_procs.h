#pragma once

// The entry procedures a business process names: the exports that turn a
// document into entries, the close procedure that posts a document, and the
// open procedure that takes its entries away again. Registered when the
// module starts, removed when it stops.

#include "fw_types.h"

#include <QString>

class TDMSession;
class TPDObject;
class TPDList;
class TpdFlowDoc;
class TpdProcessOut;

// Stores the field values of the document under the target process's
// descriptions and makes its entries (operation: info as an identifier;
// empty or "0" for all). Any failure rolls the session's transaction back
// and raises "Проводки не сформированы. " with the failure's own text.
TObjectID WireExportNew(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID, TObjectID targetID,
                        TpdProcessOut *processOut);
// Deletes the entries, then the stored field values, of the document made
// under that process.
void WireOpenForWire(TpdFlowDoc *doc, bool &abort, TObjectID processInID);
bool WireCloseToWire(TpdFlowDoc *doc, bool &abort, TObjectID processInID);
// The object path for a document and its lines (the wire registry's
// "CloseToWireClass"). No engine operation runs the wire registry: a caller
// that has the document and its lines in memory runs it by name.
bool WireCloseToWireClass(TPDObject *doc, TPDList *lines);

void RegisterWirePostingProcs();
void UnregisterWirePostingProcs();
