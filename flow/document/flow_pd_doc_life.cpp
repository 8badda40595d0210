// The document's lifecycle: checks and change procedures at an operation,
// closing with its exports, re-opening with their undoing, the document log
// and the document-check script. Everything runs in the caller's
// transaction; nothing here commits.

#include "document/flow_pd_doc.h"

#include "document/flow_pd_export.h"
#include "model/flow_pd_update.h"
#include "model/flow_registry.h"
#include "model/flow_ui.h"
#include "fw_ptr.h"
#include "dataset/fw_dataset.h"
#include "script/shared_data.h"
#include "sql/sql_files.h"

#include <QScopeGuard>

#include <vector>

namespace {
// The items of a list as they are now, so the loop may move or free them.
template<class L>
auto Entries(L *list)
{
    // Only pointers are copied: the snapshot survives changes to the list's order or count, but
    // each entry must still be alive when the loop reaches it.
    QList<decltype(list->Item(0))> items;
    for (int i = 0; i < list->GetCount(); ++i)
        items << list->Item(i);
    return items;
}

bool IsManual(TpdProcessOut *entry)
{
    // Any InExt value other than 1 counts as manual, so an entry is either automatic or manual.
    return entry->InExt() != 1;
}

quint64 ProcessWrites(TDMSession *session)
{
    // The count serves as a stamp compared for equality in ReadProcessHolds; without a mapper it
    // is 0.
    TDMObject *mapper = session->GetDMObjectForClass(&TpdProcessIn::Class(), true);
    return mapper ? mapper->WriteCount() : 0;
}
} // namespace

// Runs each enabled check of the given type, even after one has failed. False has two meanings: a
// check failed, or none ran because the document has no process or the process has no matching
// entry. Results true, false, true give false; an empty check list gives false too.
bool TpdFlowDoc::RunChecks(int typeCheck, QString &messages)
{
    if (FlowProcessInID().isNull())
        return false;
    const TObjectID id = GetID();
    bool ran = false;
    bool passed = true;
    for (TpdProcessOut *entry : Entries(FlowProcessIn()->ProcessCheckList())) {
        if (entry->Disable() == 1 || entry->TypeCheck()->ValueIndex() != typeCheck)
            continue;
        ran = true;
        // A failed check stays failed: a later passing one does not lift it.
        if (!TFlowCheckFactory::Instance()->RunCheckProc(entry->ProcExport(), GetSession(), messages, entry->Info(), id,
                                                         this, entry, entry->NotStartAntiExport() == 1))
            passed = false;
    }
    return ran && passed;
}

// Returns the result of the last procedure run, or false when none matched; earlier results are
// not combined as in RunChecks. Results true and then false give false.
bool TpdFlowDoc::RunUpdateDocProcs(int typeCheck, const QVariant &params)
{
    if (FlowProcessInID().isNull())
        return false;
    bool result = false;
    for (TpdProcessOut *entry : Entries(FlowProcessIn()->ProcessUpdateList())) {
        if (entry->Disable() == 1 || entry->TypeCheck()->ValueIndex() != typeCheck)
            continue;
        result = TFlowUpdateDocFactory::Instance()->RunUpdateDocProc(entry->ProcExport(), GetSession(), params,
                                                                     entry->Info(), this, entry);
    }
    return result;
}

// Looks only at the manual and disabled marks. True does not promise a queue record, since
// QueueExportsOf may still drop an entry after its checks or after the user's pick.
bool TpdFlowDoc::HasManualExports()
{
    if (FlowProcessInID().isNull())
        return false;
    for (TpdProcessOut *entry : Entries(FlowProcessIn()->ProcessOutList())) {
        if (IsManual(entry) && entry->Disable() != 1)
            return true;
    }
    return false;
}

void TpdFlowDoc::RunProcessUpdates()
{
    // The leading :: selects the free function of the same name; without it the call would look
    // for the method itself.
    if (!FlowProcessInID().isNull())
        ::RunProcessUpdates(this, FlowProcessInID());
}

// Runs the close procedures, then the automatic exports, then queues the manual ones, and sets the
// status last. Returns false only when a close procedure aborts; other failures leave by
// exception, without reaching scope.Done().
bool TpdFlowDoc::Close()
{
    const TObjectID processID = FlowProcessInID();
    // One save step for the whole close: a failure anywhere leaves nothing of
    // it behind, and the steps of its saves need no save points of their own.
    TSaveScope scope(GetSession());
    // The entries of every kind in one read, kept apart from the process:
    // reading the process again drops the lists it holds.
    TFWPtr<TpdProcessOutList> entries(TpdProcessOutList::CreateByKind(GetSession(), -1, processID, false));
    // With no entries there is no row to take the name from, so m_readProcess keeps its former
    // content and the tests in ReadProcessHolds decide whether it still applies.
    if (entries->GetCount() > 0) {
        const TpdProcessOut *first = entries->Item(0);
        m_readProcess = {processID, first->FoundProcessName(), first->FoundProcessIsLoged(),
                         GetSession()->TransactionNumber(), ProcessWrites(GetSession())};
    }
    // Both lists borrow their pointers from entries, which has to live until the end of the
    // method. Entries of other kinds are ignored here.
    QList<TpdProcessOut *> closing;
    QList<TpdProcessOut *> outgoing;
    for (TpdProcessOut *entry : Entries(entries.get())) {
        if (entry->Kind() == fekClose)
            closing << entry;
        else if (entry->Kind() == fekExport)
            outgoing << entry;
    }

    bool abort = false;
    for (TpdProcessOut *entry : std::as_const(closing)) {
        if (entry->Disable() == 1)
            continue;
        TFlowCloseFactory::Instance()->RunCloseProc(entry->ProcExport(), this, abort, processID);
        // An abort is an ordinary refusal, not a failure: the save step is completed, so what the
        // procedures have written so far stays, while exports and status are not touched. The
        // close procedures after it do not run.
        if (abort) {
            scope.Done();
            return false;
        }
    }

    QList<TpdProcessOut *> remaining;
    QString messages;
    for (TpdProcessOut *entry : std::as_const(outgoing)) {
        // CheckProcID only switches the checks on: RunChecks(3) then runs all enabled type 3
        // checks of the process. An entry turned down here misses remaining as well, so it is
        // neither exported nor queued.
        if (!entry->CheckProcID().isNull() && !RunChecks(3, messages))
            continue;
        if (entry->InExt() == 1 && entry->Disable() == 0 && !entry->ProcExport().isEmpty()) {
            // A next process that is not found gives the export target 0; the
            // entries' read found it already.
            const TObjectID next = entry->FoundNextProcessID();
            // The export procedure may work from the database by identifier, so the current state
            // is saved first.
            Save();
            TFlowExportFactory::Instance()->RunExportProc(entry->ProcExport(), GetSession(), entry->Info(), this,
                                                          GetID(), next, entry);
            // Picks up what the export wrote to the document's record. In a dated document this
            // reload also drops the line list, so line pointers taken before it must not be used
            // afterwards.
            Load(GetID());
        }
        // Automatic entries that have just run are passed on too; QueueExportsOf leaves them out
        // because their InExt is 1.
        remaining << entry;
    }

    bool queued = false;
    QueueExportsOf(remaining, queued);
    // A document that is Posted by now keeps that status. Otherwise one queue record is enough for
    // Queued, and none gives Closed.
    if (ProcessStatusID() != FlowStatus::Posted)
        SetProcessStatusID(queued ? FlowStatus::Queued : FlowStatus::Closed);
    Save();
    scope.Done();
    return true;
}

void TpdFlowDoc::QueueExports(TpdProcessOutList *entries, bool &queued)
{
    QueueExportsOf(Entries(entries), queued);
}

// Writes one export record for each enabled manual entry that passes its checks, and reports
// through queued whether there was one. The flag is reset on entry, so a caller cannot add up
// results over several calls.
void TpdFlowDoc::QueueExportsOf(const QList<TpdProcessOut *> &entries, bool &queued)
{
    queued = false;
    int manual = 0;
    for (TpdProcessOut *entry : entries) {
        // Entries with an Info do not count towards the question to the user. Two manual entries,
        // one of them with an Info, give manual = 1, and both go on without a pick.
        if (IsManual(entry) && entry->Info().isEmpty() && entry->Disable() != 1)
            ++manual;
    }

    std::vector<TFWPtr<TpdProcessOut>> picked;
    QList<TpdProcessOut *> work;
    if (manual >= 2) {
        QList<TObjectID> ids;
        // When the pick returns false nothing is queued and queued stays false, so Close goes on
        // and sets Closed unless the document is Posted.
        if (!FlowPickManualExports(this, FlowProcessInID(), ids))
            return;
        for (TObjectID id : ids) {
            // The picked entries are loaded anew and held by picked, while work only borrows them;
            // picked must outlive the loop below. They replace the whole incoming list, so an
            // entry outside ids is not queued.
            picked.emplace_back(TPDObject::CreateById<TpdProcessOut>(GetSession(), id));
            work << picked.back().get();
        }
    } else {
        work = entries;
    }

    QString messages;
    for (TpdProcessOut *entry : work) {
        if (!entry->CheckProcID().isNull() && !RunChecks(3, messages))
            continue;
        // The incoming list may still hold disabled and automatic entries, which are dropped here.
        if (entry->Disable() == 1 || !IsManual(entry))
            continue;
        queued = true;
        TFWPtr<TpdExport> item(TFWObject::Create<TpdExport>(GetSession()));
        item->SetProcessOutID(entry->GetID());
        item->SetDocID(GetID());
        item->SetDescription(GetDocCaption());
        item->Save();
    }
    Save();
}

// Runs the open procedures, undoes the automatic exports, returns the document to InWork and
// removes its queue records. A document already InWork is left alone.
void TpdFlowDoc::Open()
{
    if (ProcessStatusID() == FlowStatus::InWork)
        return;
    if (!CanReopen())
        Abort();
    const TObjectID processID = FlowProcessInID();
    bool abort = false;
    for (TpdProcessOut *entry : Entries(FlowProcessIn()->ProcessOpenList())) {
        if (entry->Disable() == 1)
            continue;
        TFlowOpenFactory::Instance()->RunOpenProc(entry->ProcExport(), this, abort, processID);
        // The method returns without an exception and the status stays as it was, so a caller
        // learns of the refusal only from the status.
        if (abort)
            return;
    }

    TFWPtr<TpdExportList> queue(TpdExportList::CreateByDoc(GetSession(), GetID()));
    UndoExports();
    // Set only after the undoing has succeeded: an exception from UndoExports leaves the object
    // with its former status.
    SetProcessStatusID(FlowStatus::InWork);
    for (TpdExport *item : Entries(queue.get()))
        item->Delete();
    Save();
}

// Removes the documents that automatic exports made from this one. Each is re-opened first, and
// its Open calls this method for its own process, so a chain of exports is undone from its far
// end.
void TpdFlowDoc::UndoExports()
{
    TFWPtr<TpdProcessOutList> outgoing(
        TpdProcessOutList::CreateByKind(GetSession(), fekExport, FlowProcessInID(), false));
    for (TpdProcessOut *entry : Entries(outgoing.get())) {
        // Only enabled automatic entries that name a next process are undone; NotStartAntiExport
        // takes an entry out of the undoing.
        if (entry->NotStartAntiExport() == 1 || entry->Disable() == 1 || entry->InExt() != 1 ||
            entry->KodNextProcess().isEmpty())
            continue;
        TFWPtr<TpdProcessIn> next(TpdProcessIn::CreateByKod(GetSession(), entry->KodNextProcess()));
        if (!next->HasID())
            throw Exception(QStringLiteral("Не найден бизнес процесс по коду следующего б/п"));
        // An unknown class would leave the made documents behind: the re-open
        // stops and is rolled back instead.
        const TPDClass *docClass = FindPDClass(next->PDSClass());
        if (!docClass)
            throw Exception(QStringLiteral("Класс ") + next->PDSClass() + QStringLiteral(" не найден"));
        // The documents are handled below as TpdFlowDoc, for their status and Open, so another
        // persistent class must not get that far.
        if (!docClass->MetaObject()->inherits(&TpdFlowDoc::staticMetaObject))
            throw Exception(QStringLiteral("Класс ") + next->PDSClass() +
                            QStringLiteral(" должен наследоваться от TpdFlowDoc."));

        TFWPtr<TpdFlowDocList> made(TpdFlowDocList::Create(GetSession(), GetID(), *docClass));
        const QList<TpdFlowDoc *> docs = Entries(made.get());
        // The statuses are tested in a loop of their own: if the second of three documents is not
        // Imported, the exception comes before the first one is touched.
        for (TpdFlowDoc *doc : docs) {
            if (doc->ProcessStatusID() != FlowStatus::Imported)
                throw Exception(QStringLiteral("Документ ") + doc->FlowProcessName() +
                                QStringLiteral(" имеет статус отличный от импортирован."));
        }
        // All are re-opened before the first is deleted, so no open procedure runs after a
        // document of the same group is gone.
        for (TpdFlowDoc *doc : docs) {
            doc->Open();
            doc->Save();
        }
        for (TpdFlowDoc *doc : docs)
            doc->Delete();
    }
}

void TpdFlowDoc::WriteDocLog(int changeType, const QString &text, int status, const QString &condition)
{
    if (FlowProcessInID().isNull())
        return;
    // After a close in the same transaction the process is known; else it
    // is asked for once (every ask reloads it).
    QString processName;
    bool isLoged = false;
    if (!ReadProcessHolds(processName, isLoged)) {
        TpdProcessIn *process = FlowProcessIn();
        isLoged = process->IsLoged() != 0;
        processName = process->Name();
    }
    if (!isLoged)
        return;
    TFWPtr<TpdFlowDocLog> log(TFWObject::Create<TpdFlowDocLog>(GetSession()));
    log->SetUserName(FlowCurrentUserName());
    log->SetDocId(GetID());
    log->SetDat(TDateTime::Now());
    // The first line holds the process name and the document's own description, the text follows
    // on the next. GetDocInfo may be empty, as for an unsaved dated document.
    log->SetInfo(processName + QLatin1Char(' ') + GetDocInfo() + QStringLiteral("\r\n") + text);
    // The index refers to FlowDocLogChangeNames: 4 is "Закрытие", 5 is "Открытие".
    log->ChangeType()->SetValueIndex(changeType);
    log->SetCondition(condition);
    log->SetStatus(status);
    log->SetTableName(GetDMObject()->TableName().toUpper());
    log->Save();
}

bool TpdFlowDoc::ReadProcessHolds(QString &name, bool &isLoged)
{
    const quint64 transaction = GetSession()->TransactionNumber();
    // The kept name holds for the same process, in the same transaction, with no change in the
    // write count. Stamped with transaction 12 and 4 writes, it is used at 12 and 4, but not at 12
    // and 5 or at 13 and 4. Transaction 0 is refused even when equal. On false the output
    // arguments are left untouched.
    if (m_readProcess.id.isNull() || m_readProcess.id != FlowProcessInID() || transaction == 0 ||
        m_readProcess.transaction != transaction || m_readProcess.processWrites != ProcessWrites(GetSession()))
        return false;
    name = m_readProcess.name;
    isLoged = m_readProcess.isLoged;
    return true;
}

// Runs the CheckAll script of the document's table, if there is one, with the document's
// identifier as DocID. The first column of each row becomes one line of the warning; no rows means
// no message, and the caller gets no result.
void TpdFlowDoc::RunCheckAllSql()
{
    const QString path = ClassSQLFileBase(GetDMObject()->TableName(), QStringLiteral("CheckAll"));
    if (!FileOrPackExists(path))
        return;
    TDataSet *rows =
        OpenSQLFileByPath(GetSession(), &GetClass(), nullptr, nullptr, IDToStr(GetID()), QStringLiteral("DocID"), path);
    if (!rows)
        return;
    QString text;
    for (rows->First(); !rows->Eof(); rows->Next())
        text += QStringLiteral("\r\n") + rows->Field(0)->AsString();
    // The dataset is closed before the message appears, so it is not held open while the user
    // reads.
    rows->Close();
    if (!text.isEmpty())
        FlowShowCheckMessage(QStringLiteral("Внимание!!! Проверьте документ!!!\r\n") + text);
}

// The copy starts without a process and with the status Imported. The process is cleared on the
// source as well while the base class copies, so that it has no process to carry over.
void TpdFlowDoc::CopySubObjects(TPDObject *source, const QMetaObject *typeInfo, bool skipLists, bool assignNew)
{
    SetFlowProcessInID(TObjectID());
    auto *from = dynamic_cast<TpdFlowDoc *>(source);
    const TObjectID sourceProcess = from ? from->FlowProcessInID() : TObjectID();
    const bool sourceModified = from && from->GetModified();
    // The source gets its process back however the copy ends.
    const auto restore = qScopeGuard([&] {
        if (from) {
            from->SetFlowProcessInID(sourceProcess);
            // Restored after the process, because setting the process may itself change the
            // modified mark.
            from->SetModified(sourceModified);
        }
    });
    if (from)
        from->SetFlowProcessInID(TObjectID());
    TPDObject::CopySubObjects(source, typeInfo, skipLists, assignNew);

    TFWPtr<TpdProcessStatus> status(TFWObject::Create<TpdProcessStatus>(GetSession()));
    status->Load(FlowStatus::Imported);
    // Load leaves the object without an identifier when the record is absent. It is then created
    // under the fixed identifier, so the status set below refers to an existing record.
    if (!status->HasID()) {
        status->SetID(FlowStatus::Imported);
        status->SetName(QStringLiteral("Импортирован"));
        status->GetDMObject()->WriteObject(status.get(), true);
    }
    SetProcessStatusID(FlowStatus::Imported);
}
