/*
 * Shows process objects, process patterns and pattern objects in three grid forms, and turns a
 * drawn scheme into stored pattern objects and links. A form's constructor lays out its columns,
 * and its behaviour object decides which rows load, either by list number and filter value or by
 * an added SQL condition. Column buttons on the process objects open a reference book and write
 * the pick into the grid's dataset, so it becomes part of the row's current edit. Storing a scheme
 * works inside one save scope: old links go, blocks are matched to objects, leftovers are deleted,
 * and links are built again by block index.
 */
#include "pattern/flow_pattern_forms.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "pattern/flow_chart_editor.h"
#include "pattern/flow_pd_pattern.h"
#include "model/flow_process.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_rights.h"
#include "grid/grid_view.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_session.h"

#include <QHash>
#include <optional>
#include <QSet>

namespace {

// Parent of the four task-tree nodes that RegisterPatternForms adds.
constexpr qint64 PatternsFolderID = -1000500;
constexpr int ClassBook = 6101;
constexpr int ProcedureBook = 6102;
constexpr int ProcessBook = 6032;
constexpr int UserGroupsBook = 6060;
// Opens the same form class as book 1019, through a tree node of its own (see
// RegisterPatternForms).
constexpr int OfferedObjectsBook = 7706;

// Kinds of the registered procedures offered for a process object.
constexpr int ExportProcKind = 0;
constexpr int OpenProcKind = 3;
constexpr int CloseProcKind = 4;

// The field of a block's custom data that remembers its pattern object.
constexpr int PatternObjectField = 3;

const QString WrongLinksText = QStringLiteral("Схема содержит неправильные связи.");

// Accepts the shapes a pick can arrive in: a list, whose first element counts, a variant that
// holds a TObjectID, or something else that is converted through its text. An empty list is not
// unwrapped, so StrToID receives an empty string for it.
TObjectID FirstID(const QVariant &value)
{
    const QVariant first =
        value.typeId() == QMetaType::QVariantList && !value.toList().isEmpty() ? value.toList().first() : value;
    if (first.metaType() == QMetaType::fromType<TObjectID>())
        return first.value<TObjectID>();
    return StrToID(first.toString());
}

// Same unwrapping as FirstID but for text; an empty list gives an empty string, which callers can
// test with isEmpty.
QString FirstText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList().isEmpty() ? QString() : value.toList().first().toString();
    return value.toString();
}

// Reads an identifier out of a custom data field. The double serves only as a test that the text
// is a positive number; the identifier itself is converted from the text, so no digits are lost to
// rounding. "", "abc", "0" and "-5" all give a default TObjectID.
TObjectID IdentifierOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value > 0 ? StrToID(text.trimmed()) : TObjectID();
}

// Text that is no int, such as "", "12.5" or a number out of range, gives 0. For a tree number the
// monitor operations read 0 as "no tree node".
int WholeNumberOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// A grid column that runs pick from its button while the form is editable.
void ButtonColumn(TFormBaseCxGrid *form, const QString &field, const std::function<void()> &pick, int width = 0)
{
    TGridView *grid = form->Grid();
    const int column = grid->FindColumn(field);
    if (column < 0)
        return;
    // This is a copy of the column: the changes reach the grid only through UpdateColumn.
    TGridColumn value = grid->Column(column);
    value.Kind = TGridColumnKind::Button;
    if (width > 0)
        value.Width = width;
    grid->UpdateColumn(column, value);
    // The grid has one click signal for all its columns, so each call adds a handler that must
    // recognise its own column. The column is looked up again at the click because its index may
    // have changed since, and the read-only state is asked then for the same reason. field and
    // pick are captured by value, since the references passed in do not outlive this call.
    QObject::connect(grid, &TGridView::columnButtonClicked, form, [form, grid, field, pick](int clicked, int) {
        if (clicked == grid->FindColumn(field) && !form->IsReadOnly())
            Guarded(pick);
    });
}

// One designed column: the caption is UTF-8, the field name Latin-1, and a width of 0 keeps the
// width the column was created with.
struct TColumnDef
{
    const char *caption;
    const char *field;
    int width;
    bool visible;
};

// The form's designed columns (add is the form's own AddDesignedColumn).
void AddColumns(TFormBaseCxGrid *form, const std::function<void(const QString &, const QString &)> &add,
                std::initializer_list<TColumnDef> defs)
{
    TGridView *grid = form->Grid();
    for (const auto &[caption, field, width, visible] : defs) {
        const QString name = QString::fromLatin1(field);
        add(QString::fromUtf8(caption), name);
        // The index is used unchecked, which relies on add having just created a column under
        // exactly this field name.
        const int column = grid->FindColumn(name);
        TGridColumn value = grid->Column(column);
        value.Visible = visible;
        if (width > 0)
            value.Width = width;
        grid->UpdateColumn(column, value);
    }
}

// A field without a column is passed over silently, as in ButtonColumn.
void SetReadOnlyColumn(TGridView *grid, const QString &field)
{
    const int column = grid->FindColumn(field);
    if (column < 0)
        return;
    TGridColumn value = grid->Column(column);
    value.ReadOnly = true;
    grid->UpdateColumn(column, value);
}

// Finds the pattern dialog by class name in the form registry, so this code needs no declaration
// of it. The lookup happens at each use, and the dialog must be registered by then or the
// operation ends with an exception.
const TFormClass &PatternDialogClass()
{
    const TFormClass *dialog = FindFormClass(QStringLiteral("TFormFlowPatternDlg"));
    if (!dialog)
        throw Exception(QStringLiteral("Не найдена форма TFormFlowPatternDlg"));
    return *dialog;
}

} // namespace

// --- process objects ---

TFormFlowObject::TFormFlowObject(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdFlowObject::Class());
    ListController().SetListClass(&TpdFlowObjectList::Class());
    setWindowTitle(QStringLiteral("Бизнес объект"));
    AddColumns(this, [this](const QString &caption, const QString &field) { AddDesignedColumn(caption, field); },
               {{"Идентификатор", "ID", 0, false},
                {"Название", "Name", 250, true},
                {"Тип", "ObjectType.Name", 0, true},
                {"ПД вх.", "FlowPdClassIn", 100, true},
                {"ПД исх.", "FlowPdClassOut", 100, true},
                {"Процесс", "ProcessIn.Name", 0, true},
                {"Процедура", "ProcString", 0, true},
                {"Обратная процедура", "ProcStringBack", 100, true},
                {"Объединение", "IsMulti", 20, true},
                {"Пользователь", "Owner", 0, true},
                {"Время изменения", "ChangeTime", 0, true}});
    TGridView *grid = Grid();
    {
        // The check box reads and writes 1 and 0. The minimum width repeats the designed width of
        // 20, so the column cannot be squeezed below it.
        const int column = grid->FindColumn(QStringLiteral("IsMulti"));
        TGridColumn value = grid->Column(column);
        value.Kind = TGridColumnKind::Check;
        value.CheckedValue = 1;
        value.UncheckedValue = 0;
        value.MinWidth = 20;
        grid->UpdateColumn(column, value);
    }
    SetReadOnlyColumn(grid, QStringLiteral("Owner"));
    SetReadOnlyColumn(grid, QStringLiteral("ChangeTime"));
    // The buttons appear on rows of every type; the handlers themselves look at the current
    // object's type and do nothing where the pick does not apply.
    ButtonColumn(this, QStringLiteral("FlowPdClassIn"), [this] { PickClassIn(); });
    ButtonColumn(this, QStringLiteral("FlowPdClassOut"), [this] { PickClassOut(); });
    ButtonColumn(this, QStringLiteral("ProcessIn.Name"), [this] { PickProcess(); });
    ButtonColumn(this, QStringLiteral("ProcString"), [this] { PickProcedure(); });
    ButtonColumn(this, QStringLiteral("ProcStringBack"), [this] { PickProcedureBack(); });
}

// Turns the type column into a lookup over the known type names. The items are cleared first, so
// showing the form again does not double them. Key and shown text are the same name, because the
// column's field is the name and not a number.
void TFormFlowObject::FormShow()
{
    TFormBaseDBGrid::FormShow();
    TGridView *grid = Grid();
    const int column = grid->FindColumn(QStringLiteral("ObjectType.Name"));
    TGridColumn value = grid->Column(column);
    value.Kind = TGridColumnKind::Lookup;
    value.Items.clear();
    for (const QString &name : FlowObjectTypeNames())
        value.Items << TGridLookupItem{name, name, -1};
    grid->UpdateColumn(column, value);
}

class TFormFlowObject::TBehaviour : public TFormBehaviour<TFormFlowObject, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // 1: the objects taking the class of the filter value; 2: the objects
    // the engine offers for it; an empty filter value gives every object.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormFlowObject::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormFlowObject::TBehaviour::CreateNumberedList()
{
    // Without select parameters the class name is empty, and lists 1 and 2 then fall back to the
    // default list instead of searching for objects of an empty class.
    const QString className = List().Params() ? FirstText(List().Params()->FilterValue) : QString();
    if (List().ListNumber == 1 || List().ListNumber == 2) {
        if (className.isEmpty())
            return CreateDefaultList();
        if (List().ListNumber == 1)
            return TPDList::CreateByFilterValues<TpdFlowObjectList>(
                List().Session(), {className}, QStringLiteral("FlowPdClassIn"), &TpdFlowObject::Class());
        return TpdFlowObjectList::CreateByClass(List().Session(), className);
    }
    return TListBehaviour::CreateNumberedList();
}

// Null when no row is current or the row holds an object of another class, so callers test the
// result before using it.
TpdFlowObject *TFormFlowObject::Current() const
{
    return dynamic_cast<TpdFlowObject *>(ListController().CurrentObject());
}

// Writes a value through the grid's dataset instead of straight into the object. Edit is called
// only from Browse: a row already being edited or inserted keeps its state, so the three calls in
// PickProcess fall into one edit. Nothing is posted here.
void TFormFlowObject::SetField(const QString &field, const QVariant &value)
{
    TDataSet *dataset = ListController().GridDataSet();
    if (dataset->State() == TDataSetState::Browse)
        dataset->Edit();
    dataset->FieldByName(field)->SetAsVariant(value);
}

// Shared by both class buttons. The field name selects the value the book opens on as well as the
// column that receives the pick, so it must be "FlowPdClassIn" or "FlowPdClassOut"; a name other
// than the first is read as the outgoing class.
void TFormFlowObject::PickClass(const QString &field)
{
    TpdFlowObject *object = Current();
    // A business operation takes its classes from its process.
    if (!object || object->ObjectTypeInt() == fotDocument)
        return;
    TSelectParams params;
    params.KeyField = QStringLiteral("Name");
    params.KeyValue = field == QLatin1String("FlowPdClassIn") ? object->FlowPdClassIn() : object->FlowPdClassOut();
    params.ListNumber = 1;
    params.AutoCommit = true;
    params.Session = GetSession();
    if (!SelectFromReferenceBook(ClassBook, params))
        return;
    SetField(field, FirstText(params.KeyValue));
}

void TFormFlowObject::PickClassIn()
{
    PickClass(QStringLiteral("FlowPdClassIn"));
}

void TFormFlowObject::PickClassOut()
{
    PickClass(QStringLiteral("FlowPdClassOut"));
}

// The counterpart of PickClass: a process can be picked only for a fotDocument object, whose two
// classes then follow from the process.
void TFormFlowObject::PickProcess()
{
    TpdFlowObject *object = Current();
    if (!object || object->ObjectTypeInt() != fotDocument)
        return;
    TSelectParams params;
    params.KeyField = QStringLiteral("ID");
    params.KeyValue = object->ProcessInID().toInt();
    params.AutoCommit = true;
    params.Session = GetSession();
    if (!SelectFromReferenceBook(ProcessBook, params))
        return;
    const TObjectID picked = FirstID(params.KeyValue);
    // Picking the same process again leaves the row untouched, so it does not enter edit mode and
    // its classes are not rewritten.
    if (picked == object->ProcessInID())
        return;
    // The process identifier must be written first: ProcessIn() is read on the next line to get
    // the class of the new process, which relies on the dataset passing the value on to the object
    // at once.
    SetField(QStringLiteral("ProcessInID"), picked.toInt());
    const QString pdClass = object->ProcessIn()->PDSClass();
    SetField(QStringLiteral("FlowPdClassIn"), pdClass);
    SetField(QStringLiteral("FlowPdClassOut"), pdClass);
}

// Offers procedures from list 2 of the procedure book, filtered by the pair of kind and incoming
// class. For a fotClose object taking class "X" the filter value is {4, "X"}. The book is keyed by
// Name, so the object stores the procedure's name and not an identifier.
void TFormFlowObject::PickProcInto(int kind, const QString &field)
{
    TpdFlowObject *object = Current();
    if (!object)
        return;
    TSelectParams params;
    params.KeyField = QStringLiteral("Name");
    params.KeyValue = field == QLatin1String("ProcString") ? object->ProcString() : object->ProcStringBack();
    params.ListNumber = 2;
    params.FilterValue = QVariantList{kind, object->FlowPdClassIn()};
    params.Session = GetSession();
    if (!SelectFromReferenceBook(ProcedureBook, params))
        return;
    SetField(field, FirstText(params.KeyValue));
}

// The object's type decides the kind: fotClose asks for kind 4 and fotExport for kind 0. For other
// types the button does nothing.
void TFormFlowObject::PickProcedure()
{
    TpdFlowObject *object = Current();
    if (!object)
        return;
    if (object->ObjectTypeInt() == fotClose)
        PickProcInto(CloseProcKind, QStringLiteral("ProcString"));
    else if (object->ObjectTypeInt() == fotExport)
        PickProcInto(ExportProcKind, QStringLiteral("ProcString"));
}

// The back procedure has kind 3 for both types that can have one; StepBack in the monitor
// operations is where these types are undone.
void TFormFlowObject::PickProcedureBack()
{
    TpdFlowObject *object = Current();
    if (object && (object->ObjectTypeInt() == fotClose || object->ObjectTypeInt() == fotExport))
        PickProcInto(OpenProcKind, QStringLiteral("ProcStringBack"));
}

// --- patterns ---

TFormFlowPattern::TFormFlowPattern(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdFlowPattern::Class());
    ListController().SetListClass(&TpdFlowPatternList::Class());
    setWindowTitle(QStringLiteral("Бизнес процессы"));
    AddColumns(this, [this](const QString &caption, const QString &field) { AddDesignedColumn(caption, field); },
               {{"Идентификатор", "ID", 0, false},
                {"Название", "name", 250, true},
                {"Примечание", "info", 250, true},
                {"Пользователь", "Owner", 0, true},
                {"Время изменения", "ChangeTime", 0, true},
                {"Доступен для", "UserGroup", 100, true}});
    // Viewing a row opens the same card that EditRecord falls back to when the list may not be
    // edited.
    OnViewRecord = [this] { ViewExecute(); };
}

std::unique_ptr<TListBehaviour> TFormFlowPattern::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

QString TFormFlowPattern::TBehaviour::WhereCondition()
{
    // The restriction is appended with a leading " and ", so it needs the base condition in front
    // of it.
    QString condition = TListBehaviour::WhereCondition();
    if (IsAdministrator())
        return condition;
    const QString groups = GetRightsAddInList(CurrentUserName());
    // The text of the rights list is placed directly after user_group, so it has to be a complete
    // comparison with its operand. When it is empty the base condition stays as it is. The
    // parentheses keep the "or" parts from escaping the conditions before them.
    if (!groups.isEmpty())
        condition +=
            QStringLiteral(" and (user_group ") + groups + QStringLiteral(" or user_group = '' or user_group is null)");
    return condition;
}

// Opens the card on the current pattern. A read-only form or a view-only list gets the view card
// instead, and a card closed without saving leaves the list as it was.
void TFormFlowPattern::TBehaviour::EditRecord()
{
    auto *pattern = dynamic_cast<TpdFlowPattern *>(List().CurrentObject());
    if (!pattern)
        return;
    if (Owner().IsReadOnly() || List().ViewOnly) {
        Owner().ViewExecute();
        return;
    }
    if (!EditInCard(pattern, PatternDialogClass()))
        return;
    // The identifier is taken before Reopen, because the list's objects may be replaced there;
    // pattern is not used afterwards and the row is found again by its number.
    const TObjectID id = pattern->GetID();
    pattern->Load(id);
    Reopen();
    List().LocateID(QVariant::fromValue(id.toInt()));
}

// Adds a pattern by saving an empty one first and then opening the dialog on it, since the objects
// and links of its scheme need the pattern's identifier. The copy flag is ignored, so copying also
// starts from an empty pattern.
void TFormFlowPattern::TBehaviour::InsertRecord(bool copy)
{
    Q_UNUSED(copy);
    if (!CheckInsertRight())
        return;
    TDMSession *session = List().Session();
    std::optional<TTransactionGuard> transaction;
    // A transaction is opened here only when the list commits for itself. Otherwise the new row
    // belongs to the caller's transaction, and the caller decides whether it stays.
    if (List().AutoCommit())
        transaction.emplace(session);
    TFWPtr<TpdFlowPattern> pattern(TFWObject::Create<TpdFlowPattern>(session));
    // No field has been set yet, so the object is marked as modified to have Save write the row.
    pattern->SetModified(true);
    pattern->Save();
    // Leaving here skips Commit, so a cancelled dialog does not make the empty pattern permanent
    // through this transaction.
    if (ShowEditDialog(PatternDialogClass(), pattern.get(), emAdd, QVariant(), Owner().ListNode()) != erSaved)
        return;
    if (transaction)
        transaction->Commit();
    const TObjectID id = pattern->GetID();
    // The list gets an object of its own, loaded by identifier, because pattern is owned by the
    // local pointer and is gone when this method returns.
    if (TPDList *list = List().Dataset()->PDList())
        TpdFlowPattern::Class().Create(list)->Load(id);
    Reopen();
    List().LocateID(QVariant::fromValue(id.toInt()));
}

void TFormFlowPattern::ViewExecute()
{
    auto *pattern = dynamic_cast<TpdFlowPattern *>(ListController().CurrentObject());
    if (!pattern)
        return;
    // Viewing gets a transaction under the same condition as inserting, but it ends without Commit
    // because the view has nothing to keep.
    std::optional<TTransactionGuard> transaction;
    if (ListController().AutoCommit())
        transaction.emplace(GetSession());
    ShowEditDialog(PatternDialogClass(), pattern, emView, QVariant(), ListNode());
}

// --- the stored form of a scheme ---

void StorePatternScheme(TpdFlowPattern *pattern, QList<TSchemeBlock> &blocks, const QList<TSchemeLink> &links)
{
    TDMSession *session = pattern->GetSession();
    TpdFlowPatternObjectList *objects = pattern->Objects();
    TpdFlowLinkList *lines = pattern->Lines();
    // A refused scheme leaves the stored objects and links as they were.
    TSaveScope scope(session);

    // The links go first: they are made anew from the drawing.
    while (lines->GetCount() > 0)
        lines->DeleteAt(0);

    // Objects the pattern had before this save, by identifier. An identifier remembered in a block
    // but absent here, for instance in a block pasted from another pattern, does not count and
    // leads to a new object.
    QHash<TObjectID, TpdFlowPatternObject *> existing;
    for (int i = 0; i < objects->GetCount(); ++i)
        existing.insert(objects->Item(i)->GetID(), objects->Item(i));

    // Guards against copied blocks, which carry the same field 3. If blocks A and B both remember
    // 50, A updates object 50 and claims it; B finds it claimed, gets a new object, say 73, and
    // has its field 3 rewritten to 73.
    QSet<TObjectID> claimed;
    // Runs parallel to blocks: entry i is the pattern object of block i. The links below name
    // their ends by block index and are translated through it.
    QList<TObjectID> blockObjects;
    for (TSchemeBlock &block : blocks) {
        const TObjectID remembered = IdentifierOf(GetDataField(block.CustomData, PatternObjectField));
        TpdFlowPatternObject *object = nullptr;
        if (!remembered.isNull() && existing.contains(remembered) && !claimed.contains(remembered))
            object = existing.value(remembered);
        else
            object = TFWObject::Create<TpdFlowPatternObject>(objects);
        object->SetFlowPatternId(pattern->GetID());
        object->SetFlowObjectId(IdentifierOf(GetDataField(block.CustomData, 1)));
        object->SetTreeNum(WholeNumberOf(GetDataField(block.CustomData, 2)));
        // Save comes before the identifier is read, because the claim, the block index and field 3
        // need the stored object's final identifier.
        object->Save();
        claimed.insert(object->GetID());
        blockObjects << object->GetID();
        // The caller's block is changed here, so the caller has to keep the returned custom data
        // with the drawing. A block that lost its field 3 would get a new object at the next save,
        // and its old object would count as removed.
        block.CustomData = SetDataField(block.CustomData, PatternObjectField, IDToStr(object->GetID()));
    }

    // The objects of removed blocks, unless a monitor still stands on one.
    for (auto it = existing.begin(); it != existing.end(); ++it) {
        // This pass only looks for monitor lines on unclaimed objects; deleting waits until every
        // one of them has been checked.
        if (claimed.contains(it.key()))
            continue;
        TpdFlowPatternObject *object = it.value();
        TFWPtr<TpdFlowMonitorLineList> used(TPDList::CreateByFilter<TpdFlowMonitorLineList>(
            session, QStringLiteral("flow_object_id = ") + IDToStr(it.key()), &TpdFlowMonitorLine::Class()));
        if (used->GetCount() > 0) {
            // An object never bound to a process object has no name to show, so the message falls
            // back to its identifier.
            const QString name = object->FlowObjectId().isNull() ? IDToStr(it.key()) : object->FlowObject()->Name();
            throw Exception(QStringLiteral("Блок \"") + name +
                            QStringLiteral("\" удален из схемы, но по нему идут мониторы. Схема не сохранена."));
        }
    }
    // Goes backwards so that a deletion does not shift the items still to be visited. Objects
    // created above are in claimed and therefore stay.
    for (int i = objects->GetCount() - 1; i >= 0; --i) {
        if (!claimed.contains(objects->Item(i)->GetID()))
            objects->DeleteAt(i);
    }

    for (const TSchemeLink &link : links) {
        // Both ends must be valid block indexes and both blocks must name a process object in
        // field 1. With three blocks a link 0 to 3 is refused because 3 is not below 3, and a free
        // end is refused because -1 is below 0. The range tests come first since blocks.at would
        // fail on such an index.
        const bool bound = link.Source >= 0 && link.Source < blocks.size() && link.Destination >= 0 &&
                           link.Destination < blocks.size() &&
                           !GetDataField(blocks.at(link.Source).CustomData, 1).isEmpty() &&
                           !GetDataField(blocks.at(link.Destination).CustomData, 1).isEmpty();
        if (!bound)
            throw Exception(WrongLinksText);
        auto *line = TFWObject::Create<TpdFlowLink>(lines);
        line->SetFlowPatternId(pattern->GetID());
        // "In" is the block the arrow leaves and "Out" the one it reaches. StepForward relies on
        // this direction when it looks for links whose In is the closed line's object.
        line->SetFlowObjectInId(blockObjects.at(link.Source));
        line->SetFlowObjectOutId(blockObjects.at(link.Destination));
        line->Save();
    }
    // An exception thrown above never reaches this call, which is what marks the changes as
    // complete.
    scope.Done();
}

// --- pattern objects ---

TFormFlowPatternObject::TFormFlowPatternObject(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdFlowPatternObject::Class());
    ListController().SetListClass(&TpdFlowPatternObjectList::Class());
    setWindowTitle(QStringLiteral("Объекты бизнес процедур"));
    // Apart from the identifier, the fields are dotted paths through FlowObject: a row is a
    // pattern object, but it shows the data of the process object it points to.
    AddColumns(this, [this](const QString &caption, const QString &field) { AddDesignedColumn(caption, field); },
               {{"Идентификатор", "ID", 0, false},
                {"Название", "FlowObject.Name", 0, true},
                {"Тип", "FlowObject.ObjectType.Name", 0, true},
                {"ПД вх.", "FlowObject.FlowPdClassIn", 0, true},
                {"ПД исх.", "FlowObject.FlowPdClassOut", 0, true},
                {"Пользователь", "FlowObject.Owner", 0, true},
                {"Время изменения", "FlowObject.ChangeTime", 0, true}});
}

class TFormFlowPatternObject::TBehaviour : public TFormBehaviour<TFormFlowPatternObject, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // 1: the objects offered after (pattern, pattern object) of the filter
    // value, by the named query "CreateChoose"; 2: the pattern objects whose
    // identifiers the filter value lists (the pick after a condition).
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormFlowPatternObject::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormFlowPatternObject::TBehaviour::CreateNumberedList()
{
    // Missing parameters or a value that is no list give an empty list, and both numbered lists
    // below cope with that.
    const QVariantList values = List().Params() ? List().Params()->FilterValue.toList() : QVariantList();
    if (List().ListNumber == 1) {
        // The position in the filter value carries the meaning: pattern first, pattern object
        // second, the order in which StepForward fills it. A missing element becomes a default
        // identifier.
        const TObjectID patternID = values.size() > 0 ? FirstID(values.at(0)) : TObjectID();
        const TObjectID objectID = values.size() > 1 ? FirstID(values.at(1)) : TObjectID();
        return ListBySQLFile<TpdFlowPatternObjectList>(
            List().Session(), TpdFlowPatternObject::Class(), QStringLiteral("CreateChoose"),
            {{QStringLiteral("PatternID"), IDToStr(patternID)}, {QStringLiteral("ObjectID"), IDToStr(objectID)}});
    }
    if (List().ListNumber == 2) {
        QStringList ids;
        for (const QVariant &value : values)
            ids << IDToStr(FirstID(value));
        // "in ()" is not valid SQL, so an empty filter is replaced by the identifier 0. With 12
        // and 15 in the filter the condition becomes "flow_pattern_object_id in (12,15)".
        if (ids.isEmpty())
            ids << QStringLiteral("0");
        return TPDList::CreateByFilter<TpdFlowPatternObjectList>(List().Session(),
                                                                 QStringLiteral("flow_pattern_object_id in (") +
                                                                     ids.join(QLatin1Char(',')) + QLatin1Char(')'),
                                                                 &TpdFlowPatternObject::Class());
    }
    return TListBehaviour::CreateNumberedList();
}

bool PickOfferedPatternObject(TDMSession *session, const QList<TObjectID> &patternObjectIDs, TObjectID &picked)
{
    QVariantList ids;
    for (TObjectID id : patternObjectIDs)
        ids << id.toInt();
    TSelectParams params;
    params.KeyField = QStringLiteral("ID");
    params.ListNumber = 2;
    // List 2 of TFormFlowPatternObject turns these numbers back into identifiers and shows just
    // those rows.
    params.FilterValue = ids;
    params.Session = session;
    if (!SelectFromReferenceBook(OfferedObjectsBook, params))
        return false;
    picked = FirstID(params.KeyValue);
    // The answer is accepted only if it is one of the offered objects. picked has already been
    // overwritten at this point, so callers may use it only when the result is true.
    return !picked.isNull() && patternObjectIDs.contains(picked);
}

// --- registration ---

void RegisterPatternForms()
{
    const struct
    {
        const TFormClass &formClass;
        const char *caption;
    } forms[] = {
        {TFormFlowObject::Class(), "Бизнес объект"},
        {TFormFlowPattern::Class(), "Бизнес процессы"},
        {TFormFlowPatternObject::Class(), "Объекты бизнес процедур"},
    };
    for (const auto &form : forms) {
        // A class already in the registry is skipped, so calling this function again does not
        // register the forms twice.
        if (!FindFormClass(form.formClass.ClassName()))
            RegisterFormClass(form.formClass, QString::fromUtf8(form.caption));
    }
    const QString package = QStringLiteral("flow_.bpl");
    // The first three nodes carry the numbers that the forms' GetTreeID returns. The fourth, 7706,
    // opens TFormFlowPatternObject a second time, which gives PickOfferedPatternObject a book of
    // its own.
    RegisterSchemaScript(QStringLiteral("flow_forms.patterns"), 462,
                         TreeNodeInsertSQL(-1017, PatternsFolderID, QStringLiteral("Бизнес объекты"), package,
                                           TFormFlowObject::Class().ClassName(), 1017, 1017) +
                             TreeNodeInsertSQL(-1018, PatternsFolderID, QStringLiteral("Шаблоны бизнес процессов"),
                                               package, TFormFlowPattern::Class().ClassName(), 1018, 1018) +
                             TreeNodeInsertSQL(-1019, PatternsFolderID, QStringLiteral("Объекты бизнес процедур"),
                                               package, TFormFlowPatternObject::Class().ClassName(), 1019, 1019) +
                             TreeNodeInsertSQL(-7706, PatternsFolderID,
                                               QStringLiteral("Выбор объекта бизнес процедуры"), package,
                                               TFormFlowPatternObject::Class().ClassName(), 7706, 7706));
}
