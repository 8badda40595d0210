/*
 * Holds one shared set of print functions and passes print calls on to it. The set starts out
 * empty, so SetFlowPrintServices has to fill it first; calling through a missing function raises
 * an exception.
 */
#include "journal/flow_print.h"

#include "fw_errors.h"

namespace {

TFlowPrintServices &Services()
{
    // Built on first use, so installing works even while other static objects are starting up.
    static TFlowPrintServices services;
    return services;
}

[[noreturn]] void RaiseUnavailable()
{
    throw Exception(QStringLiteral("Печать документов недоступна"));
}

} // namespace

void SetFlowPrintServices(const TFlowPrintServices &services)
{
    Services() = services;
}

const TFlowPrintServices &FlowPrintServices()
{
    return Services();
}

void PrintFlowDoc(TpdFlowDoc *doc, bool asChild, bool withExtra, const QVariant &params, TObjectID printEntryID,
                  int extra)
{
    if (!Services().PrintFlowDoc)
        RaiseUnavailable();
    Services().PrintFlowDoc(doc, asChild, withExtra, params, printEntryID, extra);
}

void PrintFlowDocWithParams(TpdFlowDoc *doc, const QVariantList &keys, bool asChild, bool withExtra, int extra)
{
    if (!Services().PrintFlowDocWithParams)
        RaiseUnavailable();
    Services().PrintFlowDocWithParams(doc, keys, asChild, withExtra, extra);
}
