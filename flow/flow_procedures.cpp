/*
 * Supplies the stock procedures that a process can name for creating, checking, updating and
 * exporting documents, and the routine that starts creation. CreateFlowDoc runs the create
 * procedure named by the process through the factory, and takes an abort flag or a missing
 * document as failure. Checks and updates both run a script file named by the process's out entry,
 * with the document id passed in. Procedures are found by their registered text names, so
 * RegisterFlowProcedures must have run first.
 */
#include "flow_procedures.h"

#include "flow_pd_doc.h"
#include "flow_process.h"
#include "flow_registry.h"
#include "flow_ui.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_variant.h"
#include "dataset/fw_dataset.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_session.h"

#include <QScopeGuard>

namespace {

// The registered flow-document class the process names; null when the name
// is unknown or the class is no flow document.
const TPDClass *FlowDocClassOf(TpdProcessIn *process)
{
    // The InheritsFrom test is what makes the static_cast to TpdFlowDoc in DefaultProcCreate
    // valid.
    const TPDClass *docClass = FindPDClass(process->PDSClass());
    if (!docClass || !docClass->InheritsFrom(TpdFlowDoc::Class()))
        return nullptr;
    return docClass;
}

// Runs a script file of the entry with the float parameter and the macro
// "DocID" into a new query of the session; the caller owns the query.
std::unique_ptr<TSQLQuery> RunDocScript(TDMSession *session, const QString &path, double docID,
                                        const QString &docIDText)
{
    auto *sqlSession = dynamic_cast<TSQLSession *>(session);
    if (!sqlSession)
        throw Exception(QStringLiteral("Не задана сессия для запроса"));
    std::unique_ptr<TSQLQuery> query = sqlSession->CreateQuery();
    // SQLFileParams is shared, so values left by an earlier script are removed before DocID is
    // added.
    SQLFileParams.Clear();
    // The shared parameters are emptied again on every way out.
    const auto clear = qScopeGuard([] { SQLFileParams.Clear(); });
    SQLFileParams.Ensure(TFieldType::Float, QStringLiteral("DocID"))->Value = docID;
    // The script can use the id in two ways: as a float parameter, or as text put in by the macro.
    const QStringList macros{QStringLiteral("DocID"), docIDText};
    OpenSQLFileByPathParams(session, &TpdProcessIn::Class(), query.get(), &macros, QVariant(), QVariant(), path);
    return query;
}

const QString CreateError = QStringLiteral("Ошибка при создании документа.");

} // namespace

void CreateFlowDoc(TpdFlowDoc *&doc, TpdProcessIn *process, bool allowNone, TObjectID docID)
{
    doc = nullptr;
    // A process without a create procedure uses the stock one; this text must equal the name
    // registered in RegisterFlowProcedures.
    const QString name = process->ProcCreate().isEmpty() ? QStringLiteral("DefaultProcCreate") : process->ProcCreate();
    bool abort = false;
    TFlowCreateFactory::Instance()->RunCreateProc(name, doc, abort, docID, process->GetID());
    if (abort || (!doc && !allowNone)) {
        // A document left behind by an aborted procedure is of no use to the caller.
        if (doc)
            doc->Free();
        // The caller's pointer is cleared before the throw, so it never refers to the freed
        // document.
        doc = nullptr;
        throw Exception(CreateError);
    }
}

// A null docID makes and saves a new document of the process's class; any other docID loads that
// document. Both work in MainSession, and the caller owns the result.
void DefaultProcCreate(TpdFlowDoc *&doc, bool &abort, TObjectID docID, TObjectID processInID)
{
    abort = false;
    if (!docID.isNull() && doc)
        Abort();
    TFWPtr<TpdProcessIn> process(TFWObject::Create<TpdProcessIn>(MainSession));
    process->Load(processInID);
    const TPDClass *docClass = FlowDocClassOf(process.get());
    if (docID.isNull()) {
        if (!docClass)
            throw Exception(QStringLiteral("Некорректный ПД класс - ") + process->PDSClass());
        // The smart pointer holds the document until release(), so an exception from Save() does
        // not leak it.
        TFWPtr<TpdFlowDoc> made(static_cast<TpdFlowDoc *>(docClass->Create(MainSession)));
        made->SetFlowProcessInID(processInID);
        made->SetProcessStatusID(FlowStatus::InWork);
        made->Save();
        doc = made.release();
    } else {
        if (!docClass)
            throw Exception(QStringLiteral("Некорретный ПД класс ") + process->PDSClass());
        TFWPtr<TpdFlowDoc> loaded(static_cast<TpdFlowDoc *>(docClass->Create(MainSession)));
        loaded->Load(docID);
        doc = loaded.release();
    }
    // A docID that matches no stored document leaves the object without an id. The abort flag then
    // makes CreateFlowDoc free it and throw.
    if (!doc || !doc->HasID())
        abort = true;
}

// The script's first column holds the complaints: rows "A" and "B" give "A\r\nB" and the result
// false. No rows, or only empty texts, mean the check passed. Unless quiet is set, a failure is
// thrown when InExt() is 1 and shown to the user otherwise; messages is filled before either
// happens.
bool CheckDoc(TDMSession *session, QString &messages, const QString &info, TObjectID docID, TpdFlowDoc *doc,
              TpdProcessOut *processOut, bool quiet)
{
    Q_UNUSED(info);
    Q_UNUSED(doc);
    std::unique_ptr<TSQLQuery> rows =
        RunDocScript(session, processOut->FileName(), docID.toDouble(), IDToStr(docID));
    QString text;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += rows->Field(0)->AsString();
    }
    rows->Close();
    messages = text;
    if (text.isEmpty())
        return true;
    if (!quiet) {
        if (processOut->InExt() == 1)
            throw Exception(text);
        FlowShowCheckMessage(text);
    }
    return false;
}

bool UpdateDoc(TDMSession *session, const QVariant &params, const QString &info, TpdFlowDoc *doc,
               TpdProcessOut *processOut)
{
    Q_UNUSED(info);
    Q_UNUSED(doc);
    const QString text = Variant::ToString(params);
    bool ok = false;
    const double value = Variant::ToFloat(params, &ok);
    // Checked before the transaction and the script, so text that is not a number never reaches
    // the database.
    if (!ok)
        throw Exception(QStringLiteral("Неверный идентификатор документа \"") + text + QStringLiteral("\""));
    // The script's changes run inside a transaction that is not committed here; that is left to
    // the caller.
    session->EnsureTransaction();
    RunDocScript(session, processOut->FileName(), value, text);
    return true;
}

TObjectID ExportToXml(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID, TObjectID targetID,
                      TpdProcessOut *processOut)
{
    Q_UNUSED(session);
    Q_UNUSED(info);
    Q_UNUSED(doc);
    Q_UNUSED(docID);
    Q_UNUSED(targetID);
    Q_UNUSED(processOut);
    return TObjectID();
}

void RegisterFlowProcedures()
{
    TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("DefaultProcCreate"), &DefaultProcCreate);
    TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("ExportToXml"), &ExportToXml,
                                                 QStringLiteral("Экспорт в Xml"), &TPDObject::Class());
    const QString revision = QStringLiteral("$Revision:1.12$");
    TFlowCheckFactory::Instance()->RegisterProc(QStringLiteral("CheckDoc"), &CheckDoc,
                                                QStringLiteral("Проверка документа"), &TpdFlowDoc::Class(), revision);
    TFlowUpdateDocFactory::Instance()->RegisterProc(QStringLiteral("UpdateDoc"), &UpdateDoc,
                                                    QStringLiteral("Изменение документа"), &TpdFlowDoc::Class(),
                                                    revision);
}
