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

const QString HiddenStatesCondition = QStringLiteral(
    " and (condition_id is null  or condition_id in (select flow_condition_id ID from flow_condition where "
    "type_object = 2 and type_condition<>1))");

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

void SetGridColumnKind(TGridView *grid, int column, TGridColumnKind kind)
{
    TGridColumn value = grid->Column(column);
    value.Kind = kind;
    grid->UpdateColumn(column, value);
}

void GiveIdentifierCode(TFormBaseCxGrid *form)
{
    TPDObject *object = form->CurrentObject();
    TField *kod = form->Dataset()->FindField(QStringLiteral("Kod"));
    if (!object || !kod || !kod->AsString().isEmpty())
        return;
    SetPropValueByPath(object, QStringLiteral("Kod"), IDToStr(object->GetID()));
    object->Save();
    // The row reads the object: the views only need to show it again.
    form->Dataset()->DisableControls();
    form->Dataset()->EnableControls();
}

template<class TListForm>
TNsiGridForm<TListForm>::TNsiGridForm(QWidget *owner, const TPDClass *pdClass, const TPDListClass *listClass,
                                      const TFormClass *dialogClass)
    : TListForm(owner), m_pdClass(pdClass), m_listClass(listClass), m_dialogClass(dialogClass)
{
    if (m_dialogClass)
        this->OnViewRecord = [this] { RunOperation(emView); };
    this->setWindowTitle(QStringLiteral("Справочник"));
    TGridView *grid = this->Grid();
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
    for (const auto &column : columns) {
        QString caption = QString::fromUtf8(column.caption);
        // The older generation marks the code in front.
        if (OlderGeneration && column.field == std::string_view("Kod"))
            caption = QStringLiteral("*Код");
        grid->MoveColumn(this->AddDesignedColumn(caption, QString::fromLatin1(column.field), true), column.band);
    }
    m_kodColumn = grid->FindColumn(QStringLiteral("Kod"));
    m_stateColumn = grid->FindColumn(QStringLiteral("ConditionIconIndex"));
    m_linkColumn = grid->FindColumn(QStringLiteral("LinkID"));
    SetGridColumnKind(grid, m_stateColumn, TGridColumnKind::Image);
    SetGridColumnKind(grid, m_linkColumn, TGridColumnKind::Button);
    TGridColumn state = grid->Column(m_stateColumn);
    state.Focusable = false;
    grid->UpdateColumn(m_stateColumn, state);
    grid->SetColumnReadOnly(m_stateColumn, true);
    grid->SetColumnReadOnly(grid->FindColumn(QStringLiteral("ChangeTime")), true);
    this->connect(grid, &TGridView::columnButtonClicked, this, [this](int column, int) {
        if (column != m_linkColumn)
            return;
        Guarded([this] {
            TFormTreeNode *node = this->ListNode();
            PickReferenceValue(this->GridDataSet(), node ? node->Num() : 0, QStringLiteral("LinkId"),
                               QStringLiteral("LinkId"), 0, QString(), QString(), true);
        });
    });

    m_condition = new QAction(QStringLiteral("Состояние"), this);
    m_condition->setObjectName(QStringLiteral("qrbCondition"));
    m_condition->setToolTip(QStringLiteral("Изменить состояние"));
    this->connect(m_condition, &QAction::triggered, this, [this] { Guarded([this] { ConditionClick(); }); });
    this->ToolButtonsPanel()->addAction(m_condition);

    m_showAll = new QAction(QStringLiteral("Показать все"), this);
    m_showAll->setObjectName(QStringLiteral("pmShowAllRecords"));
    m_showAll->setCheckable(true);
    this->connect(m_showAll, &QAction::triggered, this, [this] { Guarded([this] { this->RefreshExecute(); }); });
    if (this->m_mainMenu)
        this->m_mainMenu->addAction(m_showAll);
    m_executeLink = new QAction(QStringLiteral("Запустить объединение"), this);
    m_executeLink->setObjectName(QStringLiteral("pmExecuteLink"));
    this->connect(m_executeLink, &QAction::triggered, this, [this] { Guarded([this] { ExecuteLinkClick(); }); });
    if (this->m_mainMenu)
        this->m_mainMenu->addAction(m_executeLink);

    m_linkMenu = new QMenu(this);
    m_linkMenu->setObjectName(QStringLiteral("PopupMenuLink"));
    QAction *add = m_linkMenu->addAction(QStringLiteral("Добавить"));
    add->setObjectName(QStringLiteral("pmAddLink"));
    this->connect(add, &QAction::triggered, this, [this] { Guarded([this] { AddLinkClick(); }); });
    QAction *remove = m_linkMenu->addAction(QStringLiteral("Исключить"));
    remove->setObjectName(QStringLiteral("pmDelLink"));
    this->connect(remove, &QAction::triggered, this, [this] {
        Guarded([this] {
            const TObjectID id = CurrentLinkedID();
            if (!id.isNull())
                RemoveLink(id);
        });
    });

    m_linkResult = new QPlainTextEdit(this->ClientArea());
    m_linkResult->setObjectName(QStringLiteral("mLinkRes"));
    m_linkResult->setReadOnly(true);
    m_linkResult->hide();
    if (this->ClientArea()->layout())
        this->ClientArea()->layout()->addWidget(m_linkResult);
}

template<class TListForm>
void TNsiGridForm<TListForm>::FormCreate()
{
    TListForm::FormCreate();
    auto inherited = this->Dataset()->BeforePost;
    this->Dataset()->BeforePost = [this, inherited](TDataSet *data) {
        if (inherited)
            inherited(data);
        if (TPDObject *record = this->CurrentObject(); record && BeforePostCheck())
            BeforePostCheck()(record);
    };
    TGridBand first = this->Grid()->Band(0);
    first.Caption = this->windowTitle();
    this->Grid()->SetBand(0, first);
}

template<class TListForm>
bool TNsiGridForm<TListForm>::IsAdmin() const
{
    return ListServices().IsAdministrator() || ListServices().IsTreeNodeAdmin(this->ListNode());
}

template<class TListForm>
bool TNsiGridForm<TListForm>::IsLinkNode() const
{
    TFormTreeNode *node = this->ListNode();
    return node && node->FilterName() == QLatin1String("LINK");
}

template<class TListForm>
bool TNsiGridForm<TListForm>::ShowAllRecords() const
{
    return m_showAll->isChecked();
}

template<class TListForm>
void TNsiGridForm<TListForm>::SetShowAllRecords(bool all)
{
    m_showAll->setChecked(all);
    this->RefreshExecute();
}

template<class TListForm>
QString TNsiGridForm<TListForm>::GetWhereCondition()
{
    QString result = TListForm::GetWhereCondition();
    if (!ShowAllRecords())
        result += HiddenStatesCondition;
    TFormTreeNode *node = this->ListNode();
    if (node && !node->ConditionID().isNull())
        result += QStringLiteral(" and condition_id=") + IDToStr(node->ConditionID());
    if (!IsLinkNode() && !IsAdmin())
        result += QStringLiteral(" and link_id is null");
    return result;
}

template<class TListForm>
TPDList *TNsiGridForm<TListForm>::CreateNumberedList()
{
    if (this->ListNumber != 100)
        return nullptr;
    // The record the duplicates are sought for is bound as :MainId.
    const TObjectID mainId = StrToID(Variant::ToString(FilterValue()));
    return ListBySQLFile<TPDList>(this->GetSession(), *GetPDObjectClass(), QStringLiteral("CreateForLink"),
                                  {{QStringLiteral("MainId"), QVariant(qlonglong(mainId.toInt()))}}, true);
}

template<class TListForm>
QString TNsiGridForm<TListForm>::GetDetailSQLFileName(int level) const
{
    if (IsLinkNode() && ListServices().IsTreeNodeAdmin(this->ListNode()))
        return this->SettingsFiles().LinkDetailSQLFileName(level);
    return TListForm::GetDetailSQLFileName(level);
}

template<class TListForm>
void TNsiGridForm<TListForm>::AfterPostRecord()
{
    TListForm::AfterPostRecord();
    GiveIdentifierCode(this);
}

template<class TListForm>
void TNsiGridForm<TListForm>::FormShow()
{
    TGridView *grid = this->Grid();
    // The state icons: one item per state, its icon and its name.
    if (IRecordStates *states = RecordStates()) {
        Guarded([&] {
            grid->SetImages(states->Images(this->GetSession()));
            TGridColumn state = grid->Column(m_stateColumn);
            state.Items.clear();
            for (const TRecordState &each : states->IconStates(this->GetSession()))
                state.Items.append({each.IconIndex, each.Name, each.IconIndex});
            grid->UpdateColumn(m_stateColumn, state);
        });
    }
    TListForm::FormShow();
    const bool admin = IsAdmin();
    grid->SetColumnReadOnly(m_kodColumn, !admin);
    for (const char *field : {"LinkID", "ConditionID"}) {
        const int column = grid->FindColumn(QString::fromLatin1(field));
        if (column > 0)
            grid->SetColumnVisible(column, admin);
    }
    m_linkResult->hide();
    // The older generation shows no state column.
    if (OlderGeneration)
        grid->SetColumnVisible(m_stateColumn, false);
    if (IsLinkNode() && ListServices().IsTreeNodeAdmin(this->ListNode()) && !this->DetailViews().isEmpty()) {
        TGridView *detail = this->DetailViews().first();
        detail->setContextMenuPolicy(Qt::CustomContextMenu);
        this->connect(detail, &QWidget::customContextMenuRequested, this,
                      [this, detail](const QPoint &at) { m_linkMenu->popup(detail->mapToGlobal(at)); });
    }
}

template<class TListForm>
TObjectID TNsiGridForm<TListForm>::CurrentLinkedID() const
{
    const QList<TGridView *> details = this->DetailViews();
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

template<class TListForm>
std::optional<TRecordState> TNsiGridForm<TListForm>::CurrentState()
{
    IRecordStates *states = RecordStates();
    TDataSet *data = this->GridDataSet();
    if (!states || !data->Active() || data->IsEmpty())
        return std::nullopt;
    const TField *field = data->FindField(QStringLiteral("ConditionID"));
    if (!field)
        return std::nullopt;
    return states->State(this->GetSession(), StrToID(field->AsString()));
}

template<class TListForm>
void TNsiGridForm<TListForm>::Refuse(const QString &title, const QString &text)
{
    ShowTrayHint(title, text, ErrorIcon);
}

template<class TListForm>
void TNsiGridForm<TListForm>::EditExecute()
{
    // A read-only list still shows any record in its dialog.
    const bool view = DialogClass() && (this->IsReadOnly() || this->ViewOnly);
    const auto state = view ? std::nullopt : CurrentState();
    if (state && !state->AllowsEdit()) {
        Refuse(QStringLiteral("Редактирование"), QStringLiteral("Редактирование запрещено"));
        return;
    }
    if (DialogClass())
        RunOperation(view ? emView : emEdit);
    else
        TListForm::EditExecute();
}

template<class TListForm>
void TNsiGridForm<TListForm>::DeleteExecute()
{
    const auto state = CurrentState();
    if (state && !state->AllowsDelete()) {
        Refuse(QStringLiteral("Удаление"), QStringLiteral("Удаление запрещено"));
        return;
    }
    TListForm::DeleteExecute();
}

template<class TListForm>
void TNsiGridForm<TListForm>::SetCurrentField(const QString &field, const QVariant &value)
{
    TDataSet *data = this->GridDataSet();
    if (TField *f = data->FindField(field); f && data->IsEditing())
        f->SetAsVariant(value);
}

template<class TListForm>
void TNsiGridForm<TListForm>::InsertExecute(bool copy)
{
    if (copy) {
        const auto state = CurrentState();
        if (state && !state->AllowsCopy()) {
            Refuse(QStringLiteral("Копирование"), QStringLiteral("Копирование запрещено"));
            return;
        }
    }
    if (DialogClass()) {
        if (!this->IsReadOnly() && !this->ViewOnly)
            RunOperation(copy ? emCopy : emAdd);
        return;
    }
    TDataSet *data = this->GridDataSet();
    const bool wasInserting = data->State() == TDataSetState::Insert;
    TListForm::InsertExecute(copy);
    if (wasInserting || data->State() != TDataSetState::Insert)
        return;
    if (const TObjectID state = NewRecordState(copy); !state.isNull())
        SetCurrentField(QStringLiteral("ConditionID"), IDToStr(state));
    if (copy && ClearCodeOnCopy())
        SetCurrentField(QStringLiteral("Kod"), QString());
}

template<class TListForm>
void TNsiGridForm<TListForm>::ChangeState(TObjectID state)
{
    IRecordStates *states = RecordStates();
    // The rows change together: an error on the way leaves every row as it was.
    TTransactionGuard transaction(this->GetSession());
    this->ForEachSelected(
        QVariant(), false,
        [&](TPDObject *object, const QVariant &) {
            const QVariant current = GetPropValueByPath(object, QStringLiteral("ConditionID"));
            const auto own =
                states ? states->State(this->GetSession(), StrToID(Variant::ToString(current))) : std::nullopt;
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

template<class TListForm>
void TNsiGridForm<TListForm>::ConditionClick()
{
    TDataSet *data = this->GridDataSet();
    if (!data->Active() || data->IsEmpty())
        return;
    TSelectParams params;
    params.ListNumber = 3;
    params.AutoCommit = true;
    params.FilterValue = QVariantList{2, 0, ListServices().IsTreeNodeAdmin(this->ListNode())};
    if (!SelectFromReferenceBook(1030, params)) {
        this->GetSession()->Commit();
        return;
    }
    ChangeState(StrToID(Variant::ToString(params.KeyValue)));
}

template<class TListForm>
void TNsiGridForm<TListForm>::AddLinkClick()
{
    const QVariant current = this->CurrentID();
    if (!current.isValid())
        return;
    TFormTreeNode *node = this->ListNode();
    TSelectParams params;
    params.KeyField = QStringLiteral("id");
    params.ReadOnly = true;
    params.AutoCommit = true;
    params.ListNumber = 100;
    params.FilterValue = current;
    if (SelectFromReferenceBook(node ? node->Num() : 0, params))
        AddLink(StrToID(Variant::ToString(params.KeyValue)));
}

template<class TListForm>
void TNsiGridForm<TListForm>::AddLink(TObjectID linked)
{
    const TObjectID main = StrToID(this->CurrentID().toString());
    TTransactionGuard transaction(this->GetSession());
    TFWPtr<TPDObject> object(GetPDObjectClass()->CreateById(this->GetSession(), linked));
    SetPropValueByPath(object.get(), QStringLiteral("LinkID"), QVariant::fromValue(main));
    object->Save();
    transaction.Commit();
    this->RefreshExecute();
}

template<class TListForm>
void TNsiGridForm<TListForm>::RemoveLink(TObjectID linked)
{
    TTransactionGuard transaction(this->GetSession());
    TFWPtr<TPDObject> object(GetPDObjectClass()->CreateById(this->GetSession(), linked));
    SetPropValueByPath(object.get(), QStringLiteral("LinkID"), QVariant::fromValue(TObjectID()));
    object->SetModified(true);
    object->Save();
    transaction.Commit();
    this->RefreshExecute();
}

template<class TListForm>
void TNsiGridForm<TListForm>::ExecuteLinkClick()
{
    const TPDClass *pdClass = GetPDObjectClass();
    TDMObject *mapper = pdClass ? this->GetSession()->GetDMObjectForClass(pdClass) : nullptr;
    if (!mapper)
        throw Exception(QStringLiteral("Нет таблицы справочника"));
    const TConsoleCommand command = NsiMergeCommand(this->GetSession(), NsiMergeToolFolder(), mapper->TableName());
    QString output;
    RunConsoleCommand(command, output);
    // The tool's report takes the place of the first line of the memo.
    QStringList lines = m_linkResult->toPlainText().split(QLatin1Char('\n'));
    if (lines.isEmpty())
        lines << QString();
    lines[0] = output;
    m_linkResult->setPlainText(lines.join(QLatin1Char('\n')));
    m_linkResult->show();
    this->RefreshExecute();
}

template<class TListForm>
int TNsiGridForm<TListForm>::BookNumber() const
{
    TFormTreeNode *node = this->ListNode();
    return node ? node->Num() : this->FormClass().GetTreeID();
}

template<class TListForm>
TObjectID TNsiGridForm<TListForm>::NewRecordState(bool copy)
{
    IRecordStates *states = RecordStates();
    if (!states)
        return TObjectID();
    return copy ? states->CopyState(this->GetSession(), BookNumber())
                : states->InsertState(this->GetSession(), BookNumber());
}

template<class TListForm>
void TNsiGridForm<TListForm>::GiveNewRecordState(TPDObject *object, int mode)
{
    if (mode != emAdd && mode != emCopy)
        return;
    if (const TObjectID state = NewRecordState(mode == emCopy); !state.isNull())
        SetPropValueByPath(object, QStringLiteral("ConditionID"), QVariant::fromValue(state));
}

template<class TListForm>
const TPDClass *TNsiGridForm<TListForm>::GetPDObjectClass() const
{
    return m_pdClass ? m_pdClass : TListForm::GetPDObjectClass();
}

template<class TListForm>
const TPDListClass *TNsiGridForm<TListForm>::GetPDListClass() const
{
    return m_listClass ? m_listClass : TListForm::GetPDListClass();
}

template<class TListForm>
QVariant TNsiGridForm<TListForm>::FilterValue() const
{
    TParamsCxGrid *params = this->GridParams();
    return params ? params->FilterValue : QVariant();
}

template<class TListForm>
TPDList *TNsiGridForm<TListForm>::CreateLikeNameList()
{
    return CreateLikeNameList(FilterValue());
}

template<class TListForm>
TPDList *TNsiGridForm<TListForm>::CreateLikeNameList(const QVariant &value)
{
    return TPDList::CreateBySQLFile<TPDList>(this->GetSession(), GetPDObjectClass(),
                                             UpperCp1251(Variant::ToString(value)), QStringLiteral("aName"),
                                             QStringLiteral("CreateLikeName"));
}

template<class TListForm>
void TNsiGridForm<TListForm>::AddColumns(const QList<QPair<QString, QString>> &captionsAndFields)
{
    for (const auto &column : captionsAndFields)
        this->AddDesignedColumn(column.first, column.second);
}

template<class TListForm>
void TNsiGridForm<TListForm>::SetCodeCaption(const QString &caption)
{
    TGridColumn kod = this->Grid()->Column(m_kodColumn);
    kod.Caption = caption;
    this->Grid()->UpdateColumn(m_kodColumn, kod);
}

template<class TListForm>
bool TNsiGridForm<TListForm>::RunOperation(int mode)
{
    const TFormClass *dialog = DialogClass();
    if (!dialog || !GetPDObjectClass())
        return false;
    if (mode != emAdd && !this->CurrentObject())
        return false;
    TProcOperationsParams operation;
    operation.Session = this->GetSession();
    operation.Mode = mode;
    operation.Dataset = this->GridDataSet();
    operation.TreeNode = this->ListNode();
    operation.ObjectClass = GetPDObjectClass();
    operation.DialogClass = dialog;
    operation.Value = FilterValue();
    TParamsCxGrid *params = this->GridParams();
    operation.UseTransaction = !params || params->AutoCommit;
    GiveNewRecordState(operation.GetObject(), mode);
    if (mode == emAdd || mode == emCopy)
        PrepareNewRecord(operation.GetObject(), mode);
    // The list is read again: an added record must show.
    operation.RefreshAction = [this] {
        this->GetSession()->ClearCaches();
        this->LoadList();
    };
    return operation.Execute();
}

template class TNsiGridForm<TFormBaseCxGrid>;
template class TNsiGridForm<TFormBaseDBGrid>;
