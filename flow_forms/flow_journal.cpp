/*
 * Provides two document grids: a base that turns selected rows into loaded documents and runs
 * batch commands on them, and a descendant that adds record operations, printing, states, logs and
 * dragging. A typical batch loads the selected documents, clears the selection, calls a function
 * for each document inside one transaction, commits and refreshes the grid. SQLMode decides how a
 * row becomes a document, and commands that need an object take another path or refuse in that
 * mode. Menu and toolbar commands are actions with object names, by which later code finds, hides
 * or rebinds them.
 */
#include "flow_journal.h"

#include "dataset/pd_list_dataset.h"
#include "flow_pd_doc.h"
#include "flow_pd_export.h"
#include "flow_print.h"
#include "flow_procedures.h"
#include "flow_registry.h"
#include "form_icons.h"
#include "fw_services.h"
#include "grid/grid_view.h"
#include "list/grid_builders.h"
#include "list/list_services.h"
#include "proc_operations_params.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTableView>
#include <QToolBar>

namespace {

constexpr int ErrorIcon = 3;

TProcessAccountingOpsHook &AccountingOpsHook()
{
    // With no hook set, MakeEntriesExecute treats a process as having no accounting operations and
    // asks nothing.
    static TProcessAccountingOpsHook hook;
    return hook;
}

// The value goes through its text form, so numeric and string variants give the same ID; a null or
// invalid one gives a default ID.
TObjectID IdOf(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return TObjectID();
    return StrToID(value.toString());
}

// The first value of a selection (a multi-selection gives an array).
QVariant FirstPicked(const QVariant &value)
{
    // An empty array becomes an invalid QVariant, which IdOf then turns into a default ID.
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList items = value.toList();
        return items.isEmpty() ? QVariant() : items.first();
    }
    return value;
}

int StatusOf(const QVariant &value)
{
    return qRound(IdOf(value).toDouble());
}

// Status 5 (imported) counts as in work along with 1, because the document has not been finished
// yet. StatusExecute and MakeEntriesExecute both rely on this grouping.
bool InWork(int status)
{
    return status == 1 || status == 5;
}

// A picked value of a reference book, or false when nothing was picked.
bool Pick(int bookNum, TSelectParams &params, TObjectID &picked)
{
    // On false the caller's picked value is untouched. On true it may still be a default ID, if
    // the book returned an empty selection.
    if (!SelectFromReferenceBook(bookNum, params))
        return false;
    picked = IdOf(FirstPicked(params.KeyValue));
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
    // Documents of processes A, B, A give the list A, B. Callers use its size to tell whether the
    // whole selection shares one process.
    QList<TObjectID> processes;
    for (const TFWPtr<TpdFlowDoc> &doc : docs) {
        if (!processes.contains(doc->FlowProcessInID()))
            processes << doc->FlowProcessInID();
    }
    return processes;
}

// The position in this list is the image index used by the status column, so the order must match
// the second numbers of the pairs in the TFormFlowcxDoc constructor.
QList<QIcon> StatusImages()
{
    // Imported, in work, closed, queued, exported, posted.
    const char *const names[] = {"document-import", "document-edit",   "dialog-ok-apply",
                                 "view-task",       "document-export", "document-save"};
    QList<QIcon> images;
    for (const char *name : names)
        images << ThemeIcon(QString::fromLatin1(name));
    return images;
}

} // namespace

void SetProcessAccountingOpsHook(TProcessAccountingOpsHook hook)
{
    AccountingOpsHook() = std::move(hook);
}

// --- TFormFlowcxDoc ---

TFormFlowcxDoc::TFormFlowcxDoc(QWidget *owner) : TFormBaseCxGrid(owner)
{
    setWindowTitle(QStringLiteral("Документ"));
    TGridView *grid = Grid();
    grid->SetImages(StatusImages());

    // The ID column is hidden but still carries the row count for the footer. The local variable
    // is a copy, so its changes reach the grid only through UpdateColumn.
    TGridColumn id = grid->Column(AddDesignedColumn(QStringLiteral("ID"), QStringLiteral("ID")));
    id.Visible = false;
    id.FooterSummary = TGridSummaryKind::Count;
    grid->UpdateColumn(grid->FindColumn(QStringLiteral("ID")), id);

    const int statusIndex = AddDesignedColumn(QStringLiteral("Ст."), QStringLiteral("ProcessStatusID"));
    TGridColumn status = grid->Column(statusIndex);
    status.Kind = TGridColumnKind::Image;
    status.MinWidth = 16;
    // Each pair is a status and its image index, and names runs parallel to the pairs by position.
    // The fifth pair {5, 0} therefore joins status 5 with the fifth name, "Импортирован", and
    // image 0, document-import.
    const std::pair<int, int> items[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}, {6, 5}};
    const QStringList names{
        QStringLiteral("В работе"),      QStringLiteral("Обработан"),    QStringLiteral("В очереди на экспорт"),
        QStringLiteral("Экспортирован"), QStringLiteral("Импортирован"), QStringLiteral("Проведен")};
    for (int i = 0; i < 6; ++i)
        status.Items << TGridLookupItem{items[i].first, names.at(i), items[i].second};
    grid->UpdateColumn(statusIndex, status);
    AddDesignedColumn(QStringLiteral("Процесс"), QStringLiteral("FlowProcessName"));

    QMenu *menu = MainMenu();
    // The action is added to the form as well as to the menu, because its shortcut has to work
    // while the focus is anywhere inside the form, not just when the menu is open.
    auto add = [this](QMenu *target, const char *name, const QString &caption, std::function<void()> handler,
                      const QKeySequence &keys = {}) {
        QAction *action = target->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        m_actions.insert(action->objectName(), action);
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
        return action;
    };
    m_entryItems[0] =
        add(menu, "btMakeEntries", QStringLiteral("Сформировать проводки"), [this] { MakeEntriesExecute(); });
    m_entryItems[1] =
        add(menu, "btDeleteEntries", QStringLiteral("Удалить проводки"), [this] { DeleteEntriesExecute(); });
    m_entryItems[2] = add(
        menu, "btShowEntries", QStringLiteral("Показать проводки"), [this] { ShowEntriesExecute(); },
        QKeySequence(Qt::CTRL | Qt::Key_F12));
    // The entry commands start hidden; FormShow reveals them for an accountant.
    for (QAction *item : m_entryItems)
        item->setVisible(false);
    menu->addSeparator();
    QAction *finish = add(
        menu, "aFinishWork", QStringLiteral("Завершить работу с документом"), [this] { FinishWorkExecute(); },
        QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus));
    QAction *resume = add(
        menu, "aResumeWork", QStringLiteral("Возобновить работу с документом"), [this] { ResumeWorkExecute(); },
        QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus));
    finish->setProperty("category", QStringLiteral("Таблица"));
    resume->setProperty("category", QStringLiteral("Таблица"));
    menu->addSeparator();

    // These commands exist only when the base menu has the "btAdmin" submenu; without it their
    // actions are never created.
    if (auto *admin = menu->findChild<QMenu *>(QStringLiteral("btAdmin"))) {
        QMenu *procs = admin->addMenu(QStringLiteral("Запустить про-ры"));
        procs->setObjectName(QStringLiteral("btRunProcs"));
        add(procs, "btRunOpen", QStringLiteral("Open (Открытия)"), [this] { RunProcsExecute(frpOpen); });
        add(procs, "btRunExport", QStringLiteral("Export (Экспорта)"), [this] { RunProcsExecute(frpExport); });
        add(procs, "btRunClose", QStringLiteral("Close (Закрытия)"), [this] { RunProcsExecute(frpClose); });
        add(admin, "btChangeStatus", QStringLiteral("Изменить статус"), [this] { ChangeStatusExecute(); });
    }
}

void TFormFlowcxDoc::FormShow()
{
    TFormBaseCxGrid::FormShow();
    // The role is asked at every show and not in the constructor, so visibility follows the user
    // who is current at that moment.
    const bool accountant = IsAccountant();
    for (QAction *item : m_entryItems)
        item->setVisible(accountant);
}

bool TFormFlowcxDoc::ListIsEmpty() const
{
    TDataSet *rows = GridDataSet();
    return !rows || !rows->Active() || rows->IsEmpty();
}

// Returns a new document that the caller must own; the callers here put it into a TFWPtr at once.
// An SQL list, or a form without an object class, has no object type for its rows, so the document
// is created from the process named in the row. Otherwise the form's own class is created and
// loaded by ID.
TpdFlowDoc *TFormFlowcxDoc::LoadRowDocument(int sourceRow)
{
    TDataSet *rows = GridDataSet();
    const TObjectID id = IdOf(RowID(sourceRow));
    const TPDClass *docClass = GetPDObjectClass();
    if (SQLMode || !docClass) {
        TField *processField = rows->FindField(QStringLiteral("FlowProcessInID"));
        const TObjectID processID = processField ? IdOf(rows->ValueAt(sourceRow, processField)) : TObjectID();
        TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(GetSession(), processID));
        TpdFlowDoc *doc = nullptr;
        CreateFlowDoc(doc, process.get(), false, id);
        return doc;
    }
    // The smart pointer keeps the object until Load has succeeded. If the class is not a document
    // or Load raises, the object is destroyed on the way out; release hands it over only at the
    // end.
    TFWPtr<TPDObject> object(docClass->Create(GetSession()));
    auto *doc = dynamic_cast<TpdFlowDoc *>(object.get());
    if (!doc)
        throw Exception(QStringLiteral("Класс ") + docClass->ClassName() + QStringLiteral(" не документ"));
    doc->Load(id);
    object.release();
    return doc;
}

std::vector<TFWPtr<TpdFlowDoc>> TFormFlowcxDoc::SelectedDocuments()
{
    // An empty or inactive list gives an empty vector, so callers that read its first element must
    // check ListIsEmpty beforehand.
    std::vector<TFWPtr<TpdFlowDoc>> docs;
    if (ListIsEmpty())
        return docs;
    for (int row : SelectedRows())
        docs.emplace_back(LoadRowDocument(row));
    return docs;
}

void TFormFlowcxDoc::RunOnSelected(const std::function<void(TpdFlowDoc *doc)> &proc, bool refresh)
{
    // The documents are loaded before the selection is cleared, because the selection is what
    // names the rows. Reversing these two lines would lose the user's choice.
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    Grid()->ClearSelection();
    // A raise anywhere leaves nothing of the batch committed.
    TTransactionGuard transaction(GetSession());
    for (const TFWPtr<TpdFlowDoc> &doc : docs)
        proc(doc.get());
    // A callback that merely returns skips its own document, and the others are still committed. A
    // raise skips both the commit and the refresh, so the grid is reread only after the data is
    // stored.
    transaction.Commit();
    if (refresh)
        RefreshExecute(false);
}

void TFormFlowcxDoc::MakeEntriesExecute()
{
    if (ListIsEmpty())
        return;
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    const QList<TObjectID> processes = DistinctProcesses(docs);
    // "0" is passed on when there is nothing to choose or the user cancels the choice. The
    // question comes up only for a process with two or more operations.
    QString operation = QStringLiteral("0");
    for (TObjectID process : processes) {
        const QList<TObjectID> ops =
            AccountingOpsHook() ? AccountingOpsHook()(GetSession(), process) : QList<TObjectID>();
        if (ops.size() <= 1)
            continue;
        // One operation is applied to the whole batch, so a choice is possible for a single
        // process only. With processes A (one operation) and B (two), A is passed over and B
        // raises here, before any entry is made.
        if (processes.size() > 1)
            throw Exception(QStringLiteral("На процессы есть разные учетные операции"));
        TSelectParams params =
            BookParams(GetSession(), QStringLiteral("id"), 2, QVariant::fromValue(IDToStr(process)), true);
        TObjectID picked;
        if (Pick(12019, params, picked))
            operation = IDToStr(picked);
    }
    RunOnSelected([&](TpdFlowDoc *doc) {
        // Each unfinished document gives its own message and is left out, while the rest of the
        // selection still gets its entries.
        if (InWork(StatusClass(doc))) {
            ShowMsg(QStringLiteral("Работа с документом не завершена. Формировать проводки нельзя."));
            return;
        }
        TpdFlowTools::MakeEntries(doc, operation);
    });
}

void TFormFlowcxDoc::DeleteEntriesExecute()
{
    if (ListIsEmpty())
        return;
    RunOnSelected([](TpdFlowDoc *doc) { TpdFlowTools::DeleteEntries(doc); });
}

void TFormFlowcxDoc::ShowEntriesExecute()
{
    if (ListIsEmpty())
        return;
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    Grid()->ClearSelection();
    // The entries are shown document by document, each time read-only and filtered by the pair of
    // document and process IDs.
    for (const TFWPtr<TpdFlowDoc> &doc : docs) {
        TSelectParams params =
            BookParams(GetSession(), QStringLiteral("id"), 1,
                       QVariantList{IDToStr(doc->GetID()), IDToStr(doc->FlowProcessInID())}, true, true);
        SelectFromReferenceBook(1243, params);
    }
}

void TFormFlowcxDoc::RunProcsExecute(int entryKind)
{
    if (ListIsEmpty())
        return;
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    const QList<TObjectID> processes = DistinctProcesses(docs);
    // The entry picked below belongs to one process, so a mixed selection is refused before the
    // book opens.
    if (processes.size() > 1)
        throw Exception(QStringLiteral("Выберите документы с одинаковым процессом"));
    const TObjectID process = docs.front()->FlowProcessInID();
    TSelectParams params =
        BookParams(GetSession(), QStringLiteral("ID"), 1, QVariantList{IDToStr(process), entryKind}, true);
    TObjectID picked;
    if (!Pick(6110, params, picked))
        return;
    // RunOnSelected loads the documents itself, so this first set is dropped to avoid holding two
    // copies of each. The selection has not been cleared yet, and the second load therefore finds
    // the same rows.
    docs.clear();
    try {
        RunOnSelected([&](TpdFlowDoc *doc) {
            // Entry and next process are created afresh for each document and freed after it. All
            // three kinds take the procedure name from ProcExport; only the export uses the next
            // process, while closing and opening run with the document's own process.
            TFWPtr<TpdProcessOut> entry(TPDObject::CreateById<TpdProcessOut>(GetSession(), picked));
            TFWPtr<TpdProcessIn> next(TpdProcessIn::CreateByKod(GetSession(), entry->KodNextProcess()));
            bool abort = false;
            switch (entryKind) {
            case frpExport:
                TFlowExportFactory::Instance()->RunExportProc(entry->ProcExport(), GetSession(), entry->Info(), doc,
                                                              doc->GetID(), next->GetID(), nullptr);
                break;
            case frpClose:
                TFlowCloseFactory::Instance()->RunCloseProc(entry->ProcExport(), doc, abort, doc->FlowProcessInID());
                break;
            case frpOpen:
                TFlowOpenFactory::Instance()->RunOpenProc(entry->ProcExport(), doc, abort, doc->FlowProcessInID());
                break;
            default: break;
            }
        });
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        // Rolled back by the batch's guard; the message goes on as a plain error.
        throw Exception(error.message());
    }
}

void TFormFlowcxDoc::ChangeStatusExecute()
{
    TSelectParams params = BookParams(GetSession(), QStringLiteral("ID"), 0, QVariant(), true);
    TObjectID picked;
    if (!Pick(1034, params, picked))
        return;
    RunOnSelected([&](TpdFlowDoc *doc) {
        // The old name has to be read before the status is set, because the log text names both
        // sides of the change.
        const QString oldName = doc->ProcessStatusName();
        doc->SetProcessStatusID(picked);
        const QString text = QStringLiteral("Изменение статуса администратором с ") + oldName + QStringLiteral(" на ") +
                             doc->ProcessStatusName();
        doc->WriteDocLog(pkEdit, text, qRound(picked.toDouble()), doc->ConditionName());
        doc->Save();
    });
}

// --- TFormFlowcxDoc2 ---

TFormFlowcxDoc2::TFormFlowcxDoc2(QWidget *owner) : TFormFlowcxDoc(owner)
{
    setWindowTitle(QStringLiteral("Документы"));
    TGridView *grid = Grid();
    // These columns were added by the base constructor, so the field names here must match the
    // ones used there.
    for (const QString &field :
         {QStringLiteral("ID"), QStringLiteral("ProcessStatusID"), QStringLiteral("FlowProcessName")}) {
        const int index = grid->FindColumn(field);
        TGridColumn column = grid->Column(index);
        column.Tag = KeptDesignedColumnTag;
        grid->UpdateColumn(index, column);
    }
    // The column has no items yet; FormShow fills them, since the states are read from the
    // database for the form's tree number.
    const int conditionIndex = AddDesignedColumn(QStringLiteral("Состояние"), QStringLiteral("ConditionID"), true);
    TGridColumn condition = grid->Column(conditionIndex);
    condition.Kind = TGridColumnKind::Image;
    condition.Alignment = Qt::AlignRight;
    grid->UpdateColumn(conditionIndex, condition);

    // The record commands go through the operations controller.
    SetActionHandler(TListAction::Insert, [this](QObject *) { RunOperation(pkAdd, false); });
    SetActionHandler(TListAction::Edit, [this](QObject *) { RunOperation(pkEdit, false); });
    SetActionHandler(TListAction::Form, [this](QObject *) { RunOperation(pkView, false); });
    SetActionHandler(TListAction::Copy, [this](QObject *) { RunOperation(pkCopy, false); });
    SetActionHandler(TListAction::Delete, [this](QObject *) { RunOperation(pkDelete, false); });
    Action(QStringLiteral("aForm"))->setEnabled(true);
    // Opening a record goes by its status, as OpenDocument decides, and so may lead to editing as
    // well as viewing.
    OnViewRecord = [this] { OpenSelectedDocuments(); };

    auto rebind = [this](QAction *action, std::function<void()> handler) {
        // Null for receiver and method drops every connection of the triggered signal, including
        // the handler set by the base. Without this, one click would run both the old command and
        // the new one.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
    };
    auto add = [this](QMenu *target, const char *name, const QString &caption, std::function<void()> handler,
                      const QKeySequence &keys = {}) {
        // Unlike the helper of the base constructor, this one makes the form the parent of the
        // action, so target may be null. Such an action is reached by its shortcut or from the
        // toolbar.
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        if (target)
            target->addAction(action);
        m_actions.insert(action->objectName(), action);
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
        return action;
    };

    // The save button becomes the status command; the state command stands beside it.
    QAction *status = Action(QStringLiteral("qrbSave"));
    status->setText(QStringLiteral("Статус"));
    status->setToolTip(QStringLiteral("Изменить статус документа"));
    rebind(status, [this] { StatusExecute(); });
    QAction *conditionButton =
        add(nullptr, "qrbCondition", QStringLiteral("Состояние"), [this] { ConditionExecute(); });
    conditionButton->setToolTip(QStringLiteral("Изменить состояние"));
    ToolButtonsPanel()->addAction(conditionButton);
    QAction *pdf = Action(QStringLiteral("aExportPdf"));
    // The PDF button and the print commands share PrintDocuments; the first two arguments (true, 1
    // against false, 0) tell them apart.
    rebind(pdf, [this] { PrintDocuments(true, 1, false); });
    ToolButtonsPanel()->addAction(pdf);

    // The base's print action prints documents; F9 prints the list itself.
    QAction *print = Action(QStringLiteral("aPrint"));
    rebind(print, [this] { PrintDocuments(false, 0, false); });
    // A key left here could coincide with F9 of the list printing added below. Qt treats a
    // shortcut held by two enabled actions as ambiguous and triggers neither.
    print->setShortcuts({});
    print->setVisible(false);
    QMenu *menu = MainMenu();
    add(
        menu, "btPrintList", QStringLiteral("Печать списка"), [this] { PrintExecute(); }, QKeySequence(Qt::Key_F9));
    if (auto *treeAdmin = menu->findChild<QMenu *>(QStringLiteral("btTreeAdmin")))
        add(treeAdmin, "btChangeProcess", QStringLiteral("Изменить Б/П"), [this] { ChangeProcessExecute(); });
    menu->addSeparator();
    add(
        menu, "btLog", QStringLiteral("Лог"), [this] { LogExecute(); }, QKeySequence(Qt::SHIFT | Qt::Key_L));
    add(menu, "btPrintLog", QStringLiteral("Лог печатных форм"), [this] { PrintLogExecute(); });
    menu->addSeparator();
    QAction *printDocs = add(
        menu, "btPrintDocs", QStringLiteral("Печать"), [this] { PrintDocuments(false, 0, false); },
        QKeySequence(Qt::CTRL | Qt::Key_F9));
    printDocs->setToolTip(QStringLiteral("Печать таблицы"));
    // This action is in no menu and on no toolbar here; Shift+F4 reaches it because the helper
    // adds it to the form.
    add(
        nullptr, "aProcessList", QStringLiteral("Процессы"), [this] { ProcessListExecute(); },
        QKeySequence(Qt::SHIFT | Qt::Key_F4));

    // The filter sits on the viewport because an item view receives its mouse events there and not
    // on the table widget itself.
    grid->Table()->viewport()->installEventFilter(this);
}

TPDObject *TFormFlowcxDoc2::GetCurrentObject()
{
    // SQL rows have no object behind them, so the answer is null and RunOperation passes
    // identifiers instead.
    if (SQLMode || ListIsEmpty())
        return nullptr;
    return CurrentObject();
}

std::unique_ptr<TProcOperationsDoc> TFormFlowcxDoc2::GetOperationsClass()
{
    return std::make_unique<TProcOperationsDoc>(TProcGeneration::Cx);
}

QString TFormFlowcxDoc2::GetWhereCondition()
{
    // Each part added below starts with " and", so it can simply be appended to the condition of
    // the base.
    QString result = TFormFlowcxDoc::GetWhereCondition();
    TFormTreeNode *node = ListNode();
    if (!node)
        return result;
    TFWPtr<TpdTree> tree(TPDObject::CreateById<TpdTree>(GetSession(), node->ID()));
    const bool clone = tree->IsClone() == 1;
    const bool filtered = !node->FilterName().isEmpty();
    const TObjectID condition = node->ConditionID();
    // A plain node narrows by its processes: node 15 without a state adds "tree_id = 15". A node
    // with state 7 adds only "condition_id=7". A clone or a node with a named filter skips the
    // process part and uses the script below, which may come together with the state.
    if (FilterByTreeProcesses() && condition.isNull() && !clone && !filtered)
        result += QStringLiteral(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = ") +
                  IDToStr(node->ID()) + QStringLiteral(")");
    if (!condition.isNull())
        result += QStringLiteral(" and condition_id=") + IDToStr(condition);
    if (clone || filtered) {
        // The node identifiers come from the tree, never from user text.
        const QString file = QStringLiteral("SQL\\FLOW_CONDITION\\FilterByTreeList.sql");
        const QString ids = tree->GetAncestorIds();
        // In packed mode the script is named by its relative path; otherwise the path starts at
        // ReportsFolder.
        result += RunSQLScriptFile(PackedMode ? file : ReportsFolder + QStringLiteral("\\") + file,
                                   QStringLiteral("TreeId"), ids);
    }
    return result;
}

void TFormFlowcxDoc2::RunOperation(int kind, bool noConfirm)
{
    std::unique_ptr<TProcOperationsDoc> op = GetOperationsClass();
    if (noConfirm)
        op->Confirm = false;
    // The operation keeps a pointer to this local list, so RunSelected has to be done with it
    // before this method returns.
    TGridFormOperationsList list(this);
    op->Session = GetSession();
    op->Kind = kind;
    op->TreeNode = ListNode();
    op->ParentKey = GetParentKey();
    op->ContextObject = GetCurrentObject();
    op->AutoCommit = AutoCommit();
    op->List = &list;
    op->MultiSelect = GetMultiSelect();
    op->NoCloseAfterEdit = GetNoCloseAfterEdit();
    op->DialogMode = GetDialogMode();
    op->DefaultProcessInID = GetDefaultProcessInID();
    // The context object is null in this mode, so the operation works by the IDs read from the
    // current row. Adding needs no row; the other kinds stop quietly on an empty list.
    if (SQLMode) {
        op->ByIdentifier = true;
        if (kind != pkAdd) {
            if (ListIsEmpty())
                return;
            TDataSet *rows = GridDataSet();
            op->ProcessInID = IdOf(rows->FieldByName(QStringLiteral("FlowProcessInID"))->AsVariant());
            op->DocumentID = IdOf(rows->FieldByName(QStringLiteral("ID"))->AsVariant());
        }
    }
    op->RunSelected();
}

// The caller owns the returned document and must expect null for an empty list. A fast list raises
// instead, even though LoadRowDocument itself could serve it.
TpdFlowDoc *TFormFlowcxDoc2::GetDocumentOfRow()
{
    if (SQLMode)
        throw Exception(QStringLiteral("Данная операция не поддерживается на быстром списке"));
    if (ListIsEmpty())
        return nullptr;
    return LoadRowDocument(Grid()->CurrentSourceRow());
}

// Takes the first printed state defined for the node's tree number, or for number 0 without a
// node. A default ID means there is none, and PrintDocuments then leaves the document's state as
// it is.
TObjectID TFormFlowcxDoc2::PrintCondition()
{
    TFormTreeNode *node = ListNode();
    TFWPtr<TpdConditionList> states(
        ListBySQLFile<TpdConditionList>(GetSession(), TpdCondition::Class(), QStringLiteral("CreateByType"),
                                        {{QStringLiteral("TreeNum"), node ? node->Num() : 0},
                                         {QStringLiteral("type"), int(TpdCondition::tcPrinted)},
                                         {QStringLiteral("typeobject"), int(TpdCondition::toDocument)}},
                                        true));
    return states->GetCount() > 0 ? states->Item(0)->GetID() : TObjectID();
}

void TFormFlowcxDoc2::PrintDocuments(bool withExtra, int extra, bool singleOnly)
{
    // After this line GetMultiSelect is true only if the form both allows multiple selection and
    // prints the selected rows together; the choice of branch below depends on it.
    SetMultiSelect(PrintSelectedTogether() && GetMultiSelect());
    if (ListIsEmpty())
        return;
    const TObjectID condition = PrintCondition();
    const int current = Grid()->CurrentSourceRow();
    // The scroll handler is off while documents are loaded and printed. The scope guard puts it
    // back on every exit, including a raise from a check or from the printing.
    TDataSet::TDataSetNotify handler = SetAfterScroll(nullptr);
    auto restore = qScopeGuard([&] { SetAfterScroll(handler); });
    TFWPtr<TpdFlowDoc> doc(LoadRowDocument(current));
    // The grid answers the current row when nothing is selected.
    const QList<int> selected = Grid()->SelectedCount() > 0 ? Grid()->SelectedSourceRows() : QList<int>();
    const QVariant docID = QVariant::fromValue(doc->GetID().toInt());
    QString messages;
    // Both branches keep the same order: checks and update procedures of stage 2 come before the
    // printing, the procedures of stage 5 after it. With rows 3, 4 and 7 selected and batch
    // printing allowed, all three IDs go into one call; otherwise only the current row's document
    // is printed.
    if (!GetMultiSelect() || selected.isEmpty() || singleOnly) {
        doc->RunChecks(2, messages);
        doc->RunUpdateDocProcs(2, docID);
        PrintFlowDoc(doc.get(), true, withExtra, QString(), TObjectID(), extra);
        doc->RunUpdateDocProcs(5, docID);
    } else {
        QVariantList ids;
        for (int row : selected)
            ids << RowID(row);
        doc->RunChecks(2, messages);
        doc->RunUpdateDocProcs(2, QVariant(ids));
        PrintFlowDocWithParams(doc.get(), ids, false, withExtra, extra);
        doc->RunUpdateDocProcs(5, GetSelectedIDs(QStringLiteral("ID")));
    }
    // Reached only if nothing above raised, so a failed print does not mark the document as
    // printed.
    if (!condition.isNull()) {
        doc->SetConditionID(condition);
        doc->Save();
    }
}

void TFormFlowcxDoc2::StatusExecute()
{
    if (ListIsEmpty())
        return;
    TDataSet *rows = GridDataSet();
    const TField *field = rows->FieldByName(QStringLiteral("ProcessStatusID"));
    int inWork = 0;
    int closed = 0;
    // Statuses are counted from the grid rows without loading documents. Statuses 1 and 5 give
    // inWork 2 and closed 0, so work is finished; 2 and 4 resume it; 1 and 2 together raise, since
    // one button cannot do both.
    for (int row : SelectedRows())
        ++(InWork(StatusOf(rows->ValueAt(row, field))) ? inWork : closed);
    if (inWork > 0 && closed > 0)
        throw Exception(QStringLiteral("Разные статусы"));
    if (inWork > 0)
        FinishWorkExecute();
    else
        ResumeWorkExecute();
}

void TFormFlowcxDoc2::ConditionExecute()
{
    if (ListIsEmpty())
        return;
    TFormTreeNode *node = ListNode();
    TSelectParams params = BookParams(
        GetSession(), QStringLiteral("ID"), 1,
        QVariantList{node ? node->Num() : 0, QVariant::fromValue(quint8(0)), QVariant::fromValue(quint8(0))}, true);
    TObjectID picked;
    if (!Pick(1030, params, picked))
        return;
    RunOnSelected([&](TpdFlowDoc *doc) {
        // A document without a state has no condition to ask, hence the null check first. A
        // blocked state gives a hint and skips this document only; the others in the batch still
        // change and are committed.
        if (!doc->ConditionID().isNull() && doc->Condition()->IsBlocked() == 1) {
            ShowTrayHint(StateChangeTitle, StateChangeRefused, ErrorIcon);
            return;
        }
        doc->SetConditionID(picked);
        doc->SetModified(true);
        doc->Save();
    });
}

void TFormFlowcxDoc2::ChangeProcessExecute()
{
    if (ListIsEmpty())
        return;
    TFWPtr<TpdFlowDoc> current(LoadRowDocument(Grid()->CurrentSourceRow()));
    // The class of the current document's process narrows the book to list 19. Without a process
    // or a class name the book opens as list 0 with no filter.
    const QString pdsClass = current->FlowProcessInID().isNull() ? QString() : current->FlowProcessIn()->PDSClass();
    current.reset();
    TSelectParams params = pdsClass.isEmpty()
                               ? BookParams(GetSession(), QStringLiteral("ID"), 0, QVariant(), true, true)
                               : BookParams(GetSession(), QStringLiteral("ID"), 19, pdsClass, true, true);
    TObjectID picked;
    if (!Pick(6032, params, picked))
        return;
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    Grid()->ClearSelection();
    // The transaction is opened here only when the form commits by itself; otherwise the documents
    // are saved and no commit is made here. RunOnSelected would commit in both cases, so it is not
    // used.
    std::optional<TTransactionGuard> transaction;
    if (AutoCommit())
        transaction.emplace(GetSession());
    for (const TFWPtr<TpdFlowDoc> &doc : docs) {
        doc->SetModified(true);
        doc->SetFlowProcessInID(picked);
        doc->Save();
    }
    if (transaction)
        transaction->Commit();
    RefreshExecute(false);
}

void TFormFlowcxDoc2::LogExecute()
{
    if (ListIsEmpty() || !IsAdministrator())
        return;
    TFWPtr<TpdFlowDoc> doc(LoadRowDocument(Grid()->CurrentSourceRow()));
    // The change log matches the pair (document, table): without the table
    // name it would show nothing, whichever way the list was loaded.
    const QString tableName = doc->GetDMObject()->TableName().toUpper();
    // The null check comes first, because a document without a process has no IsLoged flag to
    // read. Both cases end in the same message.
    if (doc->FlowProcessInID().isNull() || doc->FlowProcessIn()->IsLoged() == 0)
        throw Exception(QStringLiteral("По данной б/о лог не ведется"));
    TSelectParams params = BookParams(GetSession(), QStringLiteral("ID;TableName"), 1,
                                      QVariantList{RowID(Grid()->CurrentSourceRow()), tableName}, true, true);
    SelectFromReferenceBook(1022, params);
}

void TFormFlowcxDoc2::PrintLogExecute()
{
    if (ListIsEmpty())
        return;
    // The row ID alone is the filter, so no document is loaded and the command works the same in
    // either list mode.
    TSelectParams params =
        BookParams(GetSession(), QStringLiteral("ID"), 1, RowID(Grid()->CurrentSourceRow()), false, true);
    SelectFromReferenceBook(1025, params);
}

void TFormFlowcxDoc2::ProcessListExecute()
{
    TFormTreeNode *node = ListNode();
    TSelectParams params = BookParams(
        GetSession(), QString(), 16,
        QVariantList{node ? QVariant(IDToStr(node->ID())) : QVariant(), node ? node->Name() : QString()}, true);
    SelectFromReferenceBook(6032, params);
}

void TFormFlowcxDoc2::OpenSelectedDocuments()
{
    if (ListIsEmpty())
        return;
    // The IDs are collected before anything opens, because editing a document may change the grid
    // and make row numbers stale. Each record is then located again by its ID, and one that can no
    // longer be found is skipped.
    QList<QVariant> ids;
    for (int row : SelectedRows())
        ids << RowID(row);
    Grid()->ClearSelection();
    for (const QVariant &id : ids) {
        if (!LocateID(id))
            continue;
        TFWPtr<TpdFlowDoc> doc(LoadRowDocument(Grid()->CurrentSourceRow()));
        OpenDocument(doc.get());
    }
}

void TFormFlowcxDoc2::OpenDocument(TpdFlowDoc *doc)
{
    const int status = StatusClass(doc);
    // The Edit and Form actions are run on the form and get no document, so the row must already
    // be current, which OpenSelectedDocuments ensures with LocateID. Statuses other than 1 and 5
    // open for viewing only.
    if (status == 1) {
        RunAction(TListAction::Edit, this);
    } else if (status == 5) {
        // An imported document is locked before its status moves to in work. If the lock is
        // refused, nothing is changed and nothing opens.
        if (!CheckLockResult(doc->Lock()))
            return;
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->Save();
        RunAction(TListAction::Edit, this);
    } else {
        RunAction(TListAction::Form, this);
    }
}

void TFormFlowcxDoc2::FormShow()
{
    if (!IsAdministrator()) {
        QAction *log = Action(QStringLiteral("btLog"));
        log->setVisible(false);
        // Hiding is backed by dropping the handler, so Shift+L does nothing for other users
        // either; LogExecute checks the role once more.
        QObject::disconnect(log, &QAction::triggered, nullptr, nullptr);
        Action(QStringLiteral("btPrintLog"))->setVisible(false);
    }
    TFormFlowcxDoc::FormShow();
    Action(QStringLiteral("aExportPdf"))->setVisible(true);
    TGridView *grid = Grid();
    const int index = grid->FindColumn(QStringLiteral("ConditionID"));
    if (index < 0)
        return;
    TGridColumn column = grid->Column(index);
    // The items are rebuilt at every show, and without the clearing a second show would list each
    // state twice.
    column.Items.clear();
    TFWPtr<TPDList> states(
        TPDList::CreateByFilter(GetSession(), QStringLiteral("tree_num = ") + QString::number(FormClass().GetTreeID()),
                                &TpdCondition::Class()));
    for (int i = 0; i < states->GetCount(); ++i) {
        auto *state = static_cast<TpdCondition *>(states->GetItem(i));
        // The integer ID is the key by which a ConditionID value finds its caption and icon.
        column.Items << TGridLookupItem{QVariant::fromValue(state->GetID().toInt()), state->Name(), state->IconIndex()};
    }
    grid->UpdateColumn(index, column);
}

bool TFormFlowcxDoc2::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // The flag outlives the double click itself and is cleared only when the pointer leaves the
    // grid.
    case QEvent::MouseButtonDblClick: m_afterDoubleClick = true; break;
    case QEvent::Leave: m_afterDoubleClick = false; break;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The press point serves twice: as the start for the drag distance and as the proof that
        // the drag began on a row.
        if (mouse->button() == Qt::LeftButton)
            m_pressPos = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton) || !DragAllowed() || ListIsEmpty())
            break;
        // With a start distance of 10, a press at (100, 50) and a move to (104, 53) gives 4 + 3 =
        // 7 and no drag yet; (108, 54) gives 12 and passes.
        if ((mouse->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            break;
        // A press on the empty area beside or below the rows does not start a drag.
        if (!Grid()->Table()->indexAt(m_pressPos).isValid())
            break;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        // The drop target receives the ID of the current row as plain text, whatever number of
        // rows is selected.
        data->setText(CurrentID().toString());
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        // The move is consumed, so the table does not also treat it as stretching the selection.
        // Events that start no drag go on to the base filter.
        return true;
    }
    default: break;
    }
    return TFormFlowcxDoc::eventFilter(watched, event);
}
