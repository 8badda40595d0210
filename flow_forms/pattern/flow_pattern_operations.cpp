/*
 * Carries out the user's operations on monitor lines that follow a process pattern: starting a
 * monitor, editing, closing, reopening and deleting. The methods share one privately loaded line,
 * kept from its first use until it is reset. Closing walks forward along the pattern's links,
 * opening child lines until documents are reached; reopening and deleting walk back through the
 * parents. Touched lines are noted in RefreshList on the way, and after the operation that list is
 * used to update the grid and to move lines between the monitor's pages.
 */
#include "pattern/flow_pattern_operations.h"

#include "dataset/pd_list_dataset.h"
#include "document/flow_pd_doc.h"
#include "pattern/flow_pd_pattern.h"
#include "model/flow_process.h"
#include "form_dialogs.h"
#include "form_services.h"
#include "fw_rights.h"
#include "list/form_base_db_grid.h"
#include "reference_pickers.h"

#include <QScopeGuard>

#include <cmath>

namespace {

// These two numbers equal the tree identifiers of TFormFlowPattern and TFormFlowPatternObject.
constexpr int PatternBook = 1018;
constexpr int PatternObjectBook = 1019;

const QString NoRightText = QStringLiteral("Нет прав на редактирование данной записи");

// The line keeps its document's identifier as a double, while TObjectID holds a scaled whole
// number. Rounding matters because the product may fall just short of the integer: with a scale of
// 100, 4.35 gives 434.99999999999994, which truncation would turn into 434.
TObjectID DocIDOf(TpdFlowMonitorLine *line)
{
    return TObjectID::fromRaw(std::llround(line->IdDoc() * TObjectID::Scale));
}

int TypeOf(TpdFlowMonitorLine *line)
{
    return line->ProcessObject()->ObjectTypeInt();
}

// The status a new line of a pattern object starts with.
int StatusByType(int type)
{
    // A document line stays flsNew until EditDocument binds a document and moves it to flsInWork.
    return type == fotDocument || type == fotExport ? flsNew : flsInWork;
}

// A pick may arrive as a list, and then its first element counts.
TObjectID PickedID(const QVariant &value)
{
    const QVariant first =
        value.typeId() == QMetaType::QVariantList && !value.toList().isEmpty() ? value.toList().first() : value;
    if (first.metaType() == QMetaType::fromType<TObjectID>())
        return first.value<TObjectID>();
    return StrToID(first.toString());
}

// The item of a list with the identifier, or null.
TPDObject *ItemOf(TPDList *list, TObjectID id)
{
    for (int i = 0; list && i < list->GetCount(); ++i) {
        if (list->GetItem(i)->GetID() == id)
            return list->GetItem(i);
    }
    return nullptr;
}

// Loads an item again; a row that is gone (rolled back, deleted by another
// user) leaves the list.
void ReloadItem(TPDObject *item)
{
    // Remembered before Load, so that the check afterwards can tell whether the object still
    // stands for the same row. A failed Load and a changed identifier both end in Free.
    const TObjectID id = item->GetID();
    try {
        item->Load(id);
        if (item->GetID() == id)
            return;
    } catch (const Exception &) {}
    item->Free();
}

} // namespace

// Null when there is no line, when its pattern object has tree number 0, or when no form services
// are available.
TFormTreeNode *PatternLineNode(TpdFlowMonitorLine *line)
{
    const int num = line ? line->FlowPatternObject()->TreeNum() : 0;
    if (num == 0 || !FormServices())
        return nullptr;
    return FormServices()->FindTreeNodeByNum(num);
}

TProcOperationsPattern::TProcOperationsPattern() : TProcOperationsBase(TListGeneration::DBGrid())
{
    // The controller does its own follow-up after the card.
    NoCloseAfterEdit = true;
    ByIdentifier = true;
}

TProcOperationsPattern::~TProcOperationsPattern()
{
    // Runs while m_line and m_processIn still exist, since members are destroyed after the
    // destructor's body.
    FreeDocument();
}

// The smart pointer frees the object if Load throws. On success ownership passes to the caller,
// who has to hold the raw pointer in a smart pointer again.
TpdFlowMonitorLine *TProcOperationsPattern::LoadLine(TObjectID id)
{
    auto *line = TFWObject::Create<TpdFlowMonitorLine>(Session);
    TFWPtr<TpdFlowMonitorLine> owner(line);
    line->Load(id);
    return owner.release();
}

// Loads a private copy of the current line on first use and keeps it. The copy is independent of
// the list's object, so reloading or freeing list items does not invalidate it. It does not notice
// changes saved through other objects either, so m_line must be reset after such a change.
TpdFlowMonitorLine *TProcOperationsPattern::Line()
{
    if (!m_line) {
        TPDObject *current = CurrentObject();
        if (!current)
            throw Exception(QStringLiteral("Не выбрана линия монитора."));
        m_line.reset(LoadLine(current->GetID()));
    }
    return m_line.get();
}

// Taken from the line and not from the document, so it also works while there is no document;
// GetDialogFormName depends on that.
TpdProcessIn *TProcOperationsPattern::GetProcessIn(TpdFlowDoc *doc)
{
    Q_UNUSED(doc);
    if (!m_processIn)
        m_processIn.reset(TPDObject::CreateById<TpdProcessIn>(Session, Line()->ProcessObject()->ProcessInID()));
    return m_processIn.get();
}

void TProcOperationsPattern::RestorePosition(TpdFlowDoc *doc)
{
    Q_UNUSED(doc);
    TPDListDataset *dataset = ListDataset();
    if (!dataset)
        return;
    // Taken before the dataset is reopened, so that the cursor can return to the same line
    // afterwards.
    const TObjectID id = m_line ? m_line->GetID() : TObjectID();
    dataset->Close();
    dataset->Open();
    if (!id.isNull())
        LocateID(dataset, id);
}

TObjectID TProcOperationsPattern::GetSourceDocumentID()
{
    if (Kind == pkAdd || Kind == pkCopy)
        return TObjectID();
    return DocIDOf(Line());
}

// Returns the document already held, or lets the base class supply one where the operation needs
// it. Null is a regular answer: closing and reopening work on the line alone, and deleting a line
// that has no document removes just the line.
TpdFlowDoc *TProcOperationsPattern::GetDocument()
{
    if (Document())
        return Document();
    TpdFlowMonitorLine *line = Line();
    switch (Kind) {
    case pkEdit:
    case pkView:
        // A line whose document does not exist yet has nothing to show.
        if (line->MonitorStatusInt() == flsNew)
            throw Exception(QStringLiteral("Редактирование невозможно. Документ не готов."));
        return TProcOperationsBase::GetDocument();
    case pkAdd:
    case pkCopy: return TProcOperationsBase::GetDocument();
    case pkDelete:
        if (TypeOf(line) != fotDocument || DocIDOf(line).isNull())
            return nullptr;
        return TProcOperationsBase::GetDocument();
    default:
        // The steps find the document of the line themselves.
        return nullptr;
    }
}

QString TProcOperationsPattern::GetDialogFormName()
{
    return GetProcessIn(Document())->Form();
}

// Starting from a pattern has no line to check yet. Otherwise the right is asked on the tree node
// of the line's pattern object, and the line is locked only after that succeeds. With tree number
// 0 there is no node to ask, and the method returns before the lock.
bool TProcOperationsPattern::CheckEditRights()
{
    if (Kind == pkPattern)
        return true;
    TpdFlowMonitorLine *line = Line();
    const int num = line->FlowPatternObject()->TreeNum();
    if (num == 0)
        return true;
    const QString owner = line->GetOwner();
    if (!UserHasTreeNodeAddRight(FindTreeNodeByNum(num), owner))
        throw Exception(NoRightText);
    return CheckListLockResult(line->Lock());
}

bool TProcOperationsPattern::CheckEditable(TpdFlowDoc *doc)
{
    Q_UNUSED(doc);
    const int status = Line()->MonitorStatusInt();
    if (status == flsNew)
        throw Exception(QStringLiteral("Редактирование невозможно. Документ не готов."));
    if (status == flsClosed) {
        const int answer = FormAsk(QStringLiteral("Вопрос"),
                                   QStringLiteral("Документ закрыт. Редактирование или удаление "
                                                  "невозможно.\r\nПоказать документ в режиме просмотра?"),
                                   TMsgKind::Confirmation, mbYes | mbNo);
        if (answer != mrYes)
            return false;
        // Answering yes turns the edit into a view and still returns true, so callers must read
        // Kind again after this method.
        Kind = pkView;
    }
    return true;
}

void TProcOperationsPattern::AdjustOperation()
{
    TProcOperationsBase::AdjustOperation();
    // Closing a line whose document does not exist yet becomes adding that document.
    if (Kind == pkClose && Line()->MonitorStatusInt() == flsNew)
        Kind = pkAdd;
}

void TProcOperationsPattern::EditDocument(TpdFlowDoc *doc)
{
    // A closed line is only shown: nothing is bound before the question.
    if (Kind == pkEdit && !CheckEditable(doc)) {
        Failed = true;
        return;
    }
    // Must be computed after CheckEditable, which may have changed Kind to pkView; a closed line
    // is then shown without being bound again.
    const bool binds = Kind == pkAdd || Kind == pkEdit;
    const TObjectID lineID = Line()->GetID();
    // Line and document are made to point at each other, and both are saved before the card opens.
    if (binds) {
        Line()->SetIdDoc(doc->GetID().toDouble());
        Line()->Save();
        doc->SetMonitorLineID(lineID);
        doc->Save();
    }
    TProcOperationsBase::EditDocument(doc);
    // The card may have saved the line's document and with it the line.
    m_line.reset();
    if (Failed)
        return;
    // Loads the line afresh, so the changes below are made on what the card has left in the
    // database.
    TpdFlowMonitorLine *line = Line();
    if (binds) {
        line->SetIdDoc(doc->GetID().toDouble());
        line->SetMonitorStatusInt(flsInWork);
        // A document without a caption keeps the line's earlier info text.
        const QString caption = doc->GetDocCaption();
        if (!caption.isEmpty())
            line->SetInfo(caption);
    }
    line->Save();
    RefreshList.AddItem({line->GetID(), false});
}

void TProcOperationsPattern::CreateFromPattern()
{
    TObjectID patternID = PatternID;
    // A preset PatternID skips the picker. Cancelling the picker ends the operation quietly, with
    // nothing created.
    if (patternID.isNull()) {
        TSelectParams params;
        params.KeyField = QStringLiteral("ID");
        params.AutoCommit = true;
        params.Session = Session;
        if (!SelectFromReferenceBook(PatternBook, params))
            return;
        patternID = PickedID(params.KeyValue);
        if (patternID.isNull())
            return;
    }
    TFWPtr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(Session, patternID));
    TPDListDataset *dataset = ListDataset();
    auto *lines = dataset ? dynamic_cast<TpdFlowMonitorLineList *>(dataset->PDList()) : nullptr;
    const TObjectID last = pattern->StartMonitor(lines, ObjectID);
    // The grid is reopened right here because RefreshAfterExecute returns at once for pkPattern.
    // The cursor goes to the line that StartMonitor returned.
    if (dataset) {
        dataset->Close();
        dataset->Open();
        LocateID(dataset, last);
    }
}

// Creates and saves the line that follows another one. A negative status asks for the starting
// status of the child's type, as StepForward does with -1; the export step passes flsImported
// together with the finished document. Only the identifier is returned, because the object may
// belong to this call and be freed with it.
TObjectID TProcOperationsPattern::OpenChild(TpdFlowMonitorLine *line, TObjectID patternObjectID, int status,
                                            TObjectID docID)
{
    TPDListDataset *dataset = ListDataset();
    auto *lines = dataset ? dynamic_cast<TpdFlowMonitorLineList *>(dataset->PDList()) : nullptr;
    // Owns the child only when there is no open list; otherwise the child is created under the
    // list.
    TFWPtr<TpdFlowMonitorLine> own;
    TpdFlowMonitorLine *child = nullptr;
    if (lines) {
        child = TFWObject::Create<TpdFlowMonitorLine>(lines);
    } else {
        own.reset(TFWObject::Create<TpdFlowMonitorLine>(Session));
        child = own.get();
    }
    child->SetFlowPatternId(line->FlowPatternId());
    child->SetFlowPatternObjectId(patternObjectID);
    // The pattern object must be set before this line, since TypeOf reaches the child's type
    // through it.
    child->SetMonitorStatusInt(status >= 0 ? status : StatusByType(TypeOf(child)));
    child->SetName(line->Name());
    child->SetInfo(line->Info());
    child->SetParentId(line->GetID());
    // The organisation's monitor loads its lines by organisation: a child
    // that lost it would vanish from there.
    child->SetOrgID(line->OrgID());
    child->SetMolID(line->MolID());
    if (!docID.isNull())
        child->SetIdDoc(docID.toDouble());
    child->Save();
    RefreshList.AddItem({child->GetID(), false});
    return child->GetID();
}

// Closes a line, opens its successors and steps straight through those that are no documents. For
// document A, close B, document C: closing A opens B, B is processed and closed in the same call,
// C is opened as flsNew, and the walk stops there until the user works on C. A line already closed
// is left alone.
void TProcOperationsPattern::StepForward(TpdFlowMonitorLine *line)
{
    if (line->MonitorStatusInt() == flsClosed)
        return;
    line->SetMonitorStatusInt(flsClosed);
    line->Save();
    RefreshList.AddItem({line->GetID(), false});
    TpdFlowPattern *pattern = line->FlowPattern();
    TpdFlowLinkList *links = pattern->Lines();
    const TObjectID from = line->FlowPatternObjectId();
    const int type = TypeOf(line);
    bool deleted = false;

    if (type == fotExport) {
        TpdFlowLink *first = nullptr;
        for (int i = 0; i < links->GetCount() && !first; ++i) {
            if (links->Item(i)->FlowObjectInId() == from)
                first = links->Item(i);
        }
        // An export follows just the first link found, and that link must lead to a document,
        // because the export needs the target's process to know what to make.
        TpdFlowPatternObject *target = first ? first->FlowObjectOut() : nullptr;
        if (!target || !target->HasID() || target->FlowObject()->ObjectTypeInt() != fotDocument)
            throw Exception(QStringLiteral("Неверный бизнес процесс. После процедуры экспорта нет операции."));
        const TObjectID made = line->Process(true, deleted, target->FlowObject()->ProcessInID());
        // The child receives the finished document and the status flsImported. It is a document
        // line, so the walk ends here.
        const TObjectID child = OpenChild(line, target->GetID(), flsImported, made);
        line->SetChildID(child);
        line->Save();
        return;
    }
    if (type == fotClose || type == fotDocument)
        line->Process(true, deleted, TObjectID());

    auto stepChild = [this](TObjectID childID) {
        // The child is loaded again by identifier because OpenChild does not hand out its object.
        TFWPtr<TpdFlowMonitorLine> child(LoadLine(childID));
        if (TypeOf(child.get()) != fotDocument)
            StepForward(child.get());
    };
    if (type == fotChoice) {
        TSelectParams params;
        params.KeyField = QStringLiteral("ID");
        params.ListNumber = 1;
        // Pattern first, pattern object second: list 1 of TFormFlowPatternObject reads them by
        // position.
        params.FilterValue = QVariantList{line->FlowPatternId().toInt(), from.toInt()};
        params.Session = Session;
        // Cancelling raises an exception instead of returning: the line has already been saved as
        // closed, and a plain return would leave it closed without a successor.
        if (!SelectFromReferenceBook(PatternObjectBook, params) || PickedID(params.KeyValue).isNull())
            throw Exception(QStringLiteral("Операция отменена пользователем."));
        const TObjectID child = OpenChild(line, PickedID(params.KeyValue), -1, TObjectID());
        line->SetChildID(child);
        line->Save();
        stepChild(child);
        return;
    }
    // Every link that leaves the object opens its own child. With links to B and C both children
    // name this line as parent, while ChildID ends up holding C, the last one opened.
    for (int i = 0; i < links->GetCount(); ++i) {
        if (links->Item(i)->FlowObjectInId() != from)
            continue;
        const TObjectID child = OpenChild(line, links->Item(i)->FlowObjectOutId(), -1, TObjectID());
        line->SetChildID(child);
        line->Save();
        stepChild(child);
    }
}

bool TProcOperationsPattern::CloseDocument(TpdFlowDoc *doc)
{
    Q_UNUSED(doc);
    StepForward(Line());
    return true;
}

// Deletes a line and steps its parent back, which may remove the parent in turn. For document A,
// close B, document C: removing C undoes and removes B, then reopens A unless processing reports
// A's document as deleted.
void TProcOperationsPattern::RemoveLine(TpdFlowMonitorLine *line)
{
    TFWPtr<TpdFlowMonitorLine> parent;
    if (!line->ParentId().isNull()) {
        parent.reset(LoadLine(line->ParentId()));
        // Must be cleared and saved before StepBack sees the parent, since StepBack refuses a line
        // that still has a child.
        parent->SetChildID(TObjectID());
        parent->Save();
        RefreshList.AddItem({parent->GetID(), false});
    }
    // Kept because the refresh entry is made after the line has been deleted.
    const TObjectID id = line->GetID();
    line->Delete();
    RefreshList.AddItem({id, true});
    if (parent)
        StepBack(parent.get());
}

// Undoes a line that has no successor. A document line is normally put back to work and stays;
// close, export and choice lines are removed, which carries the walk on to their parent.
void TProcOperationsPattern::StepBack(TpdFlowMonitorLine *line)
{
    if (!line->ChildID().isNull())
        throw Exception(QStringLiteral("Открытие не возможно. Операция не последняя."));
    bool deleted = false;
    switch (TypeOf(line)) {
    case fotDocument:
        line->Process(false, deleted, TObjectID());
        // Process reports through deleted whether the document is gone; a line without its
        // document is removed as well.
        if (!deleted) {
            line->SetMonitorStatusInt(flsInWork);
            line->Save();
            RefreshList.AddItem({line->GetID(), false});
            return;
        }
        RemoveLine(line);
        return;
    case fotClose:
    case fotExport:
        line->Process(false, deleted, TObjectID());
        RemoveLine(line);
        return;
    case fotChoice: RemoveLine(line); return;
    default:
        // A condition stays where it is.
        return;
    }
}

bool TProcOperationsPattern::ReopenDocument(TpdFlowDoc *doc)
{
    Q_UNUSED(doc);
    StepBack(Line());
    return true;
}

bool TProcOperationsPattern::ConfirmDelete(TpdFlowDoc *doc)
{
    Q_UNUSED(doc);
    // Lines of other types are not deleted by hand; they disappear when the walk back passes over
    // them.
    if (TypeOf(Line()) != fotDocument)
        return false;
    return !Confirm || FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Удалить запись?"), TMsgKind::Confirmation,
                               mbYes | mbNo) == mrYes;
}

bool TProcOperationsPattern::DeleteDocument(TpdFlowDoc *doc)
{
    if (!ConfirmDelete(doc))
        return false;
    TpdFlowMonitorLine *line = Line();
    // Both refusals come before the first change, so a refused deletion leaves document and line
    // as they were.
    if (!line->ChildID().isNull())
        throw Exception(QStringLiteral("Удаление не возможно. Операция не последняя."));
    if (line->MonitorStatusInt() == flsClosed)
        throw Exception(QStringLiteral("Удаление не возможно. Документ закрыт."));
    // Null for a line whose document was never made; then only the line goes.
    if (doc) {
        doc->Delete();
        AfterDelete(doc);
    }
    RemoveLine(line);
    return true;
}

// Applies the noted changes to one list and tells whether the list held any of the lines. A line
// may be noted several times; once it is freed, later entries simply do not find it.
bool TProcOperationsPattern::RefreshListItems(TPDList *list)
{
    bool any = false;
    for (int i = 0; list && i < RefreshList.Count(); ++i) {
        const TRefreshItem &item = RefreshList.Item(i);
        TPDObject *present = ItemOf(list, item.ID);
        if (!present)
            continue;
        any = true;
        if (item.Deleted)
            present->Free();
        else
            ReloadItem(present);
    }
    return any;
}

void TProcOperationsPattern::RefreshAfterExecute(TpdFlowDoc *doc)
{
    Q_UNUSED(doc);
    if (Kind == pkPattern)
        return;
    if (TPDListDataset *dataset = ListDataset(); dataset && dataset->PDList()) {
        dataset->DisableControls();
        // The guard switches the controls on again even if a reload throws.
        auto enable = qScopeGuard([dataset] { dataset->EnableControls(); });
        RefreshListItems(dataset->PDList());
        RestorePosition(nullptr);
    }
    if (!m_pages.isEmpty())
        RefreshPages();
}

void TProcOperationsPattern::RefreshPages()
{
    auto listOf = [this](int page) -> TPDList * {
        return page < m_pages.size() && m_pages.at(page) ? m_pages.at(page)->PDList() : nullptr;
    };
    for (int page = 0; page < m_pages.size(); ++page) {
        // The grid's own list is skipped because RefreshAfterExecute has already updated it.
        if (TPDList *list = listOf(page); list && list != (ListDataset() ? ListDataset()->PDList() : nullptr))
            RefreshListItems(list);
    }
    // A line closed by the step leaves the work page for the closed one; a
    // re-opened one goes back.
    auto move = [&](int fromPage, int toPage, bool closedMoves) {
        TPDList *from = listOf(fromPage);
        TPDList *to = listOf(toPage);
        // Goes through the noted items and not through the list, because Free shortens the list.
        // The statuses compared are current, as the lists were reloaded just before.
        for (int i = 0; from && i < RefreshList.Count(); ++i) {
            auto *line = dynamic_cast<TpdFlowMonitorLine *>(ItemOf(from, RefreshList.Item(i).ID));
            if (!line || (line->MonitorStatusInt() == flsClosed) != closedMoves)
                continue;
            const TObjectID id = line->GetID();
            line->Free();
            // The target page may already hold the line, so it is looked up first to avoid showing
            // it twice. Without a target list the line just leaves its page.
            if (to && !ItemOf(to, id)) {
                auto *moved = TFWObject::Create<TpdFlowMonitorLine>(to);
                moved->Load(id);
            }
        }
    };
    move(fmpWork, fmpClosed, true);
    // A line moved by the first call is closed, so this opposite move does not bring it back.
    move(fmpClosed, fmpWork, false);
    // The lists were changed behind their datasets, which show the new contents only after being
    // reopened.
    for (TPDListDataset *dataset : m_pages) {
        if (dataset && dataset->PDList()) {
            dataset->Close();
            dataset->Open();
        }
    }
    RestorePosition(nullptr);
}
