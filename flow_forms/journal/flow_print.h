#pragma once

// The document forms print through two services that open the print entries
// of a document's process. The forms reach them only through this entry
// point, so that the report module can install the real services and tests
// can record the calls.

#include "fw_types.h"

#include <QVariant>
#include <QVariantList>

#include <functional>

class TpdFlowDoc;

struct TFlowPrintServices
{
    // Prints one document: as a child window or modally, with the entry that
    // takes the extra integer, the print parameters, a print entry (0 lets
    // the user choose) and the extra integer.
    std::function<void(TpdFlowDoc *doc, bool asChild, bool withExtra, const QVariant &params, TObjectID printEntryID,
                       int extra)>
        PrintFlowDoc;
    // Prints several documents (their identifiers) together through the print
    // entries of the given document's process.
    std::function<void(TpdFlowDoc *doc, const QVariantList &keys, bool asChild, bool withExtra, int extra)>
        PrintFlowDocWithParams;
};

// Installs the services; empty members remove them.
void SetFlowPrintServices(const TFlowPrintServices &services);
const TFlowPrintServices &FlowPrintServices();

// Without installed services nothing can be printed: both raise
// "Печать документов недоступна" rather than pretend the document printed.
void PrintFlowDoc(TpdFlowDoc *doc, bool asChild, bool withExtra, const QVariant &params, TObjectID printEntryID,
                  int extra);
void PrintFlowDocWithParams(TpdFlowDoc *doc, const QVariantList &keys, bool asChild, bool withExtra, int extra);
