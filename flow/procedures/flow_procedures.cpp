/*
 * Holds the flow engine's built-in procedures, which RegisterFlowProcedures enters by name into
 * the create, export, import, check and update factories. CreateFlowDoc goes the other way: it
 * runs a create procedure by name and turns its abort flag into an exception. Check and update run
 * a configured script through RunDocScript. Export to the exchange database and import from it
 * both load a document in one session and use CopyFrom to fill an object of the other. No
 * procedure here commits; that is left to the callers.
 */
#include "procedures/flow_procedures.h"

#include "dbf/dbf_export.h"
#include "model/flow_books.h"
#include "document/flow_pd_doc.h"
#include "document/flow_pd_export.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "model/flow_ui.h"
#include "fw_errors.h"
#include "fw_exchange_db.h"
#include "fw_ptr.h"
#include "fw_variant.h"
#include "dataset/fw_dataset.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_tree.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_session.h"
#include "txt/fw_list_exchange.h"

#include <QFile>
#include <QScopeGuard>

namespace {

// The registered flow-document class the process names; null when the name
// is unknown or the class is no flow document.
const TPDClass *FlowDocClassOf(TpdProcessIn *process)
{
    const TPDClass *docClass = FindPDClass(process->PDSClass());
    // This test is what makes the unchecked casts to TpdFlowDoc in LoadFlowDoc and
    // DefaultProcCreate valid.
    if (!docClass || !docClass->InheritsFrom(TpdFlowDoc::Class()))
        return nullptr;
    return docClass;
}

// A new query of the session, which must be an SQL one.
std::unique_ptr<TSQLQuery> CreateSessionQuery(TDMSession *session)
{
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Не задана сессия для запроса"));
    return session->CreateQuery();
}

// Runs a script file of the entry with the float parameter and the macro
// "DocID" into a new query of the session; the caller owns the query.
std::unique_ptr<TSQLQuery> RunDocScript(TDMSession *session, const QString &path, double docID,
                                        const QString &docIDText)
{
    std::unique_ptr<TSQLQuery> query = CreateSessionQuery(session);
    TSQLParams params;
    params.Ensure(TFieldType::Float, QStringLiteral("DocID"))->Value = docID;
    // Name and value follow each other in the list. A script may use either form: for document 42
    // the parameter is the number 42 and the macro the text "42".
    const QStringList macros{QStringLiteral("DocID"), docIDText};
    OpenSQLFileByPath(session, &TpdProcessIn::Class(), query.get(), &macros, QVariant(), QVariant(), path, &params);
    return query;
}

// A flow document of cls made in session and loaded by id.
TFWPtr<TpdFlowDoc> LoadFlowDoc(const TPDClass *cls, TDMSession *session, TObjectID id)
{
    // cls must come from FlowDocClassOf, as the cast is unchecked. Callers test HasID afterwards
    // to learn whether the document was found.
    TFWPtr<TpdFlowDoc> doc(static_cast<TpdFlowDoc *>(cls->Create(session)));
    doc->Load(id);
    return doc;
}

const QString CreateError = QStringLiteral("Ошибка при создании документа.");
const QString ExpImpPrefix = QStringLiteral("Ошибка в процедуре экспорта ExportToExpImpSession");

// The copy of the exchange export, without its message prefix.
TObjectID CopyToExchange(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID, TObjectID targetID,
                         TpdProcessOut *processOut)
{
    if (docID.isNull() || targetID.isNull())
        throw Exception(QStringLiteral("Неверные параметры в процедуре экспорта ExportToExpImpSession"));
    // Only the export queue copies into the exchange database: it passes the
    // exchange session and its entry, which lives in the work session. A close
    // passes the document and its own session with the next process as the
    // target: copying there would write the document onto itself.
    TDMSession *work = processOut ? processOut->GetSession() : nullptr;
    if (doc || !work || session == work)
        throw Exception(QStringLiteral("Экспорт в базу обмена выполняется только из очереди экспорта"));
    // A null session passes the comparison above, because work is known to be set there, and is
    // reported here with its own message.
    if (!session)
        throw Exception(QStringLiteral("Не подключена база обмена"));

    // processOut only supplies the work session; the process, the address and the file name are
    // read from the entry loaded here.
    TFWPtr<TpdProcessOut> entry(TPDObject::CreateById<TpdProcessOut>(work, targetID));
    TpdProcessIn *entryProcess = entry->GetProcessIn();
    const TPDClass *entryClass = FlowDocClassOf(entryProcess);
    if (!entryClass)
        throw Exception(QStringLiteral("Некорректный ПД класс - ") + entryProcess->PDSClass());
    TFWPtr<TpdFlowDoc> source = LoadFlowDoc(entryClass, work, docID);
    // An empty source would be stored as a new record on both sides.
    if (!source->HasID())
        throw Exception(QStringLiteral("Не найден документ с идентификатором ") + IDToStr(docID));
    // Tested before anything is written: a document outside the condition leaves no log file, no
    // copy and no status change.
    if (!TpdFlowTools::MatchCondition(info, source.get()))
        return TObjectID();

    // The source was loaded by the class of the entry's process, but the copy is made by the class
    // of the document's own process, which may be another one.
    const TPDClass *ownClass = FlowDocClassOf(source->FlowProcessIn());
    if (!ownClass)
        throw Exception(QStringLiteral("Некорректный ПД класс - ") + source->FlowProcessIn()->PDSClass());
    TFWPtr<TPDObject> copy(ownClass->Create(session));

    QString logName = entry->Address();
    // Adds a separator only where the address lacks one: "D:\out" and "D:\out\" with the file name
    // "doc" both give "D:\out\doc.log".
    if (!logName.endsWith(QLatin1Char('\\')) && !logName.endsWith(QLatin1Char('/')))
        logName += QLatin1Char('\\');
    logName += entry->FileName() + QStringLiteral(".log");
    const QString logFile = LocalFilePath(logName);
    {
        // Opened only to create or empty the file, so that a bad folder is reported before copying
        // begins. The block closes it again before the trace is given the path.
        QFile log(logFile);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(QStringLiteral("Не удалось создать файл ") + logName + QStringLiteral(": ") +
                            log.errorString());
    }
    {
        SetImportLog(logFile);
        // The trace is for this copy only, also when it fails.
        const auto traceOff = qScopeGuard([] { SetImportLog(QString()); });
        copy->CopyFrom(source.get(), true, false);
    }
    copy->Save();
    // Marked only after the copy has been saved; if that save raises, the source keeps its status.
    source->SetProcessStatusID(FlowStatus::Exported);
    source->Save();
    return copy->GetID();
}

} // namespace

void CreateFlowDoc(TpdFlowDoc *&doc, TpdProcessIn *process, bool allowNone, TObjectID docID)
{
    // Cleared without being freed, so the caller must not pass in a document it still owns through
    // this pointer. The clearing also matters to DefaultProcCreate, which aborts when it gets both
    // an identifier and a document.
    doc = nullptr;
    const QString name = process->ProcCreate().isEmpty() ? QStringLiteral("DefaultProcCreate") : process->ProcCreate();
    bool abort = false;
    TFlowCreateFactory::Instance()->RunCreateProc(name, process->GetSession()->Context(), doc, abort, docID,
                                                  process->GetID());
    // With allowNone a missing document is accepted and doc stays null, so such callers must test
    // it.
    if (abort || (!doc && !allowNone)) {
        // A document left behind by an aborted procedure is of no use to the caller.
        if (doc)
            doc->Free();
        doc = nullptr;
        throw Exception(CreateError);
    }
}

void DefaultProcCreate(const TSessionContext &context, TpdFlowDoc *&doc, bool &abort, TObjectID docID,
                       TObjectID processInID)
{
    TDMSession *work = context.Work();
    abort = false;
    // Loading a stored document over one already given is refused, as the given pointer would be
    // overwritten.
    if (!docID.isNull() && doc)
        Abort();
    TFWPtr<TpdProcessIn> process(TFWObject::Create<TpdProcessIn>(work));
    process->Load(processInID);
    const TPDClass *docClass = FlowDocClassOf(process.get());
    if (docID.isNull()) {
        if (!docClass)
            throw Exception(QStringLiteral("Некорректный ПД класс - ") + process->PDSClass());
        // The smart pointer holds the document until Save has succeeded, so an exception frees it;
        // release then hands ownership to the caller through doc.
        TFWPtr<TpdFlowDoc> made(static_cast<TpdFlowDoc *>(docClass->Create(work)));
        made->SetFlowProcessInID(processInID);
        made->SetProcessStatusID(FlowStatus::InWork);
        made->Save();
        doc = made.release();
    } else {
        if (!docClass)
            throw Exception(QStringLiteral("Некорретный ПД класс ") + process->PDSClass());
        TFWPtr<TpdFlowDoc> loaded(static_cast<TpdFlowDoc *>(docClass->Create(work)));
        loaded->Load(docID);
        doc = loaded.release();
    }
    // Matters mostly for the loading branch: a document that was not found has no identifier. It
    // stays in doc with abort set, and CreateFlowDoc frees it.
    if (!doc || !doc->HasID())
        abort = true;
}

bool CheckDoc(TDMSession *session, QString &messages, const QString &info, TObjectID docID, TpdFlowDoc *doc,
              TpdProcessOut *processOut, bool quiet)
{
    Q_UNUSED(info);
    Q_UNUSED(doc);
    std::unique_ptr<TSQLQuery> rows = RunDocScript(session, processOut->FileName(), docID.toDouble(), IDToStr(docID));
    QString text;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        // The separator is added only once there is text, so empty rows at the start vanish while
        // later ones leave a blank line: "", "A" gives "A", and "A", "", "B" gives "A", an empty
        // line and "B". Rows that are all empty count as a pass.
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += rows->Field(0)->AsString();
    }
    rows->Close();
    // Handed back before the exception below can be raised, so the caller has the text in either
    // case.
    messages = text;
    if (text.isEmpty())
        return true;
    if (!quiet) {
        if (processOut->InExt() == 1)
            throw Exception(text);
        FlowShowCheckMessage(text);
    }
    // A quiet check and a shown message end alike; only the raised text bypasses this result.
    return false;
}

bool UpdateDoc(TDMSession *session, const QVariant &params, const QString &info, TpdFlowDoc *doc,
               TpdProcessOut *processOut)
{
    Q_UNUSED(info);
    Q_UNUSED(doc);
    const QString text = Variant::ToString(params);
    bool ok = false;
    // Checked before the transaction is ensured, so a value that is no number starts nothing. The
    // script gets both forms, the number as parameter and the original text as macro.
    const double value = Variant::ToFloat(params, &ok);
    if (!ok)
        throw Exception(QStringLiteral("Неверный идентификатор документа \"") + text + QStringLiteral("\""));
    session->EnsureTransaction();
    // The returned query is dropped at once, since only the script's effect is wanted. A failure
    // shows as an exception; the result is true otherwise.
    RunDocScript(session, processOut->FileName(), value, text);
    return true;
}

TObjectID ExportToExpImpSession(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID,
                                TObjectID targetID, TpdProcessOut *processOut)
{
    try {
        return CopyToExchange(session, info, doc, docID, targetID, processOut);
    } catch (const TIgnorExportException &) {
        // The user's abort keeps its kind: the queue run stops on it.
        throw;
    } catch (const Exception &e) {
        // Rethrown as a plain Exception: the message survives after the prefix and a line break,
        // but the original exception type does not.
        throw Exception(ExpImpPrefix + QStringLiteral("\r\n") + e.message());
    }
}

TObjectID ExportToDbf(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID, TObjectID targetID,
                      TpdProcessOut *processOut)
{
    Q_UNUSED(info);
    Q_UNUSED(targetID);
    // Null both for a missing document and for an object that is no flow document; the identifier
    // then serves as suffix.
    auto *flowDoc = dynamic_cast<TpdFlowDoc *>(doc);
    const QString suffix = flowDoc ? flowDoc->GetFileSuffix() : IDToStr(docID);
    std::unique_ptr<TSQLQuery> rows = CreateSessionQuery(session);
    const QStringList macros{QStringLiteral("DocID"), IDToStr(docID)};
    // Here FilePath names the script and FileName is part of the target's name, whereas CheckDoc
    // and UpdateDoc take the script from FileName. Only the macro is passed, so the script cannot
    // rely on a "DocID" parameter.
    OpenSQLFileByPath(session, &TpdTree::Class(), rows.get(), &macros, QVariant(), QVariant(), processOut->FilePath());
    // With address "D:\out", file name "inv" and document 42 given by identifier alone, the result
    // is "D:\out\inv42.dbf".
    const QString fileName =
        processOut->Address() + QLatin1Char('\\') + processOut->FileName() + suffix + QStringLiteral(".dbf");
    ExportDataSetToDbf(rows.get(), LocalFilePath(fileName), nullptr, QDate::currentDate(), true);
    rows->Close();
    ShowTrayHint(QStringLiteral("Экспорт в DBF"), QStringLiteral("Сохранено в ") + fileName, 1);
    // No copy with an identifier of its own arises, so the result is empty.
    return TObjectID();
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

void ImportFromExpImpSession(const TSessionContext &context, TObjectID docID, TObjectID processInID)
{
    TDMSession *work = context.Work();
    TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(work, processInID));
    if (!process->HasID())
        throw Exception(QStringLiteral("Не найден бизнес процесс по идентификатору в текущей сессии"));
    const TPDClass *docClass = FlowDocClassOf(process.get());
    if (!docClass)
        throw Exception(QStringLiteral("Некорректный ПД класс - ") + process->PDSClass());
    TDMSession *exchange = ExchangeSession();
    if (!exchange)
        throw Exception(QStringLiteral("Не подключена база обмена"));
    // Loaded and checked before the working database is touched, so a missing incoming document
    // cannot cost the earlier import.
    TFWPtr<TpdFlowDoc> incoming = LoadFlowDoc(docClass, exchange, docID);
    if (!incoming->HasID())
        throw Exception(QStringLiteral("Не найден документ по идентификатору в сессии импорта"));

    TFWPtr<TpdFlowDoc> local = LoadFlowDoc(docClass, work, docID);
    if (local->HasID()) {
        // Only a document still in the imported status may be replaced; any other status means it
        // has moved on here, and the exception leaves it unchanged.
        if (local->ProcessStatusID() != FlowStatus::Imported)
            throw Exception(QStringLiteral("Найден ранее импортированный документ со статусом  отличающимся от "
                                           "\"Импортирован\""));
        local->Delete();
    }
    local->Load(docID);
    local->CopyFrom(incoming.get(), true, false);
    // Set after CopyFrom so that the process given by the caller wins over whatever the copy
    // brought along.
    local->SetFlowProcessInID(processInID);
    local->Save();
}

void RegisterFlowProcedures()
{
    // CreateFlowDoc falls back on exactly this name when a process has no create procedure, so the
    // two strings must stay the same.
    TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("DefaultProcCreate"), &DefaultProcCreate);
    // The names are the keys by which procedures are found, so changing one breaks the processes
    // configured with it. The class given last is TPDObject for exports, while the check and the
    // update are registered for TpdFlowDoc.
    TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("ExportToExpImpSession"), &ExportToExpImpSession,
                                                 QStringLiteral("Экспорт в EmptyDB"), &TPDObject::Class());
    TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("ExportToDbf"), &ExportToDbf,
                                                 QStringLiteral("Экспорт в Dbf"), &TPDObject::Class());
    TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("ExportToXml"), &ExportToXml,
                                                 QStringLiteral("Экспорт в Xml"), &TPDObject::Class());
    TFlowImportFactory::Instance()->RegisterProc(QStringLiteral("ImportFromExpImpSession"), &ImportFromExpImpSession);
    const QString revision = QStringLiteral("$Revision:1.12$");
    TFlowCheckFactory::Instance()->RegisterProc(QStringLiteral("CheckDoc"), &CheckDoc,
                                                QStringLiteral("Проверка документа"), &TpdFlowDoc::Class(), revision);
    TFlowUpdateDocFactory::Instance()->RegisterProc(
        QStringLiteral("UpdateDoc"), &UpdateDoc, QStringLiteral("Изменение документа"), &TpdFlowDoc::Class(), revision);
}
