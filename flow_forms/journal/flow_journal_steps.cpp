/*
 * Carries out a journal's commands on the form behind m_form, which supplies the session, the
 * rows, the tree node and the grid. Most commands that change documents first ask for a value in a
 * reference book, then load the selected documents anew and work on them in one transaction,
 * usually through RunOnSelected. Other methods build the tree part of the list condition, fill
 * column items, rebind actions and prepare an operation for the controller. The only state kept in
 * this code itself is the accounting hook, shared by all journals.
 */
#include "journal/flow_journal_steps.h"

#include "dataset/pd_list_dataset.h"
#include "journal/flow_journal.h"
#include "document/flow_pd_doc.h"
#include "document/flow_pd_export.h"
#include "procedures/flow_procedures.h"
#include "model/flow_registry.h"
#include "form_icons.h"
#include "fw_services.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/grid_builders.h"
#include "list/form_base_cx_grid.h"
#include "process/proc_operations.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableView>

#include <optional>

namespace {

constexpr int ErrorIcon = 3;

// A function-local static is built on first use, so a module may install its hook during static
// initialisation, whatever order the units start in.
TProcessAccountingOpsHook &AccountingOpsHook()
{
    static TProcessAccountingOpsHook hook;
    return hook;
}

// The first value of a selection (a multi-selection gives an array).
QVariant FirstPicked(const QVariant &value)
{
    // An empty array becomes an invalid value, which IdOf turns into a null identifier.
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList items = value.toList();
        return items.isEmpty() ? QVariant() : items.first();
    }
    return value;
}

// Rounds instead of truncating, so an identifier read as 1.9999 still means status 2.
int StatusOf(const QVariant &value)
{
    return qRound(TFlowJournalSteps::IdOf(value).toDouble());
}

// A picked value of a reference book, or false when nothing was picked.
bool Pick(int bookNum, TSelectParams &params, TObjectID &picked)
{
    // On a cancelled selection picked keeps its former value, so callers use it only after true.
    if (!SelectFromReferenceBook(bookNum, params))
        return false;
    picked = TFlowJournalSteps::IdOf(FirstPicked(params.KeyValue));
    return true;
}

TSelectParams BookParams(TDMSession *session, const QString &keyField, int listNumber, const QVariant &filter,
                         bool autoCommit, bool readOnly = false)
{
    TSelectParams params;
    params.KeyField = keyField;
    params.ListNumber = listNumber;
    params.FilterValue = filter;
    params.AutoCommit = autoCommit;
    params.ReadOnly = readOnly;
    params.Session = session;
    return params;
}

// The processes of the documents, each once, in their order.
QList<TObjectID> DistinctProcesses(const std::vector<TFWPtr<TpdFlowDoc>> &docs)
{
    QList<TObjectID> processes;
    for (const TFWPtr<TpdFlowDoc> &doc : docs) {
        // The first occurrence fixes the place: documents with processes 7, 5, 7 give 7, 5.
        if (!processes.contains(doc->FlowProcessInID()))
            processes << doc->FlowProcessInID();
    }
    return processes;
}

} // namespace

void SetProcessAccountingOpsHook(TProcessAccountingOpsHook hook)
{
    // A later call replaces the earlier hook. An empty one removes it, since MakeEntries tests the
    // hook before calling it.
    AccountingOpsHook() = std::move(hook);
}

TObjectID TFlowJournalSteps::IdOf(const QVariant &value)
{
    // Null and invalid values give a null identifier; anything else is parsed from its text, so
    // numeric and string keys take the same path.
    if (value.isNull() || !value.isValid())
        return TObjectID();
    return StrToID(value.toString());
}

bool TFlowJournalSteps::ListIsEmpty(const TFormBaseCxGrid *form)
{
    TDataSet *rows = form->GridDataSet();
    // The order of the tests matters: a missing dataset must be ruled out before it is asked
    // whether it is open, and a closed one before it is asked for rows.
    return !rows || !rows->Active() || rows->IsEmpty();
}

TpdFlowDoc *TFlowJournalSteps::LoadRowDocument(int sourceRow) const
{
    TDataSet *rows = m_form->GridDataSet();
    const TObjectID id = IdOf(m_form->RowID(sourceRow));
    const TPDClass *docClass = m_form->GetPDObjectClass();
    // In SQL mode, or without a domain class, the row's process decides which document class
    // CreateFlowDoc makes. A list without the process column passes on a null process identifier.
    if (m_form->SQLMode || !docClass) {
        TField *processField = rows->FindField(QStringLiteral("FlowProcessInID"));
        const TObjectID processID = processField ? IdOf(rows->ValueAt(sourceRow, processField)) : TObjectID();
        TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(m_form->GetSession(), processID));
        TpdFlowDoc *doc = nullptr;
        CreateFlowDoc(doc, process.get(), false, id);
        return doc;
    }
    // The guard owns the object until the cast and the load have succeeded, so an exception frees
    // it; release then hands it to the caller.
    TFWPtr<TPDObject> object(docClass->Create(m_form->GetSession()));
    auto *doc = dynamic_cast<TpdFlowDoc *>(object.get());
    if (!doc)
        throw Exception(QStringLiteral("Класс ") + docClass->ClassName() + QStringLiteral(" не документ"));
    doc->Load(id);
    object.release();
    return doc;
}

TpdFlowDoc *TFlowJournalSteps::LoadCurrentDocument() const
{
    return ListIsEmpty() ? nullptr : LoadRowDocument(m_form->Grid()->CurrentSourceRow());
}

std::vector<TFWPtr<TpdFlowDoc>> TFlowJournalSteps::SelectedDocuments() const
{
    std::vector<TFWPtr<TpdFlowDoc>> docs;
    if (ListIsEmpty())
        return docs;
    for (int row : m_form->SelectedRows())
        docs.emplace_back(LoadRowDocument(row));
    return docs;
}

void TFlowJournalSteps::RunOnSelected(const std::function<void(TpdFlowDoc *doc)> &proc, bool refresh) const
{
    // The documents are loaded before the selection is cleared, because SelectedDocuments reads
    // that selection.
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    m_form->Grid()->ClearSelection();
    // A raise anywhere leaves nothing of the batch committed.
    TTransactionGuard transaction(m_form->GetSession());
    for (const TFWPtr<TpdFlowDoc> &doc : docs)
        proc(doc.get());
    transaction.Commit();
    // The refresh comes after the commit, so the list is read again with the whole batch in place.
    if (refresh)
        m_form->RefreshExecute(false);
}

// Each piece starts with " and ", so the result can only be appended to an existing condition. A
// plain node 12 gives " and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id =
// 12)"; a node with state 7 gives " and condition_id=7" instead. Without a node nothing is
// restricted.
QString TFlowJournalSteps::TreeCondition(bool filterByTreeProcesses) const
{
    QString result;
    TFormTreeNode *node = m_form->ListNode();
    if (!node)
        return result;
    TFWPtr<TpdTree> tree(TPDObject::CreateById<TpdTree>(m_form->GetSession(), node->ID()));
    const bool clone = tree->IsClone() == 1;
    const bool filtered = !node->FilterName().isEmpty();
    const TObjectID condition = node->ConditionID();
    // The node's own processes limit the list only when nothing else does: a state, a clone or a
    // filter name each switches this part off.
    if (filterByTreeProcesses && condition.isNull() && !clone && !filtered)
        result += QStringLiteral(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = ") +
                  IDToStr(node->ID()) + QStringLiteral(")");
    if (!condition.isNull())
        result += QStringLiteral(" and condition_id=") + IDToStr(condition);
    if (clone || filtered) {
        // The node identifiers come from the tree, never from user text.
        const QString file = QStringLiteral("SQL\\FLOW_CONDITION\\FilterByTreeList.sql");
        const QString ids = tree->GetAncestorIds();
        // In packed mode the script is named by its relative path; otherwise ReportsFolder is put
        // before it.
        result += RunSQLScriptFile(PackedMode ? file : ReportsFolder + QStringLiteral("\\") + file,
                                   QStringLiteral("TreeId"), ids);
    }
    return result;
}

QList<QIcon> TFlowJournalSteps::StatusImages()
{
    // The position in this array is the image number stored by FillStatusItems, so reordering the
    // names would give the statuses other icons.
    const char *const names[] = {"document-import", "document-edit",   "dialog-ok-apply",
                                 "view-task",       "document-export", "document-save"};
    QList<QIcon> images;
    for (const char *name : names)
        images << ThemeIcon(QString::fromLatin1(name));
    return images;
}

// Returns true only after a drag has been run, and exec blocks until the drop or cancel. pressPos
// must be in the table viewport's coordinates, because indexAt reads it that way.
bool TFlowJournalSteps::DragRow(QMouseEvent *move, const QPoint &pressPos, bool allowed) const
{
    if (!(move->buttons() & Qt::LeftButton) || !allowed || ListIsEmpty())
        return false;
    // The distance is the sum of both offsets: a press at (10,10) moved to (14,13) counts 7, which
    // is no drag yet when the platform's threshold is 10.
    if ((move->position().toPoint() - pressPos).manhattanLength() < QApplication::startDragDistance())
        return false;
    if (!m_form->Grid()->Table()->indexAt(pressPos).isValid())
        return false;
    auto *drag = new QDrag(m_form);
    auto *data = new QMimeData;
    // The text is the identifier of the current row, not of the row found under pressPos. The drag
    // object takes ownership of the data.
    data->setText(m_form->CurrentID().toString());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    return true;
}

void TFlowJournalSteps::FillStatusItems(TGridColumn &column, const QList<int> &order)
{
    // Value, image and description of each status.
    struct Item
    {
        int image;
        const char16_t *text;
    };
    // The entries stand in status order from 1, while the first number of each is its image, not
    // its status.
    static const Item items[] = {{1, u"В работе"},      {2, u"Обработан"},    {3, u"В очереди на экспорт"},
                                 {4, u"Экспортирован"}, {0, u"Импортирован"}, {5, u"Проведен"}};
    column.Items.clear();
    for (int status : order) {
        // Statuses in order must lie from 1 to 6. Status 5, for example, reads items[4], the text
        // "Импортирован" with image 0.
        const Item &item = items[status - 1];
        column.Items << TGridLookupItem{status, QString::fromUtf16(item.text), item.image};
    }
}

void TFlowJournalSteps::Status(const std::function<void()> &finish, const std::function<void()> &resume) const
{
    if (ListIsEmpty())
        return;
    TDataSet *rows = m_form->GridDataSet();
    const TField *field = rows->FieldByName(QStringLiteral("ProcessStatusID"));
    int inWork = 0;
    int closed = 0;
    // The conditional picks which counter is incremented, so every selected row is counted exactly
    // once.
    for (int row : m_form->SelectedRows())
        ++(InWork(StatusOf(rows->ValueAt(row, field))) ? inWork : closed);
    // Mixed rows are refused before either operation starts: two in work and one closed raise, and
    // no document is touched.
    if (inWork > 0 && closed > 0)
        throw Exception(MsgDifferentStatuses);
    if (inWork > 0)
        finish();
    else
        resume();
}

void TFlowJournalSteps::Condition() const
{
    if (ListIsEmpty())
        return;
    TFormTreeNode *node = m_form->ListNode();
    // Without a node the state book is filtered by number 0. The selection is made before any
    // document is loaded, so cancelling it changes nothing.
    TSelectParams params = BookParams(
        m_form->GetSession(), QStringLiteral("ID"), 1,
        QVariantList{node ? node->Num() : 0, QVariant::fromValue(quint8(0)), QVariant::fromValue(quint8(0))}, true);
    TObjectID picked;
    if (!Pick(1030, params, picked))
        return;
    RunOnSelected([&](TpdFlowDoc *doc) {
        // A blocked state skips this document only. The return leaves the lambda, so of three
        // documents with one blocked the other two are still saved and committed.
        if (!doc->ConditionID().isNull() && doc->Condition()->IsBlocked() == 1) {
            ShowTrayHint(StateChangeTitle, StateChangeRefused, ErrorIcon);
            return;
        }
        doc->SetConditionID(picked);
        doc->SetModified(true);
        doc->Save();
    });
}

void TFlowJournalSteps::ChangeProcess(const QString &pdsClass) const
{
    // An empty class opens the unfiltered list 0; otherwise list 19 is filtered by the class.
    TSelectParams params = pdsClass.isEmpty()
                               ? BookParams(m_form->GetSession(), QStringLiteral("ID"), 0, QVariant(), true, true)
                               : BookParams(m_form->GetSession(), QStringLiteral("ID"), 19, pdsClass, true, true);
    TObjectID picked;
    if (!Pick(6032, params, picked))
        return;
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    m_form->Grid()->ClearSelection();
    // A transaction is opened here only when the form commits by itself; otherwise the saves are
    // neither committed nor rolled back by this method. The optional is declared outside the loop
    // so that one guard covers all documents, and a raise among them leaves the commit unreached.
    std::optional<TTransactionGuard> transaction;
    if (m_form->AutoCommit())
        transaction.emplace(m_form->GetSession());
    for (const TFWPtr<TpdFlowDoc> &doc : docs) {
        doc->SetModified(true);
        doc->SetFlowProcessInID(picked);
        doc->Save();
    }
    if (transaction)
        transaction->Commit();
    m_form->RefreshExecute(false);
}

void TFlowJournalSteps::HideLogForUsers() const
{
    if (IsAdministrator())
        return;
    QAction *log = m_form->Action(QStringLiteral("btLog"));
    log->setVisible(false);
    // Hiding alone would leave the handler reachable by triggering the action in code. Rebinding
    // "btLog" later would connect a handler again, so this has to come after the commands are
    // bound.
    QObject::disconnect(log, &QAction::triggered, nullptr, nullptr);
    m_form->Action(QStringLiteral("btPrintLog"))->setVisible(false);
}

void TFlowJournalSteps::Log() const
{
    if (ListIsEmpty() || !IsAdministrator())
        return;
    TFWPtr<TpdFlowDoc> doc(LoadCurrentDocument());
    // The change log matches the pair (document, table): without the table
    // name it would show nothing, whichever way the list was loaded.
    const QString tableName = doc->GetDMObject()->TableName().toUpper();
    // The null process is tested first, since the second test reads the process itself.
    if (doc->FlowProcessInID().isNull() || doc->FlowProcessIn()->IsLoged() == 0)
        throw Exception(MsgNoProcessLog);
    // The two filter values stand in the order of the key fields "ID;TableName".
    TSelectParams params =
        BookParams(m_form->GetSession(), QStringLiteral("ID;TableName"), 1,
                   QVariantList{m_form->RowID(m_form->Grid()->CurrentSourceRow()), tableName}, true, true);
    SelectFromReferenceBook(1022, params);
}

void TFlowJournalSteps::PrintLog() const
{
    if (ListIsEmpty())
        return;
    // Works on the current row, whatever is selected, and opens the book read-only and without
    // auto-commit.
    TSelectParams params = BookParams(m_form->GetSession(), QStringLiteral("ID"), 1,
                                      m_form->RowID(m_form->Grid()->CurrentSourceRow()), false, true);
    SelectFromReferenceBook(1025, params);
}

void TFlowJournalSteps::ProcessList() const
{
    TFormTreeNode *node = m_form->ListNode();
    // Without a node the filter keeps its two places, with a null identifier and an empty name.
    // The outcome of the selection is not used.
    TSelectParams params = BookParams(
        m_form->GetSession(), QString(), 16,
        QVariantList{node ? QVariant(IDToStr(node->ID())) : QVariant(), node ? node->Name() : QString()}, true);
    SelectFromReferenceBook(6032, params);
}

void TFlowJournalSteps::FillStateItems(TGridColumn &column, int treeNum) const
{
    column.Items.clear();
    TFWPtr<TPDList> states(TPDList::CreateByFilter(
        m_form->GetSession(), QStringLiteral("tree_num = ") + QString::number(treeNum), &TpdCondition::Class()));
    for (int i = 0; i < states->GetCount(); ++i) {
        // The static cast relies on the list having been created with the class of TpdCondition
        // just above.
        auto *state = static_cast<TpdCondition *>(states->GetItem(i));
        column.Items << TGridLookupItem{QVariant::fromValue(state->GetID().toInt()), state->Name(), state->IconIndex()};
    }
}

void TFlowJournalSteps::MakeEntries() const
{
    if (ListIsEmpty())
        return;
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    const QList<TObjectID> processes = DistinctProcesses(docs);
    // "0" stands when no operation was chosen: every process has at most one, no hook is
    // installed, or the choice was cancelled.
    QString operation = QStringLiteral("0");
    for (TObjectID process : processes) {
        const QList<TObjectID> ops =
            AccountingOpsHook() ? AccountingOpsHook()(m_form->GetSession(), process) : QList<TObjectID>();
        if (ops.size() <= 1)
            continue;
        // One chosen operation is applied to the whole batch, so a process with several is
        // accepted only when it is the sole process. Processes A with three operations and B with
        // one raise; A alone opens the choice.
        if (processes.size() > 1)
            throw Exception(QStringLiteral("На процессы есть разные учетные операции"));
        TSelectParams params =
            BookParams(m_form->GetSession(), QStringLiteral("id"), 2, QVariant::fromValue(IDToStr(process)), true);
        TObjectID picked;
        if (Pick(12019, params, picked))
            operation = IDToStr(picked);
    }
    RunOnSelected([&](TpdFlowDoc *doc) {
        // A document still in work gets a message and no entries, while the rest of the batch goes
        // on and is committed.
        if (InWork(StatusClass(doc))) {
            ShowMsg(QStringLiteral("Работа с документом не завершена. Формировать проводки нельзя."));
            return;
        }
        TpdFlowTools::MakeEntries(doc, operation);
    });
}

void TFlowJournalSteps::DeleteEntries() const
{
    if (ListIsEmpty())
        return;
    RunOnSelected([](TpdFlowDoc *doc) { TpdFlowTools::DeleteEntries(doc); });
}

void TFlowJournalSteps::ShowEntries() const
{
    if (ListIsEmpty())
        return;
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    m_form->Grid()->ClearSelection();
    // The entries are shown document by document, with one selection call for each.
    for (const TFWPtr<TpdFlowDoc> &doc : docs) {
        TSelectParams params =
            BookParams(m_form->GetSession(), QStringLiteral("id"), 1,
                       QVariantList{IDToStr(doc->GetID()), IDToStr(doc->FlowProcessInID())}, true, true);
        SelectFromReferenceBook(1243, params);
    }
}

void TFlowJournalSteps::RunProcs(int entryKind) const
{
    if (ListIsEmpty())
        return;
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    const QList<TObjectID> processes = DistinctProcesses(docs);
    // The procedure is picked from the entries of one process, so the documents must all share it.
    if (processes.size() > 1)
        throw Exception(QStringLiteral("Выберите документы с одинаковым процессом"));
    const TObjectID process = docs.front()->FlowProcessInID();
    TSelectParams params =
        BookParams(m_form->GetSession(), QStringLiteral("ID"), 1, QVariantList{IDToStr(process), entryKind}, true);
    TObjectID picked;
    if (!Pick(6110, params, picked))
        return;
    // RunOnSelected loads the documents again, so these copies, needed only to find the process,
    // are freed first. The selection itself is still intact at this point.
    docs.clear();
    TDMSession *session = m_form->GetSession();
    try {
        RunOnSelected([&](TpdFlowDoc *doc) {
            TFWPtr<TpdProcessOut> entry(TPDObject::CreateById<TpdProcessOut>(session, picked));
            TFWPtr<TpdProcessIn> next(TpdProcessIn::CreateByKod(session, entry->KodNextProcess()));
            bool abort = false;
            switch (entryKind) {
            case frpExport:
                TFlowExportFactory::Instance()->RunExportProc(entry->ProcExport(), session, entry->Info(), doc,
                                                              doc->GetID(), next->GetID(), nullptr);
                break;
            case frpClose:
                TFlowCloseFactory::Instance()->RunCloseProc(entry->ProcExport(), doc, abort, doc->FlowProcessInID());
                break;
            case frpOpen:
                TFlowOpenFactory::Instance()->RunOpenProc(entry->ProcExport(), doc, abort, doc->FlowProcessInID());
                break;
            // Another kind runs nothing, yet the batch is still committed and the list refreshed.
            default: break;
            }
        });
    } catch (const EAbort &) {
        // An abort goes on with its own type, so callers can still tell it from an error; this
        // handler must stay before the general one, which would turn it into a plain Exception.
        throw;
    } catch (const Exception &error) {
        // Rolled back by the batch's guard; the message goes on as a plain error.
        throw Exception(error.message());
    }
}

void TFlowJournalSteps::ChangeStatus() const
{
    TSelectParams params = BookParams(m_form->GetSession(), QStringLiteral("ID"), 0, QVariant(), true);
    TObjectID picked;
    if (!Pick(1034, params, picked))
        return;
    RunOnSelected([&](TpdFlowDoc *doc) {
        // The old name has to be read before the status is set, because the log text names both.
        const QString oldName = doc->ProcessStatusName();
        doc->SetProcessStatusID(picked);
        const QString text = QStringLiteral("Изменение статуса администратором с ") + oldName + QStringLiteral(" на ") +
                             doc->ProcessStatusName();
        // The log entry and the save share the batch's transaction, so a raise on a later document
        // leaves neither committed.
        doc->WriteDocLog(pkEdit, text, qRound(picked.toDouble()), doc->ConditionName());
        doc->Save();
    });
}

void TFlowJournalSteps::KeepColumns(const QStringList &fields) const
{
    TGridView *grid = m_form->Grid();
    for (const QString &field : fields) {
        // Each field must name a column the grid already has. The tag is set on a copy and takes
        // effect through UpdateColumn.
        const int index = grid->FindColumn(field);
        TGridColumn column = grid->Column(index);
        column.Tag = KeptDesignedColumnTag;
        grid->UpdateColumn(index, column);
    }
}

void TFlowJournalSteps::RouteRecordCommands(const std::function<void(int kind)> &run,
                                            std::function<void()> openSelected) const
{
    using Action = TFormBaseCxGrid::TListAction;
    const std::pair<Action, int> kinds[] = {{Action::Insert, pkAdd},
                                            {Action::Edit, pkEdit},
                                            {Action::Form, pkView},
                                            {Action::Copy, pkCopy},
                                            {Action::Delete, pkDelete}};
    // Each handler holds its own copy of run and of the kind, because it is called long after this
    // method and its local table are gone.
    for (const auto &[action, kind] : kinds)
        m_form->SetActionHandler(action, [run, kind = kind](QObject *) { run(kind); });
    m_form->Action(QStringLiteral("aForm"))->setEnabled(true);
    m_form->OnViewRecord = std::move(openSelected);
}

void TFlowJournalSteps::Rebind(QAction *action, std::function<void()> handler) const
{
    // Earlier handlers are dropped first, otherwise one click would run both the old and the new
    // one. With m_form as the context object, the new connection ends when the form is destroyed.
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, m_form, [handler = std::move(handler)] { Guarded(handler); });
}

// Returns false when the operation has no row to work on, which happens only in SQL mode. op keeps
// the address of list, so list must live as long as op uses it.
bool TFlowJournalSteps::FillOperation(TProcOperationsDoc &op, TGridFormOperationsList &list, int kind) const
{
    op.Session = m_form->GetSession();
    op.Kind = kind;
    op.TreeNode = m_form->ListNode();
    op.AutoCommit = m_form->AutoCommit();
    op.List = &list;
    op.MultiSelect = m_form->GetMultiSelect();
    if (!m_form->SQLMode)
        return true;
    op.ByIdentifier = true;
    // Adding needs no existing row, so it leaves before the empty-list test and works on an empty
    // journal, with both identifiers left as they were.
    if (kind == pkAdd)
        return true;
    if (ListIsEmpty())
        return false;
    TDataSet *rows = m_form->GridDataSet();
    // Both identifiers come from the dataset's current record, not from the selected rows.
    op.ProcessInID = IdOf(rows->FieldByName(QStringLiteral("FlowProcessInID"))->AsVariant());
    op.DocumentID = IdOf(rows->FieldByName(QStringLiteral("ID"))->AsVariant());
    return true;
}
