/*
 * Carries out one user command on a flow document: load, rights and lock, card, close or delete,
 * log, list refresh. Run prepares the list and hands over to RunEach, which calls Execute once or
 * per selected row. Execute opens the transaction, picks the step by Kind, then commits or rolls
 * back and refreshes. Kind, Failed, the held document and the cached process are shared state;
 * steps may change Kind midway, so the order of logging, refreshing and closing matters. The grid
 * adapter answers for the list, and a report hook runs the controller without one.
 */
#include "process/proc_operations.h"

#include "dataset/pd_list_dataset.h"
#include "process/flow_choose_process.h"
#include "document/flow_pd_doc.h"
#include "document/flow_pd_export.h"
#include "procedures/flow_procedures.h"
#include "report/flow_report_grid_page.h"
#include "model/flow_ui.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "form_services.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "list/form_base_db_grid.h"
#include "list/list_bookmarks.h"
#include "fw_services.h"
#include "list/list_services.h"
#include "proc_operations_params.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_file_list.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

// The controller's own message-box questions, and the standard confirmations.
const QString QuestionCaption = QStringLiteral("Вопрос");
const QString ConfirmCaption = QStringLiteral("Подтверждение");
const QString ClosedText = QStringLiteral("Документ закрыт. Редактирование или удаление невозможно.");
constexpr int OperationErrorIcon = 3;

// Only an explicit Yes counts; whatever else the box returns is taken as a refusal.
bool AskYesNo(const QString &text, int defaultButton = 0)
{
    return FormAsk(QuestionCaption, text, TMsgKind::Confirmation, mbYes | mbNo, defaultButton) == mrYes;
}

// The identifiers of the node and of every node above it, nearest first.
QString AncestorIds(TFormTreeNode *node)
{
    // The climb stops at the first node without an ID. A node 7 under 3 under 1 gives "7,3,1"; a
    // null node gives empty text.
    QStringList ids;
    for (TFormTreeNode *n = node; n && !n->ID().isNull(); n = n->Parent())
        ids << IDToStr(n->ID());
    return ids.join(QLatin1Char(','));
}

// The node's first record state of a kind for documents, or null (owned by the caller).
TpdConditionList *StatesOfKind(TDMSession *session, TFormTreeNode *node, int type)
{
    // A null node is looked up as TreeNum 0. Callers hold the list in a TFWPtr and test GetCount
    // before reading Item(0).
    return ListBySQLFile<TpdConditionList>(session, TpdCondition::Class(), QStringLiteral("CreateByType"),
                                           {{QStringLiteral("TreeNum"), node ? node->Num() : 0},
                                            {QStringLiteral("type"), type},
                                            {QStringLiteral("typeobject"), int(TpdCondition::toDocument)}},
                                           true);
}

} // namespace

// --- the list adapter of grid list forms ---

bool TGridFormOperationsList::SQLMode() const
{
    return m_form->ListController().SQLMode;
}

TPDListDataset *TGridFormOperationsList::ListDataset() const
{
    // At most one of ListDataset and SqlDataset is non-null, depending on SQLMode; the controller
    // tells the two modes apart by which one it gets.
    return m_form->ListController().SQLMode ? nullptr : m_form->ListController().Dataset();
}

TDataSet *TGridFormOperationsList::SqlDataset() const
{
    return m_form->ListController().SQLMode ? m_form->ListController().GridDataSet() : nullptr;
}

QStringList TGridFormOperationsList::SelectedIDs() const
{
    QStringList ids;
    if (!m_form->Grid() || m_form->Grid()->SelectedCount() == 0)
        return ids;
    // Grid rows are given as source positions, so RowID is asked by dataset row and not by the
    // place on screen.
    for (int row : m_form->Grid()->SelectedSourceRows())
        ids << m_form->ListController().RowID(row).toString();
    return ids;
}

QList<int> TGridFormOperationsList::SelectedRows() const
{
    return m_form->Grid() ? m_form->Grid()->SelectedSourceRows() : QList<int>();
}

void TGridFormOperationsList::SelectRows(const QList<int> &rows)
{
    if (TGridView *grid = m_form->Grid()) {
        for (int row : rows)
            grid->SetCurrentSourceRow(row);
    }
}

void TGridFormOperationsList::ClearSelection()
{
    if (m_form->Grid())
        m_form->Grid()->ClearSelection();
}

bool TGridFormOperationsList::IsFiltered() const
{
    return m_form->Grid() && m_form->Grid()->Model()->FilterActive();
}

void TGridFormOperationsList::Refresh()
{
    m_form->RunAction(TFormBaseCxGrid::TListAction::Refresh, m_form);
}

void TGridFormOperationsList::BeforeLoadList()
{
    m_form->ListController().Behaviour().BeforeLoadList();
}

TDataSet::TDataSetNotify TGridFormOperationsList::SetAfterScroll(TDataSet::TDataSetNotify handler)
{
    return m_form->SetAfterScroll(std::move(handler));
}

// --- refresh list ---

void TRefreshList::AddItem(const TRefreshItem &item)
{
    // The Deleted mark sticks: adding ID 5 plain, then deleted, then plain again leaves one item
    // for 5, still marked deleted.
    for (TRefreshItem &present : m_items) {
        if (present.ID == item.ID) {
            if (item.Deleted)
                present.Deleted = true;
            return;
        }
    }
    m_items.push_back(item);
}

void SortIdsDescending(QStringList &ids)
{
    // Comparing as numbers puts "10" before "9", which a text comparison would reverse. Text that
    // is not a number reads as 0, and equal values keep their order.
    std::stable_sort(ids.begin(), ids.end(),
                     [](const QString &a, const QString &b) { return a.toDouble() > b.toDouble(); });
}

int StatusClass(TpdFlowDoc *doc)
{
    // A fractional status ID belongs to the nearest whole class: 2.3 gives 2 and 2.6 gives 3. The
    // status tests in this controller compare these whole numbers.
    return qRound(doc->ProcessStatusID().toDouble());
}

QString FiscalRefusal(bool countersDiffer, const QString &secondLine)
{
    // Differing counters take precedence: the blocked text appears only when countersDiffer is
    // false, even if both conditions hold.
    return (countersDiffer ? QStringLiteral("Значения счетчиков ФР и СКС не совпадают!")
                           : QStringLiteral("Работа СКС блокирована!")) +
           QLatin1Char('\n') + secondLine;
}

// --- TProcOperationsBase ---

TProcOperationsBase::TProcOperationsBase(const TListGeneration &generation) : m_generation(generation) {}

TProcOperationsBase::~TProcOperationsBase()
{
    // The derived part is gone already: only the base's own document here.
    m_document.reset();
}

TFormBaseCxGrid *TProcOperationsBase::ListForm() const
{
    return List ? List->ListForm() : nullptr;
}

TPDListDataset *TProcOperationsBase::ListDataset() const
{
    return List ? List->ListDataset() : nullptr;
}

TDataSet *TProcOperationsBase::SqlDataset() const
{
    return List ? List->SqlDataset() : nullptr;
}

TPDObject *TProcOperationsBase::CurrentObject() const
{
    // Null in SQL mode, without a list, or while the dataset is closed, so callers must be ready
    // to work from DocumentID or the held document instead.
    TPDListDataset *dataset = ListDataset();
    return dataset && dataset->Active() ? dataset->GetCurrentObject() : nullptr;
}

void TProcOperationsBase::TakeDocument(TpdFlowDoc *doc)
{
    m_document.reset(doc);
}

bool TProcOperationsBase::LocateID(TDataSet *dataset, TObjectID id)
{
    // A null, closed or empty dataset simply answers false, which lets callers pass ListDataset()
    // or SqlDataset() without testing them first.
    if (!dataset || !dataset->Active() || dataset->IsEmpty())
        return false;
    return dataset->Locate(QStringLiteral("ID"), QVariant::fromValue(id.toInt()));
}

bool TProcOperationsBase::Run()
{
    // Caches go before anything is loaded, so that the command does not decide on objects the
    // session read earlier.
    if (Session)
        Session->ClearCaches();
    if (List)
        List->SuspendLocate(true);
    // The guard covers refusals and exceptions too; otherwise the grid would stay cut off from the
    // dataset's current record.
    auto end = qScopeGuard([this] {
        if (!List)
            return;
        // A cx journal always loses its selection here; the older one keeps it when KeepsSelection
        // says so. Locating is resumed only after that.
        if (IsCx() || !List->KeepsSelection())
            List->ClearSelection();
        List->SuspendLocate(false);
    });

    // In object mode kinds 1 to 5 need a current row. Add, delete and pattern pass this test, and
    // SQL mode skips it because ListDataset() is null there.
    if (Kind >= pkEdit && Kind <= pkReopen && ListDataset() && !CurrentObject())
        return false;
    // Derived controllers may change the fields here, before RunEach reads MultiSelect, Kind and
    // the selection.
    AdjustOperation();
    return RunEach();
}

bool TProcOperationsBase::RunEach()
{
    const QStringList selected = List ? List->SelectedIDs() : QStringList();
    bool result = false;
    // Several rows are handled only for kinds above pkCopy (close, reopen, delete, pattern). Edit,
    // view and copy act on the current row even when more are selected.
    if (MultiSelect && !selected.isEmpty() && Kind > pkCopy && List) {
        QStringList ids = selected;
        // The selection is read once before the loop, as IDs, because rows move when documents are
        // deleted or the list is reopened.
        SortIdsDescending(ids);
        for (const QString &text : ids) {
            // The process loaded for the first document serves the whole run.
            m_document.reset();
            const TObjectID id = StrToID(text);
            // Each document must be made the current row first, since GetDocument takes its source
            // from there in object mode. An ID no longer in the list is skipped without failing
            // the run.
            if (TPDListDataset *dataset = ListDataset()) {
                if (!LocateID(dataset, id))
                    continue;
            } else if (TDataSet *rows = SqlDataset()) {
                if (!LocateID(rows, id))
                    continue;
                // SQL mode has no row object, so the identifiers are copied from the query row
                // into ProcessInID and DocumentID. A null process becomes a null ID directly only
                // in a cx journal.
                TField *process = rows->FieldByName(QStringLiteral("FlowProcessInID"));
                ProcessInID = process->IsNull() && IsCx() ? TObjectID() : StrToID(process->AsVariant().toString());
                DocumentID = TObjectID::fromInt(rows->FieldByName(QStringLiteral("ID"))->AsLargeInt());
            }
            result = Execute();
            // The first refusal ends the run: the remaining documents are not tried and the list
            // is not reopened below.
            if (!result)
                return false;
            // One agreement covers the rest: after the first success the delete, close and reopen
            // questions are not asked again.
            Confirm = false;
        }
    } else {
        result = Execute();
    }

    if (TPDListDataset *dataset = ListDataset(); dataset && CurrentObject()) {
        // The ID is taken before Close, because the current object cannot be relied on once the
        // dataset has been reopened.
        const TObjectID id = CurrentObject()->GetID();
        dataset->Close();
        dataset->Open();
        LocateID(dataset, id);
        if (IsCx())
            LocateID(SqlDataset(), DocumentID);
    }
    return result;
}

void TProcOperationsBase::BeginTransaction()
{
    // With AutoCommit the controller owns the transaction through the guard. Otherwise it only
    // makes sure the session has one, and the commit is left to the caller.
    if (AutoCommit)
        m_transaction.emplace(Session);
    else
        Session->EnsureTransaction();
}

void TProcOperationsBase::FinishTransaction()
{
    // Without AutoCommit nothing is committed or rolled back here, not even after a failure.
    if (!AutoCommit)
        return;
    if (!m_transaction)
        m_transaction.emplace(Session);
    if (!Failed)
        m_transaction->Commit();
    // A guard not committed rolls the work back as it goes.
    m_transaction.reset();
}

bool TProcOperationsBase::Execute()
{
    // A refused operation leaves nothing open for a later unrelated commit:
    // in auto-commit mode what was not committed is rolled back on the way out.
    auto end = qScopeGuard([this] { m_transaction.reset(); });
    bool result = true;
    // Failed must be set before FinishTransaction, which commits unless it sees the flag. The
    // refresh comes last so that the list shows the state after the rollback.
    auto fail = [this] {
        Failed = true;
        FinishTransaction();
        RefreshAfterExecute(Document());
    };
    try {
        BeginTransaction();
        // The document is first loaded in this check, so for an add the choice of process already
        // happens here. Viewing takes no lock and needs no edit right.
        if (Kind != pkView && !CheckEditRights())
            return false;
        switch (Kind) {
        case pkClose: result = CloseDocument(GetDocument()); break;
        case pkReopen: result = ReopenDocument(GetDocument()); break;
        case pkDelete: result = DeleteDocument(GetDocument()); break;
        case pkPattern: CreateFromPattern(); break;
        case pkAdd:
        case pkEdit:
        case pkView:
        case pkCopy: EditDocument(GetDocument()); break;
        default: break;
        }
        // This still runs inside the try and before the commit, so a check that raises undoes the
        // operation.
        if (Kind != pkDelete && Kind != pkPattern && Document())
            Document()->RunCheckAllSql();
    } catch (const TFlowCancelException &) {
        // Cancelling, for example in the choice of process, ends the command without a message,
        // while the other exceptions travel on to the caller.
        fail();
        return false;
    } catch (const EAbort &) {
        fail();
        throw;
    } catch (const Exception &error) {
        // The text is copied before the cleanup, and a plain Exception is thrown with it, so
        // callers cannot tell the original exception type.
        const QString message = error.message();
        fail();
        throw Exception(message);
    }
    if (!result)
        return false;
    // A cancelled card arrives here too: EditDocument reports it through Failed, not through
    // result. The work is then rolled back, yet Execute still returns true.
    FinishTransaction();
    RefreshAfterExecute(Document());
    // Kind is read as the steps left it: an add that went on to close is pkClose by now, and an
    // edit turned into viewing is pkView.
    const bool changed = Kind == pkAdd || Kind == pkEdit || Kind == pkCopy || Kind == pkClose || Kind == pkReopen;
    if (changed && !Failed && ListForm())
        RefreshGrid(ListForm());
    return true;
}

void TProcOperationsBase::CheckInsertRights(TpdFlowDoc *doc)
{
    Q_UNUSED(doc);
    // A missing rights object means no restriction; the same holds in CheckEditRights.
    if (IEditRights *rights = EditRights(); rights && !rights->HasAddRight(TreeNode))
        throw Exception(QStringLiteral("Нет прав на добавление записи"));
}

bool TProcOperationsBase::CheckEditRights()
{
    TpdFlowDoc *doc = GetDocument();
    if (IEditRights *rights = EditRights(); rights && !rights->HasEditRight(TreeNode, doc->GetOwner()))
        throw Exception(QStringLiteral("Нет прав на редактирование данной записи"));
    // The lock is requested only after the rights check has passed, and its result is judged by
    // the checker of the journal's generation.
    const int lock = doc->Lock();
    return IsCx() ? CheckLockResult(lock) : CheckListLockResult(lock);
}

TParamsFlowEdit *TProcOperationsBase::CreateParamsEdit()
{
    // A derived controller can supply a richer parameter class through NewParamsEdit. The object
    // belongs to the caller; EditDocument puts it in a unique_ptr.
    TParamsFlowEdit *params = NewParamsEdit();
    params->EditObject = Document();
    // CheckEditable may have changed Kind to pkView before this, and the card learns of it only
    // through this value.
    params->EditMode = Kind;
    params->ParamValue = ParentKey;
    params->ContextObject = ContextObject;
    params->Session = Session;
    params->RefreshAll = RefreshAll;
    params->TreeNode = TreeNode;
    if (IsCx())
        params->ListForm = ListForm();
    // As the rule stands: an accountant who does not administer the node
    // sees a document out of work restricted to the tagged controls.
    params->Restricted =
        !(TreeNode && ListServices().IsTreeNodeAdmin(TreeNode)) && StatusClass(Document()) != 1 && IsAccountant();
    return params;
}

TpdFlowDoc *TProcOperationsBase::GetDocument()
{
    // The document is created once and then shared by the rights check, the operation and the
    // refresh, so all of them work on the same object.
    if (m_document)
        return m_document.get();
    TpdProcessIn *process = GetProcessIn(nullptr);
    TpdFlowDoc *doc = nullptr;
    const TPDClass *ownClass = nullptr;
    if (ByIdentifier) {
        if (Kind == pkEdit || Kind == pkView) {
            if (IsCx() && !process->HasID())
                throw Exception(QStringLiteral("Бизнесс-процесс неопределен!"));
            // With only an identifier there is no row object to tell the class, so the process
            // names it.
            const TPDClass *docClass = FindPDClass(process->PDSClass());
            if (!docClass)
                throw Exception(QStringLiteral("Класс ") + process->PDSClass() + QStringLiteral(" не найден"));
            doc = static_cast<TpdFlowDoc *>(docClass->Create(Session));
            // Ownership is taken before Load, so that a raising load does not leak the document.
            m_document.reset(doc);
            doc->Load(GetSourceDocumentID());
            return doc;
        }
    } else if (Kind == pkDelete && !process->HasID() && CurrentObject()) {
        // A row without a process can still be deleted: its own object supplies the class that the
        // process cannot name.
        ownClass = &CurrentObject()->GetClass();
    }
    if (ownClass) {
        doc = static_cast<TpdFlowDoc *>(ownClass->Create(Session));
        m_document.reset(doc);
        doc->Load(GetSourceDocumentID());
        return doc;
    }
    CreateFlowDoc(doc, process, false, GetSourceDocumentID());
    m_document.reset(doc);
    if (Kind == pkCopy) {
        // GetSourceDocumentID gives a null ID for a copy, so that the call above makes a new
        // document; the original has to be found separately here.
        const TObjectID sourceID =
            ByIdentifier ? DocumentID : (CurrentObject() ? CurrentObject()->GetID() : TObjectID());
        TpdFlowDoc *source = nullptr;
        CreateFlowDoc(source, process, false, sourceID);
        TFWPtr<TpdFlowDoc> sourceOwner(source);
        doc->CopyFrom(source);
        // This has to follow CopyFrom, so that the chosen process stands whatever the source
        // brought along.
        if (IsCx())
            doc->SetFlowProcessInID(process->GetID());
        doc->Save();
    }
    return doc;
}

bool TProcOperationsBase::AcceptDialogResult(TParamsFlowEdit *params, TFormBaseCxGrid *form)
{
    // Base version accepts everything. An override returning false stops EditDocument after the
    // log record and before the closing step.
    Q_UNUSED(params);
    Q_UNUSED(form);
    return true;
}

void TProcOperationsBase::RefreshGrid(TFormBaseCxGrid *form)
{
    Q_UNUSED(form);
}

void TProcOperationsBase::PrepareParamsEdit(TParamsFlowEdit *params, TFormBaseCxGrid *form, int kind)
{
    Q_UNUSED(params);
    Q_UNUSED(form);
    Q_UNUSED(kind);
}

void TProcOperationsBase::FreeDocument()
{
    m_document.reset();
}

bool TProcOperationsBase::ConfirmDelete(TpdFlowDoc *doc)
{
    // Class 2 and above raises before any question is asked, so nobody confirms a deletion that
    // cannot happen.
    if (StatusClass(doc) >= 2)
        throw Exception(ClosedText);
    if (Confirm && !AskYesNo(QStringLiteral("Удалить запись?"), mbNo))
        return false;
    // Despite the name, a value of 1 means that this state forbids deletion.
    if (!doc->ConditionID().isNull() && doc->Condition()->IsCanDel() == 1) {
        ShowTrayHint(QStringLiteral("Удаление"),
                     IsCx() ? QStringLiteral("Удаление док-тов со статусом ") + doc->ConditionName() +
                                  QStringLiteral(" запрещено")
                            : QStringLiteral("Удаление запрещено"),
                     OperationErrorIcon);
        return false;
    }
    return true;
}

bool TProcOperationsBase::DeleteDocument(TpdFlowDoc *doc)
{
    if (!ConfirmDelete(doc))
        return false;
    TpdProcessIn *process = GetProcessIn(doc);
    // A process with delete marking keeps the record and moves it to the first state of the
    // deleted kind; if no such state exists the deletion raises. Otherwise the record itself is
    // removed.
    if (process->HasID() && process->IsMarkDelete() != 0) {
        TFWPtr<TpdConditionList> states(StatesOfKind(Session, TreeNode, TpdCondition::tcDeleted));
        if (states->GetCount() == 0)
            throw Exception(QStringLiteral("Не найдено состояние с типом \"Удаление\""));
        doc->SetConditionID(states->Item(0)->GetID());
        doc->Save();
    } else {
        doc->Delete();
    }
    TPDListDataset *dataset = ListDataset();
    // Locating makes the document current in the list, and the answer is kept because the row may
    // be freed only if it was really found.
    const bool located = dataset && dataset->PDList() && dataset->PDList()->LocateByID(false, doc->GetID());
    AfterDelete(doc);
    // Only the deleted document's own row leaves the list: a row the list
    // does not hold leaves the current one where it is.
    if (located && dataset->PDList()->GetCurrent())
        dataset->PDList()->GetCurrent()->Free();
    return true;
}

void TProcOperationsBase::EditDocument(TpdFlowDoc *doc)
{
    const bool adds = Kind == pkAdd || Kind == pkCopy;
    if (adds)
        CheckInsertRights(doc);
    // True does not always mean editing: CheckEditable may have switched Kind to pkView, and the
    // card then opens for viewing.
    if (Kind == pkEdit && !CheckEditable(doc)) {
        Failed = true;
        return;
    }
    if (adds) {
        TFWPtr<TpdConditionList> states(
            StatesOfKind(Session, TreeNode, Kind == pkAdd ? TpdCondition::tcInserted : TpdCondition::tcCopied));
        // Without a state of this kind the document goes to the card as GetDocument left it: a
        // copy is already saved there, an added one is not saved here.
        if (states->GetCount() > 0) {
            doc->SetConditionID(states->Item(0)->GetID());
            doc->Save();
        }
    }

    std::unique_ptr<TParamsFlowEdit> params(CreateParamsEdit());
    const QString formName = GetDialogFormName();
    if (formName.isEmpty())
        throw Exception(QStringLiteral("Не подвязана диалоговая форма."));
    const TFormClass *dialogClass = FindDocDialogForm(formName);
    params->DialogMode = DialogMode;
    if (ListForm())
        PrepareParamsEdit(params.get(), ListForm(), Kind);
    const int result = ExecuteEditDialog(*dialogClass, params.get());
    // The card may have made further documents; carrying the flag back makes RefreshAfterExecute
    // reload the whole list.
    RefreshAll = params->RefreshAll;
    // The card may have stored changes, so the document is read again before it is logged, checked
    // or closed.
    doc->Load(doc->GetID());

    if (result != erSaved) {
        // A card that saved the document itself (result 9) committed its
        // number: only a document never saved gives its number back.
        if (adds && result == erCancelled)
            doc->ReleaseNumber();
        Failed = true;
        return;
    }
    // Logged while Kind still names the edit or add; a close that follows writes a record of its
    // own.
    WriteDocLog(doc);
    if (ListForm() && !AcceptDialogResult(params.get(), ListForm()))
        return;
    if (NoCloseAfterEdit || Kind == pkView)
        return;
    // The new row must be added now, while Kind is still pkAdd or pkCopy. After the switch to
    // pkClose the refresh would only reload the current row.
    if (adds)
        RefreshAfterExecute(doc);
    // The card's work is committed before the close runs as a second step.
    FinishTransaction();
    BeginTransaction();
    // From here the log and the final refresh treat the command as a close. The answer of
    // CloseDocument is dropped, so declining to close leaves the saved edit in place.
    Kind = pkClose;
    CloseDocument(doc);
}

// --- TProcOperationsDoc ---

TProcOperationsDoc::TProcOperationsDoc(const TListGeneration &generation) : TProcOperationsBase(generation) {}

TProcOperationsDoc::~TProcOperationsDoc()
{
    // Called here because a virtual call from the base destructor would no longer reach this
    // class's version.
    FreeDocument();
}

void TProcOperationsDoc::SetDocument(TpdFlowDoc *doc)
{
    TakeDocument(doc);
}

TpdProcessIn *TProcOperationsDoc::GetProcessIn(TpdFlowDoc *doc)
{
    // The first call settles the process and later calls ignore doc, so in a run over several rows
    // the process of the first document applies to all.
    if (m_processIn)
        return m_processIn.get();
    TObjectID id;
    // An add always chooses. A copy chooses too, unless CopyKeepsProcess is set in an older
    // journal, where it falls through to the process of the current row.
    const bool chooses = Kind == pkAdd || (Kind == pkCopy && !(CopyKeepsProcess && !IsCx()));
    if (chooses) {
        if (Kind == pkCopy && !DefaultProcessInID.isNull()) {
            id = DefaultProcessInID;
        } else {
            // Offers processes of this node or its ancestors, leaving out those with is_auto 1; a
            // null counts as 0. For nodes 7 and 3 the text is " tree_id in ( 7,3 ) and
            // coalesce(is_auto, 0)<>1".
            const QString condition = QStringLiteral(" tree_id in ( ") + AncestorIds(TreeNode) + QStringLiteral(" )") +
                                      QStringLiteral(" and coalesce(is_auto, 0)<>1");
            if (!ChooseProcessIn(id, QString(), 0, Session, TreeNode, condition))
                throw TFlowCancelException();
        }
    } else if (!ByIdentifier && CurrentObject()) {
        // A row object that is not a flow document leaves the ID null.
        if (auto *current = dynamic_cast<TpdFlowDoc *>(CurrentObject()))
            id = current->FlowProcessInID();
    } else if (ByIdentifier) {
        id = ProcessInID;
    } else {
        // Reached without a current row or identifier, as when a caller handed over its document
        // through SetDocument.
        TpdFlowDoc *given = doc ? doc : Document();
        if (given)
            id = given->FlowProcessInID();
    }
    m_processIn.reset(TPDObject::CreateById<TpdProcessIn>(Session, id));
    return m_processIn.get();
}

void TProcOperationsDoc::CheckInsertRights(TpdFlowDoc *doc)
{
    if (FiscalModeOn && (FiscalCountersDiffer || SksWorkBlocked))
        throw Exception(FiscalRefusal(FiscalCountersDiffer, QStringLiteral("Добавление невозможно")));
    TProcOperationsBase::CheckInsertRights(doc);
}

TParamsFlowEdit *TProcOperationsDoc::CreateParamsEdit()
{
    TParamsFlowEdit *params = TProcOperationsBase::CreateParamsEdit();
    params->CaptionSuffix = GetProcessIn(Document())->Name();
    return params;
}

void TProcOperationsDoc::RestorePosition(TpdFlowDoc *doc)
{
    TPDListDataset *dataset = ListDataset();
    if (!dataset)
        return;
    QList<int> reselect;
    // Reopening loses the selection, so after a delete in a filtered grid the remaining rows are
    // worked out again. The first selected row is taken as gone and rows below it move up: 4, 6, 9
    // gives 5, 8.
    if (List && List->IsFiltered() && MultiSelect && Kind == pkDelete) {
        const QList<int> rows = List->SelectedRows();
        if (rows.size() > 1) {
            for (int i = 1; i < rows.size(); ++i)
                reselect << (rows.at(i) > rows.first() ? rows.at(i) - 1 : rows.at(i));
        }
    }
    dataset->Close();
    dataset->Open();
    if (doc)
        LocateID(dataset, doc->GetID());
    if (!reselect.isEmpty())
        List->SelectRows(reselect);
}

TObjectID TProcOperationsDoc::GetSourceDocumentID()
{
    // The null ID makes GetDocument create a new document instead of loading one.
    if (Kind == pkAdd || Kind == pkCopy)
        return TObjectID();
    if (ByIdentifier)
        return DocumentID;
    return CurrentObject() ? CurrentObject()->GetID() : TObjectID();
}

QString TProcOperationsDoc::GetDialogFormName()
{
    return GetProcessIn(Document())->Form();
}

void TProcOperationsDoc::RefreshGrid(TFormBaseCxGrid *form)
{
    TProcOperationsBase::RefreshGrid(form);
    if (Bookmark)
        Bookmark->ObjectChanged();
}

bool TProcOperationsDoc::CloseDocument(TpdFlowDoc *doc)
{
    TpdProcessIn *process = GetProcessIn(doc);
    // Checks stop the close only by raising.
    QString messages;
    doc->RunChecks(0, messages);
    doc->RunUpdateDocProcs(0, QVariant::fromValue(doc->GetID().toInt()));
    const int status = StatusClass(doc);
    // In these classes the work is already finished, so closing again can only repeat the exports;
    // without manual exports it is refused.
    if (status == 2 || status == 3 || status == 4 || status == 6) {
        if (!doc->HasManualExports())
            return false;
        if (IsCx()) {
            // Yes to all is remembered in the controller, so later documents of the same run are
            // not asked. Confirm has no influence on this question.
            if (!RepeatExportForAll) {
                const int answer =
                    FormAsk(ConfirmCaption, QStringLiteral("Вы действительно хотите повторить процедуру экспорта?\""),
                            TMsgKind::Confirmation, mbYes | mbNo | mbYesToAll);
                if (answer == mrYesToAll)
                    RepeatExportForAll = true;
                else if (answer != mrYes)
                    return false;
            }
        } else if (FormAsk(ConfirmCaption, QStringLiteral("Экспортировать документы?"), TMsgKind::Confirmation,
                           mbYes | mbNo) != mrYes) {
            return false;
        }
        bool queued = false;
        doc->QueueExports(process->ProcessOutList(), queued);
        if (queued) {
            doc->SetProcessStatusID(FlowStatus::Queued);
            doc->Save();
        }
        // The older journal runs the process updates even when nothing was queued; the cx journal
        // only when something was.
        if (queued || !IsCx())
            doc->RunProcessUpdates();
        WriteDocLog(doc);
        return true;
    }
    // Such a process never closes its documents: the command succeeds with a log record and the
    // status is left as it is.
    if (process->NotClose()) {
        WriteDocLog(doc);
        return true;
    }
    if (Confirm && !AskYesNo(QStringLiteral("Завершить работу с документом?")))
        return false;
    // A false result makes Execute leave without committing, so with AutoCommit the update
    // procedures run above are undone as well.
    if (!doc->Close())
        return false;
    doc->RunProcessUpdates();
    WriteDocLog(doc);
    return true;
}

bool TProcOperationsDoc::ReopenDocument(TpdFlowDoc *doc)
{
    if (IsCx()) {
        QString messages;
        // Reopening runs its checks and procedures under number 7, where closing uses 0, and only
        // for cx journals.
        doc->RunChecks(7, messages);
        doc->RunUpdateDocProcs(7, QVariant::fromValue(doc->GetID().toInt()));
    }
    if (Confirm && !AskYesNo(QStringLiteral("Возобновить работу с документом?")))
        return false;
    const int status = StatusClass(doc);
    // A document in class 1 is already open; it goes further only with a non-zero extra value.
    if (status == 1 && !doc->GetExtraInt())
        return false;
    if (status == 6) {
        if (!IsAccountant())
            throw Exception(QStringLiteral("Документ проведен. Невозможно возобновить работу"));
        // The entries are removed before Open, and only an accountant gets this far with class 6.
        TpdFlowTools::DeleteEntries(doc);
    }
    // As with IsCanDel, a value of 1 forbids the action.
    if (!doc->ConditionID().isNull() && doc->Condition()->IsCanOpen() == 1) {
        ShowTrayHint(QStringLiteral("Возобновление работы"), QStringLiteral("Возобновление работы запрещено"),
                     OperationErrorIcon);
        return false;
    }
    doc->Open();
    WriteDocLog(doc);
    return true;
}

bool TProcOperationsDoc::CheckEditable(TpdFlowDoc *doc)
{
    if (FiscalModeOn) {
        // Differing counters show a message and return false, while blocked work raises and so
        // ends the command through Execute's error path.
        if (FiscalCountersDiffer) {
            ShowMsg(FiscalRefusal(true, QStringLiteral("Редактирование невозможно")));
            return false;
        }
        if (SksWorkBlocked)
            throw Exception(FiscalRefusal(false, QStringLiteral("Редактирование невозможно")));
    }
    // Changed on the object only and not saved here; the class is read again below, so the test
    // sees the new status.
    if (StatusClass(doc) == 5)
        doc->SetProcessStatusID(FlowStatus::InWork);
    const int status = StatusClass(doc);
    // Class 1 is open to everyone, other classes except 6 to an accountant, and all of them to an
    // administrator of the node. An accountant without node rights is therefore offered viewing
    // for class 6.
    if (status == 1 || (status != 6 && IsAccountant()) || (TreeNode && ListServices().IsTreeNodeAdmin(TreeNode)))
        return true;
    if (FormAsk(ConfirmCaption,
                ClosedText + QLatin1Char('\n') + QStringLiteral("Показать документ в режиме просмотра?"),
                TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
        return false;
    // The switch makes EditDocument open the card for viewing and return before the closing step.
    Kind = pkView;
    return true;
}

void TProcOperationsDoc::RefreshAfterExecute(TpdFlowDoc *doc)
{
    if (!List)
        return;
    if (TPDListDataset *dataset = ListDataset()) {
        // The journal's scroll handler is taken off so that it does not fire for each move during
        // the reload; the guard below puts it back on every exit.
        TDataSet::TDataSetNotify handler = List->SetAfterScroll(nullptr);
        const bool disable = !List->IsFiltered();
        if (disable)
            dataset->DisableControls();
        auto restore = qScopeGuard([&] {
            if (disable)
                dataset->EnableControls();
            List->SetAfterScroll(handler);
        });
        if (RefreshAll) {
            List->Refresh();
        } else if (Kind == pkAdd || Kind == pkCopy) {
            bool stored = false;
            if (doc) {
                // A failed add may still have a stored record, for example when the card saved it
                // itself. Reading it again shows whether there is a row to display.
                doc->Load(doc->GetID());
                stored = doc->HasID();
            }
            // This return also protects the lines below from a null doc, which occurs when the
            // user cancels the choice of process.
            if (Failed && !stored)
                return;
            TPDList *list = dataset->PDList();
            // The new document is placed in the object list first, so that the reopened dataset
            // contains it and can be positioned on it.
            TPDObject *added = list->Append();
            added->Load(doc->GetID());
            dataset->Close();
            dataset->Open();
            LocateID(dataset, doc->GetID());
        } else if (!Failed && Kind != pkDelete && CurrentObject() && doc) {
            // One changed row is reloaded in place instead of running the whole list again;
            // viewing skips the clearing.
            TPDObject *current = CurrentObject();
            if (Kind != pkView)
                current->Clear();
            current->Load(doc->GetID());
        }
        List->BeforeLoadList();
        RestorePosition(doc);
        return;
    }
    // SQL mode.
    const TObjectID id = doc ? doc->GetID() : DocumentID;
    if (IsCx() && ListForm()) {
        TDataSet::TDataSetNotify handler = List->SetAfterScroll(nullptr);
        auto restore = qScopeGuard([&] { List->SetAfterScroll(handler); });
        List->Refresh();
        LocateID(SqlDataset(), id);
    } else {
        List->Refresh();
        LocateID(SqlDataset(), id);
    }
}

void TProcOperationsDoc::FreeDocument()
{
    // The document goes first and the process after it. Between the rows of a run RunEach resets
    // only the document, because this method would drop the cached process too.
    TProcOperationsBase::FreeDocument();
    m_processIn.reset();
}

void TProcOperationsDoc::AfterDelete(TpdFlowDoc *doc)
{
    if (Bookmark)
        Bookmark->ForgetCurrentObject();
    TpdProcessIn *process = GetProcessIn(doc);
    // Only the value 1 removes the log together with the document. WriteDocLog writes for any
    // value but 0, so with other values the records outlive the deletion.
    if (process->IsLoged() != 1)
        return;
    TFWPtr<TpdFlowDocLogList> logs(
        TpdFlowDocLogList::CreateByDoc(Session, doc->GetID(), doc->GetDMObject()->TableName().toUpper()));
    // The records are collected before deleting, so that Delete cannot shift the list while it is
    // being indexed.
    QList<TpdFlowDocLog *> records;
    for (int i = 0; i < logs->GetCount(); ++i)
        records << logs->Item(i);
    for (TpdFlowDocLog *record : records)
        record->Delete();
}

void TProcOperationsDoc::WriteDocLog(TpdFlowDoc *doc)
{
    TpdProcessIn *process = GetProcessIn(doc);
    // A failed operation leaves no log record.
    if (Failed || process->IsLoged() == 0)
        return;
    TFWPtr<TpdFlowDocLog> log(TFWObject::Create<TpdFlowDocLog>(Session));
    log->SetUserName(ListServices().CurrentUserName());
    log->SetDocId(doc->GetID());
    log->SetDat(TDateTime::Now());
    log->SetInfo(process->Name() + QLatin1Char(' ') + doc->GetDocInfo());
    // Kind is stored as it stands at this moment: a card saved as an add and then closed leaves
    // two records, 0 and then 4.
    log->ChangeType()->SetValueIndex(Kind);
    log->SetStatus(StatusClass(doc));
    log->SetTableName(doc->GetDMObject()->TableName().toUpper());
    log->Save();
}

// --- hooks ---

void InstallProcOperationsHooks()
{
    SetReportOpenDocumentHook([](const TReportDocumentRequest &request) {
        // The controller lives only for this call and has no List, so nothing is refreshed and
        // Document comes from the two identifiers. The result of Run is dropped, but exceptions
        // still reach the report.
        TProcOperationsDoc operation(TListGeneration::CxGrid());
        operation.Kind = request.Kind;
        operation.ByIdentifier = true;
        operation.DocumentID = request.DocumentID;
        operation.ProcessInID = request.ProcessInID;
        operation.AutoCommit = request.AutoCommit;
        operation.NoCloseAfterEdit = request.NoCloseAfterEdit;
        operation.Session = request.Session;
        operation.Run();
    });
}
