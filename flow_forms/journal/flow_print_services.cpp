/*
 * Turns a request to print documents into a report form opened with the right arguments. Both
 * print functions first pick one entry from the print list of the document's process, then hand
 * its name, path and info to RunPrintForm, with one identifier or a list of them as the key.
 * InstallFlowPrintServices puts the two behind the shared print entry point and has to run before
 * the forms can print through it.
 */
#include "journal/flow_print_services.h"

#include "report/flow_base_report_pattern.h"
#include "document/flow_pd_doc.h"
#include "journal/flow_print.h"
#include "model/flow_process.h"

#include "form_registry.h"
#include "fw_ptr.h"
#include "reference_pickers.h"
#include "report/form_report_base.h"

namespace {

struct TPrintEntry
{
    QString name;
    QString filePath;
    QString info;
};

// The print entry to open; false when there is none or the user cancelled.
bool ChooseEntry(TpdFlowDoc *doc, TObjectID entryID, TPrintEntry &entry)
{
    if (!doc || !doc->FlowProcessIn())
        return false;
    TpdProcessIn *process = doc->FlowProcessIn();
    TpdProcessOutList *entries = process->ProcessPrintList();
    if (!entries || entries->GetCount() == 0)
        return false;
    const auto take = [&entry](TpdProcessOut *out) {
        entry = {out->ProcExport(), out->FilePath(), out->Info()};
        return true;
    };
    if (!entryID.isNull()) {
        for (int i = 0; i < entries->GetCount(); ++i)
            if (entries->Item(i)->GetID() == entryID)
                return take(entries->Item(i));
        // The entry is not in this process's list, so it is created from its identifier. The
        // strings are copied into entry, so out is not needed after the return.
        TFWPtr<TpdProcessOut> out(TPDObject::CreateById<TpdProcessOut>(doc->GetSession(), entryID));
        return take(out.get());
    }
    if (entries->GetCount() == 1)
        return take(entries->Item(0));
    TSelectParams params;
    // The chosen values come back as a list in this order, which value(0) to value(2) below rely
    // on.
    params.KeyField = QStringLiteral("ProcExport;FilePath;Info");
    params.Caption = QStringLiteral("Печатные формы");
    params.ListNumber = 1;
    params.FilterValue = QVariantList{IDToStr(process->GetID()), 8};
    params.ReadOnly = true;
    params.Session = doc->GetSession();
    if (!SelectFromReferenceBook(6110, params))
        return false;
    const QVariantList values = params.KeyValue.toList();
    entry = {values.value(0).toString(), values.value(1).toString(), values.value(2).toString()};
    return true;
}

} // namespace

void RunPrintForm(TpdFlowDoc *doc, const QString &entryName, const QString &filePath, const QString &info,
                  const QVariant &key, bool asChild, bool withExtra, const QVariant &params, int extra)
{
    const QString printKind = doc->GetPrintKind();
    if (entryName.startsWith(QLatin1Char('-'))) {
        const QString className = entryName.mid(1);
        const TFormClass *found = FindFormClass(className);
        // Just an unregistered name falls back to TFormBaseReportPattern. A registered class that
        // is no report form leaves report null and raises.
        const TReportFormClass *report = found ? AsReportFormClass(found) : &TFormBaseReportPattern::Class();
        if (!report)
            RaiseReportClassNotFound(className);
        if (withExtra)
            report->ExecuteReportEx(doc->GetSession(), key, true, nullptr, className, 1, params, extra, printKind, info,
                                    doc->GetDisplayText(), filePath);
        else
            report->ExecuteReport(doc->GetSession(), key, true, nullptr, className, 1, params, printKind, info,
                                  doc->GetDisplayText(), filePath);
        return;
    }
    const TReportFormClass *report = AsReportFormClass(&GetReportForm(entryName));
    if (!report)
        RaiseReportClassNotFound(entryName);
    if (withExtra)
        report->ExecuteReportEx(doc->GetSession(), key, !asChild, nullptr, filePath, 1, params, extra, printKind, info,
                                QString(), QString());
    else
        report->ExecuteReport(doc->GetSession(), key, !asChild, nullptr, filePath, 1, params, printKind, info,
                              QString(), QString());
}

void PrintFlowDocByEntries(TpdFlowDoc *doc, bool asChild, bool withExtra, const QVariant &params,
                           TObjectID printEntryID, int extra)
{
    TPrintEntry entry;
    if (!ChooseEntry(doc, printEntryID, entry))
        return;
    // ChooseEntry has refused a null document by now, so doc can be used here.
    RunPrintForm(doc, entry.name, entry.filePath, entry.info, QVariant::fromValue(doc->GetID()), asChild, withExtra,
                 params, extra);
}

void PrintFlowDocsByEntries(TpdFlowDoc *doc, const QVariantList &keys, bool asChild, bool withExtra, int extra)
{
    TPrintEntry entry;
    if (!ChooseEntry(doc, TObjectID(), entry))
        return;
    // The whole list is one key, so a single report opens for all the documents. The null
    // identifier above makes ChooseEntry take the only entry or ask the user.
    RunPrintForm(doc, entry.name, entry.filePath, entry.info, QVariant(keys), asChild, withExtra, QVariant(QString()),
                 extra);
}

void InstallFlowPrintServices()
{
    TFlowPrintServices services;
    services.PrintFlowDoc = PrintFlowDocByEntries;
    services.PrintFlowDocWithParams = PrintFlowDocsByEntries;
    SetFlowPrintServices(services);
}
