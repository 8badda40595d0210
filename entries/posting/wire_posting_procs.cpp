/*
 * Connects documents with their accounting entries through procedures that the export, close, open
 * and wire factories find by name. Closing runs the full export, which stores the document's field
 * values and then generates the entries, and marks the document as posted once that has succeeded.
 * Opening deletes both kinds of rows again.
 */
#include "posting/wire_posting_procs.h"

#include "document/flow_pd_doc.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "model/flow_registry.h"
#include "operations/wire_doc_detail.h"
#include "posting/wire_export_process.h"
#include "processes/fin_process.h"
#include "script/shared_data.h"
#include "wire/wire.h"

namespace {

constexpr int NoticeIcon = 1;
const QString CloseRevision = QStringLiteral("$Revision:1.2$");

void ShowPostedNotice()
{
    ShowTrayHint(QStringLiteral("Формирование проводок"), QStringLiteral("Проводки успешно сформированы"), NoticeIcon);
}

// Reads the document's class name from info, whereas WireExportNew takes an operation identifier
// from the same parameter. The null operation asks for the entries of all operations, and no field
// values are stored first.
TObjectID ExportToWire(TDMSession *session, const QString &info, TPDObject *, TObjectID docID, TObjectID,
                       TpdProcessOut *)
{
    TExportProcess(session).CreateWiresByDocId(info, docID, TObjectID());
    return TObjectID();
}

// The first name doubles as the marker that RegisterWirePostingProcs looks for, and the list
// drives the removal of the exports, so an export added there belongs here too.
const QStringList &ExportNames()
{
    static const QStringList names{QStringLiteral("ExportToWire"), QStringLiteral("ExportNew")};
    return names;
}

} // namespace

TObjectID WireExportNew(TDMSession *session, const QString &info, TPDObject *, TObjectID docID, TObjectID targetID,
                        TpdProcessOut *)
{
    try {
        TFWPtr<TpdFinProcessIn> target(TPDObject::CreateById<TpdFinProcessIn>(session, targetID));
        // The target process, not the document, supplies the class name that both generator calls
        // below work with.
        const QString className = target->PDSClass();
        const TObjectID operation = info.isEmpty() ? TObjectID() : StrToID(info);
        TExportProcess generator(session);
        generator.FillDocDetails(className, targetID, docID);
        generator.CreateWiresByDocId(className, docID, operation);
    } catch (const std::exception &error) {
        // Everything the run wrote goes, and with it what the caller did in
        // the transaction before: the entry command relies on that to bring
        // back the entries it deleted first.
        session->Rollback();
        throw Exception(QStringLiteral("Проводки не сформированы. ") + QString::fromUtf8(error.what()));
    }
    return TObjectID();
}

// Reads the process from the document itself and leaves the other two arguments unused. The export
// throws on failure, so the Posted status is set and saved only after it has returned.
bool WireCloseToWire(TpdFlowDoc *doc, bool &, TObjectID)
{
    WireExportNew(doc->GetSession(), QString(), doc, doc->GetID(), doc->FlowProcessInID(), nullptr);
    doc->SetProcessStatusID(FlowStatus::Posted);
    doc->Save();
    ShowPostedNotice();
    return true;
}

// Works on lines held in memory: it changes no status and stores no field values.
bool WireCloseToWireClass(TPDObject *obj, TPDList *lines)
{
    auto *doc = dynamic_cast<TpdFlowDoc *>(obj);
    if (!doc)
        throw Exception(obj->ClassName() + QStringLiteral(" не является документом"));
    TExportProcess(doc->GetSession()).CreateWiresForDoc(doc, lines);
    return true;
}

// Leaves the document's status alone, and rows made under another process stay.
void WireOpenForWire(TpdFlowDoc *doc, bool &, TObjectID processInID)
{
    TDMSession *session = doc->GetSession();
    DeleteRowsOfDocument(session, TpdWire::Class(), doc->GetID(), processInID);
    DeleteRowsOfDocument(session, TpdWireDocDetail::Class(), doc->GetID(), processInID);
}

// A repeated call finds ExportToWire registered and returns before it reaches the other factories.
void RegisterWirePostingProcs()
{
    TFlowExportFactory *exports = TFlowExportFactory::Instance();
    if (exports->IndexOf(ExportNames().first()) >= 0)
        return;
    exports->RegisterProc(QStringLiteral("ExportToWire"), &ExportToWire);
    exports->RegisterProc(QStringLiteral("ExportNew"), &WireExportNew);
    TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("CloseToWire"), &WireCloseToWire,
                                                QStringLiteral("Создавать проводки"), &TpdFlowDoc::Class(),
                                                CloseRevision);
    TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("OpenForWire"), &WireOpenForWire, QString(),
                                               &TpdFlowDoc::Class());
    TFlowWireFactory::Instance()->RegisterProc(QStringLiteral("CloseToWireClass"), &WireCloseToWireClass);
}

void UnregisterWirePostingProcs()
{
    for (const QString &name : ExportNames())
        TFlowExportFactory::Instance()->Unregister(name);
    TFlowCloseFactory::Instance()->Unregister(QStringLiteral("CloseToWire"));
    TFlowOpenFactory::Instance()->Unregister(QStringLiteral("OpenForWire"));
    TFlowWireFactory::Instance()->Unregister(QStringLiteral("CloseToWireClass"));
}
