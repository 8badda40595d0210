/*
 * Runs a list form over a reference book whose records carry a code, a state and an optional link
 * to the record they are merged with. The constructor designs the columns and actions, FormCreate
 * hooks in the check before a post, and FormShow applies what depends on the session and the
 * user's rights. The list's commands reach TBehaviour, which asks the current record's state for
 * permission and then goes through RunOperation and a dialog, or through the inherited editing in
 * the grid. State changes and links are written to the objects inside a transaction.
 */
#include "form_ref_grid.h"

#include "dataset/pd_list_dataset.h"
#include "fw_dm.h"
#include "fw_pdlist.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "nsi_merge.h"
#include "proc_operations_params.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "txt/fw_codepage.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QToolBar>

#include <string_view>

namespace {

// Balloon icon of a refusal.
constexpr int ErrorIcon = 3;

// Keeps records without a state and those whose state has a type_condition other than 1; a state
// with a null type_condition drops out as well, since the comparison is then not true. The outer
// brackets keep the "or" from widening the conditions this text is appended to.
const QString HiddenStatesCondition = QStringLiteral(
    " and (condition_id is null  or condition_id in (select flow_condition_id ID from flow_condition where "
    "type_object = 2 and type_condition<>1))");

// The check is shared by the reference book forms and lives in a function's static, so it exists
// whenever it is first asked for.
TNsiBeforePostCheck &BeforePostCheck()
{
    static TNsiBeforePostCheck check;
    return check;
}

} // namespace

void SetNsiBeforePostCheck(TNsiBeforePostCheck check)
{
    BeforePostCheck() = std::move(check);
}

// Changes a copy of the column and writes it back, so the column's other settings stay as they
// were.
void SetGridColumnKind(TGridView *grid, int column, TGridColumnKind kind)
{
    TGridColumn value = grid->Column(column);
    value.Kind = kind;
    grid->UpdateColumn(column, value);
}

// Gives a record saved without a code its own identifier as the code: ID 57 with an empty Kod
// becomes "57". A code already entered is left alone, as is a list without a current object or a
// Kod field. The identifier has to exist by then, so this runs after the post.
void GiveIdentifierCode(TFormBaseCxGrid *form)
{
    TPDObject *object = form->ListController().CurrentObject();
    TField *kod = form->ListController().Dataset()->FindField(QStringLiteral("Kod"));
    if (!object || !kod || !kod->AsString().isEmpty())
        return;
    SetPropValueByPath(object, QStringLiteral("Kod"), IDToStr(object->GetID()));
    object->Save();
    // The row reads the object: the views only need to show it again.
    form->ListController().Dataset()->DisableControls();
    form->ListController().Dataset()->EnableControls();
}

TFormBaseCxGridNSI::TFormBaseCxGridNSI(QWidget *owner, const TPDClass *pdClass, const TPDListClass *listClass,
                                       const TFormClass *dialogClass, const TListGeneration &generation)
    : TFormBaseCxGrid(owner, generation), m_dialogClass(dialogClass)
{
    ListController().SetClasses(pdClass, listClass);
    // Viewing through the dialog is hooked up only when the book has a dialog class.
    if (m_dialogClass)
        OnViewRecord = [this] { RunOperation(emView); };
    setWindowTitle(QStringLiteral("Справочник"));
    // The column table below names its bands by index: 0 is the main band, made here if the grid
    // has none, and 1 is the hidden description band added after it.
    TGridView *grid = Grid();
    if (grid->BandCount() == 0)
        grid->AddBand(TGridBand());
    TGridBand description;
    description.Caption = QStringLiteral("Описание");
    description.Visible = false;
    grid->AddBand(description);
    const struct {
        const char *caption;
        const char *field;
        int band;
    } columns[] = {
        {"Код*", "Kod", 0},    {"Сост.", "ConditionIconIndex", 0}, {"ID", "ID", 1},     {"Владелец", "Owner", 1},
        {"Время изменения", "ChangeTime", 1}, {"Объединена с", "LinkID", 1}, {"GUID", "GUID", 1},
    };
    // The field is compared through string_view because comparing two char pointers would compare
    // addresses, not text.
    for (const auto &column : columns) {
        QString caption = QString::fromUtf8(column.caption);
        // The older generation marks the code in front.
        if (OlderGeneration() && column.field == std::string_view("Kod"))
            caption = QStringLiteral("*Код");
        grid->MoveColumn(AddDesignedColumn(caption, QString::fromLatin1(column.field), true), column.band);
    }
    // These indexes are kept for later calls, so they are looked up after the loop has added and
    // moved the columns.
    m_kodColumn = grid->FindColumn(QStringLiteral("Kod"));
    m_stateColumn = grid->FindColumn(QStringLiteral("ConditionIconIndex"));
    m_linkColumn = grid->FindColumn(QStringLiteral("LinkID"));
    SetGridColumnKind(grid, m_stateColumn, TGridColumnKind::Image);
    SetGridColumnKind(grid, m_linkColumn, TGridColumnKind::Button);
    // This copy is taken after the column's kind was set to Image; taken earlier, the UpdateColumn
    // below would write the old kind back.
    TGridColumn state = grid->Column(m_stateColumn);
    state.Focusable = false;
    // The older generation describes its state pictures itself rather than by the states' names.
    if (OlderGeneration()) {
        const char *const descriptions[] = {
            "Новая", "Импортированная", "Не используется", "Действующая", "IMP", "NEW", "OK", "DEL"};
        // The position in the array is both the cell value and the picture index: a cell holding 3
        // shows picture 3 described as "Действующая".
        int image = 0;
        for (const char *description : descriptions) {
            state.Items.append({image, QString::fromUtf8(description), image});
            ++image;
        }
    }
    grid->UpdateColumn(m_stateColumn, state);
    grid->SetColumnReadOnly(m_stateColumn, true);
    grid->SetColumnReadOnly(grid->FindColumn(QStringLiteral("ChangeTime")), true);
    // The signal comes for whichever column's button was pressed; only the link column opens the
    // picker, which looks in the book of the list's own tree node, or in number 0 without a node.
    connect(grid, &TGridView::columnButtonClicked, this, [this](int column, int) {
        if (column != m_linkColumn)
            return;
        Guarded([this] {
            TFormTreeNode *node = ListNode();
            PickReferenceValue(GetSession(), ListController().GridDataSet(), node ? node->Num() : 0,
                               QStringLiteral("LinkId"), QStringLiteral("LinkId"), 0, QString(), QString(), true);
        });
    });

    m_condition = new QAction(QStringLiteral("Состояние"), this);
    m_condition->setObjectName(QStringLiteral("qrbCondition"));
    m_condition->setToolTip(QStringLiteral("Изменить состояние"));
    connect(m_condition, &QAction::triggered, this, [this] { Guarded([this] { ConditionClick(); }); });
    ToolButtonsPanel()->addAction(m_condition);

    m_showAll = new QAction(QStringLiteral("Показать все"), this);
    m_showAll->setObjectName(QStringLiteral("pmShowAllRecords"));
    m_showAll->setCheckable(true);
    // Qt has already switched the check mark when triggered arrives, so the refresh builds its
    // condition with the new value.
    connect(m_showAll, &QAction::triggered, this, [this] { Guarded([this] { RefreshExecute(); }); });
    if (m_mainMenu)
        m_mainMenu->addAction(m_showAll);
    m_executeLink = new QAction(QStringLiteral("Запустить объединение"), this);
    m_executeLink->setObjectName(QStringLiteral("pmExecuteLink"));
    connect(m_executeLink, &QAction::triggered, this, [this] { Guarded([this] { ExecuteLinkClick(); }); });
    if (m_mainMenu)
        m_mainMenu->addAction(m_executeLink);

    m_linkMenu = new QMenu(this);
    m_linkMenu->setObjectName(QStringLiteral("PopupMenuLink"));
    QAction *add = m_linkMenu->addAction(QStringLiteral("Добавить"));
    add->setObjectName(QStringLiteral("pmAddLink"));
    connect(add, &QAction::triggered, this, [this] { Guarded([this] { AddLinkClick(); }); });
    QAction *remove = m_linkMenu->addAction(QStringLiteral("Исключить"));
    remove->setObjectName(QStringLiteral("pmDelLink"));
    connect(remove, &QAction::triggered, this, [this] {
        Guarded([this] {
            const TObjectID id = CurrentLinkedID();
            if (!id.isNull())
                RemoveLink(id);
        });
    });

    // Stays hidden until ExecuteLinkClick has a report to show.
    m_linkResult = new QPlainTextEdit(ClientArea());
    m_linkResult->setObjectName(QStringLiteral("mLinkRes"));
    m_linkResult->setReadOnly(true);
    m_linkResult->hide();
    if (ClientArea()->layout())
        ClientArea()->layout()->addWidget(m_linkResult);
}

void TFormBaseCxGridNSI::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    // The handler installed so far is kept and called first, so this one adds to it instead of
    // replacing it. The shared check is looked up at each post, so one set after the form was
    // created still applies.
    auto inherited = ListController().Dataset()->BeforePost;
    ListController().Dataset()->BeforePost = [this, inherited](TDataSet *data) {
        if (inherited)
            inherited(data);
        if (TPDObject *record = ListController().CurrentObject(); record && BeforePostCheck())
            BeforePostCheck()(record);
    };
    // The main band takes a copy of the window title as it is now; a later change of the title
    // does not reach the band.
    TGridBand first = Grid()->Band(0);
    first.Caption = windowTitle();
    Grid()->SetBand(0, first);
}

// Either right is enough: administrator of the whole system or of this list's tree node.
bool TFormBaseCxGridNSI::IsAdmin() const
{
    return ListServices().IsAdministrator() || ListServices().IsTreeNodeAdmin(ListNode());
}

bool TFormBaseCxGridNSI::IsLinkNode() const
{
    TFormTreeNode *node = ListNode();
    return node && node->FilterName() == QLatin1String("LINK");
}

bool TFormBaseCxGridNSI::ShowAllRecords() const
{
    return m_showAll->isChecked();
}

// setChecked does not emit triggered, so the list has to be refreshed here explicitly.
void TFormBaseCxGridNSI::SetShowAllRecords(bool all)
{
    m_showAll->setChecked(all);
    RefreshExecute();
}

std::unique_ptr<TListBehaviour> TFormBaseCxGridNSI::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Extends the inherited condition with fragments that each begin with " and". For a user without
// admin rights, on an ordinary node with state 5 and the full view off, it adds the hidden states
// filter, " and condition_id=5" and " and link_id is null". The link node and administrators keep
// the linked records in view.
QString TFormBaseCxGridNSI::TBehaviour::WhereCondition()
{
    QString result = TListBehaviour::WhereCondition();
    if (!m_book->ShowAllRecords())
        result += HiddenStatesCondition;
    TFormTreeNode *node = m_book->ListNode();
    if (node && !node->ConditionID().isNull())
        result += QStringLiteral(" and condition_id=") + IDToStr(node->ConditionID());
    if (!m_book->IsLinkNode() && !m_book->IsAdmin())
        result += QStringLiteral(" and link_id is null");
    return result;
}

// List number 100 is the one AddLinkClick opens, with the current record's identifier as the
// filter value; that identifier becomes MainId here. Other numbers get null from this method.
TPDList *TFormBaseCxGridNSI::TBehaviour::CreateNumberedList()
{
    if (List().ListNumber != 100)
        return nullptr;
    // The record the duplicates are sought for is bound as :MainId.
    const TObjectID mainId = StrToID(Variant::ToString(m_book->FilterValue()));
    return ListBySQLFile<TPDList>(List().Session(), *ObjectClass(), QStringLiteral("CreateForLink"),
                                  {{QStringLiteral("MainId"), QVariant(qlonglong(mainId.toInt()))}}, true);
}

QString TFormBaseCxGridNSI::TBehaviour::DetailSQLFileName(int level) const
{
    // The same condition decides in FormShow whether the detail view gets its link menu, so the
    // two must change together.
    if (m_book->IsLinkNode() && ListServices().IsTreeNodeAdmin(m_book->ListNode()))
        return List().SettingsFiles().LinkDetailSQLFileName(level);
    return TListBehaviour::DetailSQLFileName(level);
}

void TFormBaseCxGridNSI::TBehaviour::AfterPostRecord()
{
    // The inherited step runs first; the code is filled in afterwards by a second save of the
    // object.
    TListBehaviour::AfterPostRecord();
    GiveIdentifierCode(m_book);
}

void TFormBaseCxGridNSI::FormShow()
{
    TGridView *grid = Grid();
    // The state icons: one item per state, its icon and its name.
    if (IRecordStates *states = RecordStates()) {
        Guarded([&] {
            grid->SetImages(states->Images(GetSession()));
            // The older generation takes the pictures but keeps the descriptions set in the
            // constructor.
            if (OlderGeneration())
                return;
            TGridColumn state = grid->Column(m_stateColumn);
            state.Items.clear();
            // The icon index serves as both value and picture, because the column is bound to
            // ConditionIconIndex and not to the state's identifier.
            for (const TRecordState &each : states->IconStates(GetSession()))
                state.Items.append({each.IconIndex, each.Name, each.IconIndex});
            grid->UpdateColumn(m_stateColumn, state);
        });
    }
    TFormBaseCxGrid::FormShow();
    const bool admin = IsAdmin();
    // Rights are applied on showing, when the tree node can be asked: only an administrator may
    // type a code or see the link and state identifier columns, where the grid has them.
    grid->SetColumnReadOnly(m_kodColumn, !admin);
    for (const char *field : {"LinkID", "ConditionID"}) {
        const int column = grid->FindColumn(QString::fromLatin1(field));
        if (column > 0)
            grid->SetColumnVisible(column, admin);
    }
    m_linkResult->hide();
    // The older generation shows no state column.
    if (OlderGeneration())
        grid->SetColumnVisible(m_stateColumn, false);
    if (IsLinkNode() && ListServices().IsTreeNodeAdmin(ListNode()) && !DetailViews().isEmpty()) {
        TGridView *detail = DetailViews().first();
        detail->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(detail, &QWidget::customContextMenuRequested, this,
                [this, detail](const QPoint &at) { m_linkMenu->popup(detail->mapToGlobal(at)); });
    }
}

// Reads the ID from the current row of the first detail view. A null identifier means there is no
// detail, row or ID field, and the menu's remove command then does nothing.
TObjectID TFormBaseCxGridNSI::CurrentLinkedID() const
{
    const QList<TGridView *> details = DetailViews();
    if (details.isEmpty())
        return TObjectID();
    TGridView *detail = details.first();
    TDataSet *data = detail->DataSet();
    const int row = detail->CurrentSourceRow();
    const TField *field = data ? data->FindField(QStringLiteral("ID")) : nullptr;
    if (!field || row < 0)
        return TObjectID();
    return StrToID(Variant::ToString(data->ValueAt(row, field)));
}

// An empty result means the state cannot be told: no state service, no active data, no rows or no
// ConditionID field. The callers forbid an action only when a state is known and denies it, so an
// empty result lets it through.
std::optional<TRecordState> TFormBaseCxGridNSI::CurrentState()
{
    IRecordStates *states = RecordStates();
    TDataSet *data = ListController().GridDataSet();
    if (!states || !data->Active() || data->IsEmpty())
        return std::nullopt;
    const TField *field = data->FindField(QStringLiteral("ConditionID"));
    if (!field)
        return std::nullopt;
    return states->State(GetSession(), StrToID(field->AsString()));
}

// Only shows a balloon and returns normally, so the caller must leave the action itself.
void TFormBaseCxGridNSI::Refuse(const QString &title, const QString &text)
{
    ShowTrayHint(title, text, ErrorIcon);
}

void TFormBaseCxGridNSI::TBehaviour::EditRecord()
{
    // A read-only list still shows any record in its dialog.
    const bool view = m_book->DialogClass() && (m_book->IsReadOnly() || List().ViewOnly);
    // Viewing skips the state check, so a record whose state forbids editing can still be opened
    // in the dialog.
    const auto state = view ? std::nullopt : m_book->CurrentState();
    if (state && !state->AllowsEdit()) {
        m_book->Refuse(QStringLiteral("Редактирование"), QStringLiteral("Редактирование запрещено"));
        return;
    }
    if (m_book->DialogClass())
        m_book->RunOperation(view ? emView : emEdit);
    else
        TListBehaviour::EditRecord();
}

void TFormBaseCxGridNSI::TBehaviour::DeleteRecords()
{
    // The refusal comes before the inherited deletion starts, so nothing has been removed by then.
    const auto state = m_book->CurrentState();
    if (state && !state->AllowsDelete()) {
        m_book->Refuse(QStringLiteral("Удаление"), QStringLiteral("Удаление запрещено"));
        return;
    }
    TListBehaviour::DeleteRecords();
}

// Writes only while the dataset is being edited and has the field; otherwise the call has no
// effect.
void TFormBaseCxGridNSI::SetCurrentField(const QString &field, const QVariant &value)
{
    TDataSet *data = ListController().GridDataSet();
    if (TField *f = data->FindField(field); f && data->IsEditing())
        f->SetAsVariant(value);
}

void TFormBaseCxGridNSI::TBehaviour::InsertRecord(bool copy)
{
    // Only copying asks the current record's state, since a plain addition does not draw on that
    // record.
    if (copy) {
        const auto state = m_book->CurrentState();
        if (state && !state->AllowsCopy()) {
            m_book->Refuse(QStringLiteral("Копирование"), QStringLiteral("Копирование запрещено"));
            return;
        }
    }
    if (m_book->DialogClass()) {
        if (!m_book->IsReadOnly() && !List().ViewOnly)
            m_book->RunOperation(copy ? emCopy : emAdd);
        return;
    }
    TDataSet *data = List().GridDataSet();
    // The defaults below belong to a row this call has started. If the dataset was already
    // inserting, or is not inserting afterwards, they are skipped so as not to overwrite values
    // the user has typed.
    const bool wasInserting = data->State() == TDataSetState::Insert;
    TListBehaviour::InsertRecord(copy);
    if (wasInserting || data->State() != TDataSetState::Insert)
        return;
    if (const TObjectID state = m_book->NewRecordState(copy); !state.isNull())
        m_book->SetCurrentField(QStringLiteral("ConditionID"), IDToStr(state));
    // The emptied code is replaced by the new record's identifier in GiveIdentifierCode, unless
    // the user enters one.
    if (copy && m_book->ClearCodeOnCopy())
        m_book->SetCurrentField(QStringLiteral("Kod"), QString());
}

void TFormBaseCxGridNSI::ChangeState(TObjectID state)
{
    IRecordStates *states = RecordStates();
    // The rows change together: an error on the way leaves every row as it was.
    TTransactionGuard transaction(GetSession());
    // A refused row is only passed over: with three rows selected and the second one's state
    // forbidding the change, the first and third are still changed and committed. Without a state
    // service no row is refused.
    ListController().ForEachSelected(
        QVariant(), false,
        [&](TPDObject *object, const QVariant &) {
            const QVariant current = GetPropValueByPath(object, QStringLiteral("ConditionID"));
            const auto own = states ? states->State(GetSession(), StrToID(Variant::ToString(current))) : std::nullopt;
            if (own && !own->AllowsStateChange()) {
                Refuse(QStringLiteral("Изменение состояния"), QStringLiteral("Изменение состояния запрещено"));
                return;
            }
            SetPropValueByPath(object, QStringLiteral("ConditionID"), QVariant::fromValue(state));
            object->Save();
        },
        true);
    transaction.Commit();
}

void TFormBaseCxGridNSI::ConditionClick()
{
    TDataSet *data = ListController().GridDataSet();
    if (!data->Active() || data->IsEmpty())
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.ListNumber = 3;
    params.AutoCommit = true;
    params.FilterValue = QVariantList{2, 0, ListServices().IsTreeNodeAdmin(ListNode())};
    // The pick runs before ChangeState opens its transaction, so no change is pending while the
    // user chooses.
    if (!SelectFromReferenceBook(1030, params)) {
        // The pick list commits by itself; what it left open in the session
        // ends with the cancelled pick.
        TTransactionGuard picked(GetSession());
        picked.Commit();
        return;
    }
    ChangeState(StrToID(Variant::ToString(params.KeyValue)));
}

// Offers the candidates for linking to the current record, picked from the same book. List number
// 100 and the current identifier as filter lead to CreateNumberedList in the list that opens.
void TFormBaseCxGridNSI::AddLinkClick()
{
    const QVariant current = ListController().CurrentID();
    if (!current.isValid())
        return;
    TFormTreeNode *node = ListNode();
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("id");
    params.ReadOnly = true;
    params.AutoCommit = true;
    params.ListNumber = 100;
    params.FilterValue = current;
    if (SelectFromReferenceBook(node ? node->Num() : 0, params))
        AddLink(StrToID(Variant::ToString(params.KeyValue)));
}

// The link is stored in the picked record and points to the current one: with 10 current and 25
// picked, record 25 gets LinkID 10. The list is read again only after the commit.
void TFormBaseCxGridNSI::AddLink(TObjectID linked)
{
    const TObjectID main = StrToID(ListController().CurrentID().toString());
    TTransactionGuard transaction(GetSession());
    TFWPtr<TPDObject> object(ListController().ObjectClass()->CreateById(GetSession(), linked));
    SetPropValueByPath(object.get(), QStringLiteral("LinkID"), QVariant::fromValue(main));
    object->Save();
    transaction.Commit();
    RefreshExecute();
}

// Writes a null LinkID into the linked record; the main record is not touched. Unlike in AddLink,
// the object is marked as modified by hand before the save.
void TFormBaseCxGridNSI::RemoveLink(TObjectID linked)
{
    TTransactionGuard transaction(GetSession());
    TFWPtr<TPDObject> object(ListController().ObjectClass()->CreateById(GetSession(), linked));
    SetPropValueByPath(object.get(), QStringLiteral("LinkID"), QVariant::fromValue(TObjectID()));
    object->SetModified(true);
    object->Save();
    transaction.Commit();
    RefreshExecute();
}

void TFormBaseCxGridNSI::ExecuteLinkClick()
{
    // A list without a class and a class without a mapper end in the same error, before the merge
    // command is built.
    const TPDClass *pdClass = ListController().ObjectClass();
    TDMObject *mapper = pdClass ? GetSession()->GetDMObjectForClass(pdClass) : nullptr;
    if (!mapper)
        throw Exception(QStringLiteral("Нет таблицы справочника"));
    const TConsoleCommand command = NsiMergeCommand(GetSession(), NsiMergeToolFolder(), mapper->TableName());
    QString output;
    RunConsoleCommand(command, output);
    // The tool's report takes the place of the first line of the memo.
    QStringList lines = m_linkResult->toPlainText().split(QLatin1Char('\n'));
    if (lines.isEmpty())
        lines << QString();
    lines[0] = output;
    m_linkResult->setPlainText(lines.join(QLatin1Char('\n')));
    m_linkResult->show();
    // The list is read again because the merge runs outside this form's own objects.
    RefreshExecute();
}

// The number under which new and copied records look up their state: the tree node's, or the form
// class's own when the list has no node.
int TFormBaseCxGridNSI::BookNumber() const
{
    TFormTreeNode *node = ListNode();
    return node ? node->Num() : FormClass().GetTreeID();
}

// A null identifier means there is no state to give; both callers then leave ConditionID as it is.
TObjectID TFormBaseCxGridNSI::NewRecordState(bool copy)
{
    IRecordStates *states = RecordStates();
    if (!states)
        return TObjectID();
    return copy ? states->CopyState(GetSession(), BookNumber()) : states->InsertState(GetSession(), BookNumber());
}

// Does for a dialog's object what InsertRecord does for a row in the grid; the edit and view modes
// leave the state untouched.
void TFormBaseCxGridNSI::GiveNewRecordState(TPDObject *object, int mode)
{
    if (mode != emAdd && mode != emCopy)
        return;
    if (const TObjectID state = NewRecordState(mode == emCopy); !state.isNull())
        SetPropValueByPath(object, QStringLiteral("ConditionID"), QVariant::fromValue(state));
}

QVariant TFormBaseCxGridNSI::FilterValue() const
{
    TParamsCxGrid *params = GridParams();
    return params ? params->FilterValue : QVariant();
}

TPDList *TFormBaseCxGridNSI::CreateLikeNameList()
{
    return CreateLikeNameList(FilterValue());
}

// The value goes in upper case as the aName parameter of the CreateLikeName query. The overload
// without arguments uses the list's own filter value.
TPDList *TFormBaseCxGridNSI::CreateLikeNameList(const QVariant &value)
{
    return TPDList::CreateBySQLFile<TPDList>(GetSession(), ListController().ObjectClass(),
                                             UpperCp1251(Variant::ToString(value)), QStringLiteral("aName"),
                                             QStringLiteral("CreateLikeName"));
}

void TFormBaseCxGridNSI::AddColumns(const QList<QPair<QString, QString>> &captionsAndFields)
{
    for (const auto &column : captionsAndFields)
        AddDesignedColumn(column.first, column.second);
}

void TFormBaseCxGridNSI::SetCodeCaption(const QString &caption)
{
    TGridColumn kod = Grid()->Column(m_kodColumn);
    kod.Caption = caption;
    Grid()->UpdateColumn(m_kodColumn, kod);
}

// Opens the dialog for one operation and answers with its outcome. False also comes back when
// there is no dialog or object class, or when a mode other than adding finds no current record.
bool TFormBaseCxGridNSI::RunOperation(int mode)
{
    const TFormClass *dialog = DialogClass();
    if (!dialog || !ListController().ObjectClass())
        return false;
    if (mode != emAdd && !ListController().CurrentObject())
        return false;
    TProcOperationsParams operation;
    operation.Session = GetSession();
    operation.Mode = mode;
    operation.Dataset = ListController().GridDataSet();
    operation.TreeNode = ListNode();
    operation.ObjectClass = ListController().ObjectClass();
    operation.DialogClass = dialog;
    operation.Value = FilterValue();
    TParamsCxGrid *params = GridParams();
    // A list that does not commit by itself leaves the transaction to whoever opened it; without
    // parameters the operation uses its own.
    operation.UseTransaction = !params || params->AutoCommit;
    // The default state is set before PrepareNewRecord, so a book's own preparation sees it and
    // can replace it.
    GiveNewRecordState(operation.GetObject(), mode);
    if (mode == emAdd || mode == emCopy)
        PrepareNewRecord(operation.GetObject(), mode);
    // The list is read again: an added record must show.
    operation.RefreshAction = [this] {
        // The caches go first, so that the list is not filled again from objects read before the
        // operation.
        GetSession()->ClearCaches();
        ListController().LoadList();
    };
    return operation.Execute();
}

// The same reference book built on the older list generation: only the generation passed on
// differs, and the OlderGeneration branches above adapt captions, state pictures and the state
// column to it.
TFormBaseNSI::TFormBaseNSI(QWidget *owner, const TPDClass *pdClass, const TPDListClass *listClass,
                           const TFormClass *dialogClass)
    : TFormBaseCxGridNSI(owner, pdClass, listClass, dialogClass, TListGeneration::DBGrid())
{}
