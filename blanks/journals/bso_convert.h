#pragma once

// Moving blank documents of the first generation into the second, and the
// two repairs of stored data: second-generation documents whose lines lost
// their source packs, and first-generation packs created before their
// parent was issued. Each writes straight into the session; who may run them
// is the caller's to check.

#include "fw_types.h"

class TDMSession;
class TpdBSODoc;
class TpdBSODocNew;

// A second-generation document (status 5, saved, one line per visible pack)
// made from a first-generation receipt (receipt true: the target
// organisation is the old additional one) or disposal (the old organisation
// on both sides), under process processID. Not committed; the caller owns it.
TpdBSODocNew *ConvertBsoDoc(TDMSession *session, TpdBSODoc *old, TObjectID processID, bool receipt);

// The balloon title of a conversion and its text for the new document.
QString ConvertHintTitle(bool receipt);
QString ConvertHintText(TpdBSODocNew *doc);

// The documents of named query "CreateForRepair" from the date on, each
// marked 3 and committed, its lines given their source packs and applied,
// then marked 1; one commit at the end. The number of documents repaired.
int RepairBsoNewDocs(TDMSession *session, TDateTime from);

// Every parent of a pack created before its parent's issue date takes that
// pack's creation date as issue and creation date; then one commit. The
// number of parents changed.
int RepairBsoPackDates(TDMSession *session);
