/*
 * Builds four dictionary list forms: entry analytics, the chart of accounts, the chart of accounts
 * for entries, and goods. Each constructor binds the list controller to a row class and a list
 * class, declares the dataset fields and only then lays out the grid columns that show them. The
 * list number and the filter value given by the opener choose which rows a nested behaviour class
 * loads. FormCreate chains the form's own steps onto the dataset events the base form has set, so
 * it calls the base first. Column tab stops follow the current row and are recomputed on
 * scrolling, showing and, for accounts, editing.
 */
#include "accounts/fin_account_forms.h"

#include "accounts/fin_tmc.h"
#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_ref_grid.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "txt/fw_codepage.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>

namespace {

// The form's own step before what the event did so far.
void RunFirst(TDataSet::TDataSetNotify &event, TDataSet::TDataSetNotify first)
{
    // The init-capture copies the old handler before the assignment replaces it, so the chain does
    // not call itself. If the first step throws, the previous handler does not run, which lets a
    // check stop what follows it.
    event = [first, previous = event](TDataSet *data) {
        first(data);
        if (previous)
            previous(data);
    };
}

// The form's own step after what the event did so far.
void RunAfter(TDataSet::TDataSetNotify &event, TDataSet::TDataSetNotify next)
{
    // Here the earlier handler runs first, so the added step sees the values it has left in the
    // row. If the earlier handler throws, the added step is skipped.
    event = [next, previous = event](TDataSet *data) {
        if (previous)
            previous(data);
        next(data);
    };
}

// The value the opener passed to the form; an invalid QVariant when the form was opened without
// grid parameters, so callers need no null check.
QVariant OpenerFilter(const TFormBaseCxGrid *form)
{
    const TParamsCxGrid *params = form->GridParams();
    return params ? params->FilterValue : QVariant();
}

// Treats a single value as a list of one. For 12, index 0 gives 12 and index 1 an invalid
// QVariant; for the list {12, "pdr"}, index 1 gives "pdr". An index past the end of a list is also
// invalid rather than an error.
QVariant ElementOf(const QVariant &value, int index)
{
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList().value(index);
    return index == 0 ? value : QVariant();
}

// A designed column in a band, of a kind, shown or hidden.
int PlaceColumn(TGridView *grid, int column, int band, TGridColumnKind kind = TGridColumnKind::Text,
                bool visible = true)
{
    // Column() is edited as a copy, so the new kind takes effect only through UpdateColumn. The
    // column's index is returned unchanged, which lets callers nest this around AddDesignedColumn
    // and keep the result.
    TGridColumn value = grid->Column(column);
    value.Kind = kind;
    grid->UpdateColumn(column, value);
    grid->MoveColumn(column, band);
    grid->SetColumnVisible(column, visible);
    return column;
}

// A check column of "T" (checked) and "F".
void MakeFlagColumn(TGridView *grid, int column)
{
    // The checked and unchecked values must match the letters in the field:
    // UpdateRevaluationColumns compares the same kind of flag with "T".
    TGridColumn value = grid->Column(column);
    value.Kind = TGridColumnKind::Check;
    value.CheckedValue = QStringLiteral("T");
    value.UncheckedValue = QStringLiteral("F");
    grid->UpdateColumn(column, value);
}

// Owner and change time: no tab stops.
void MakeInfoColumn(TGridView *grid, int column)
{
    TGridColumn value = grid->Column(column);
    value.Focusable = false;
    value.ReadOnly = true;
    grid->UpdateColumn(column, value);
}

// Re-applies the read-only look after a column's tab stop changed.
void ReapplyReadOnlyLook(TFormBaseCxGrid *form)
{
    // Either source is enough to make the grid read-only: the form itself or a list opened for
    // viewing only.
    form->SetCxGridReadOnly(form->IsReadOnly() || form->ListController().ViewOnly);
}

// Sets whether the column can take the focus; its ReadOnly setting is not touched. A negative
// index, meaning no such column, is ignored. Callers follow this with the read-only look, since
// the column's settings were just written back.
void SetColumnTabStop(TGridView *grid, int column, bool tabStop)
{
    if (column < 0)
        return;
    TGridColumn value = grid->Column(column);
    value.Focusable = tabStop;
    grid->UpdateColumn(column, value);
}

} // namespace

// --- the entry dictionary ---

TFormWireNSIDict::TFormWireNSIDict(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdWireNsi::Class());
    ListController().SetListClass(&TpdWireNsiList::Class());
    setWindowTitle(QStringLiteral("Справочник аналитик бухгалтерского учета"));
    DeclareListFields(ListController().Dataset(), &TpdWireNsi::staticMetaObject, {});
    TGridView *grid = Grid();
    AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    // The pictures are the grid's images 0 ("Удалена") and 1 ("Закрыта"); 0 in the row shows none.
    grid->SetImages(
        {style()->standardIcon(QStyle::SP_TrashIcon), style()->standardIcon(QStyle::SP_DialogCancelButton)});
    // Caption, row field and picture index for each mark. The index refers to the order of the
    // SetImages list above, so the two must be changed together.
    const struct
    {
        const char *caption;
        const char *field;
        int image;
    } marks[] = {{"Удалена", "IsLinked", 0}, {"Закрыта", "NotActive", 1}};
    for (const auto &mark : marks) {
        const int column = AddDesignedColumn(QString::fromUtf8(mark.caption), QString::fromLatin1(mark.field));
        TGridColumn value = grid->Column(column);
        value.Kind = TGridColumnKind::Image;
        // Only the value 1 is mapped to a picture; the empty string is the item's text.
        value.Items = {{1, QString(), mark.image}};
        value.ReadOnly = true;
        grid->UpdateColumn(column, value);
    }
    MakeInfoColumn(grid, AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner")));
    MakeInfoColumn(grid, AddDesignedColumn(QStringLiteral("Время изменения"), QStringLiteral("ChangeTime")));
}

QVariant TFormWireNSIDict::FilterElement(int index) const
{
    return ElementOf(OpenerFilter(this), index);
}

// Owner and change time are shown to administrators only, where an administrator of the tree node
// the list belongs to counts as well. In SQL mode the columns are left as the base form showed
// them.
void TFormWireNSIDict::FormShow()
{
    TFormBaseEQGrid::FormShow();
    if (ListController().SQLMode)
        return;
    const bool admin = ListServices().IsAdministrator() || ListServices().IsTreeNodeAdmin(ListNode());
    for (const char *field : {"Owner", "ChangeTime"})
        Grid()->SetColumnVisible(Grid()->FindColumn(QString::fromLatin1(field)), admin);
}

// Search by name or code, list number 5; other numbers go to the base form. A list value {text, x,
// y} brings its own two restrictions. A plain text takes them from the opener's filter, elements 0
// and 1, so a search typed in a form opened for one parent stays within that parent.
TPDList *TFormWireNSIDict::FindByValue(int listNumber, const QVariant &value)
{
    if (listNumber != 5)
        return TFormBaseEQGrid::FindByValue(listNumber, value);
    if (value.typeId() == QMetaType::QVariantList)
        return TpdWireNsiList::CreateLikeNameKod(GetSession(), Variant::ToString(ElementOf(value, 0)),
                                                 ElementOf(value, 1), ElementOf(value, 2));
    return TpdWireNsiList::CreateLikeNameKod(GetSession(), Variant::ToString(value), FilterElement(0),
                                             FilterElement(1));
}

// Chooses the rows of the entry dictionary by list number and adds the matching parameter and
// condition for SQL mode. What the opener asked for is read through the owner form's FilterElement
// on each call, not kept here.
class TFormWireNSIDict::TBehaviour : public TFormBehaviour<TFormWireNSIDict, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override
    {
        TDMSession *session = List().Session();
        // Lists 2 and 4 both select by the parent in filter element 0, but list 2 also passes
        // element 1. List 5 goes through the same FindByValue as a search, with the whole opener
        // filter as its value.
        switch (List().ListNumber) {
        case 1: return TpdWireNsiList::CreateParentList(session);
        case 2:
            return TpdWireNsiList::CreateByParentIdActive(session, Owner().FilterElement(0), Owner().FilterElement(1));
        case 3: return TpdWireNsiList::CreateParentListByBalanceArticle(session, Owner().FilterElement(0));
        case 4: return TpdWireNsiList::CreateByParentId(session, Owner().FilterElement(0));
        case 5: return Owner().FindByValue(5, OpenerFilter(&Owner()));
        default: return TListBehaviour::CreateNumberedList();
        }
    }

    void AddSQLParams(QStringList &params) override
    {
        // Parameters are appended as a name followed by its value, so both must be added together.
        // ParentTableName is present for every list number and is empty except for list 2.
        TListBehaviour::AddSQLParams(params);
        params << QStringLiteral("ParentTableName")
               << (List().ListNumber == 2 ? Variant::ToString(Owner().FilterElement(1)) : QString());
    }

    QString WhereCondition() override
    {
        // The added text starts with " and ", so the base condition must not be empty. With list 2
        // in SQL mode and " 12 " as filter element 0, the result ends in " and a.parent_id=12".
        QString condition = TListBehaviour::WhereCondition();
        // The kind goes into the text as a number, whatever the opener gave.
        if (List().ListNumber == 2 && List().SettingsFiles().SQLMode())
            condition += QStringLiteral(" and a.parent_id=") +
                         IDToStr(StrToID(Variant::ToString(Owner().FilterElement(0)).trimmed()));
        return condition;
    }
};

std::unique_ptr<TListBehaviour> TFormWireNSIDict::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- the chart of accounts ---

TFormBalanceArticle::TFormBalanceArticle(QWidget *owner) : TFormBaseSpr(owner)
{
    ListController().SetObjectClass(&TpdBalanceArticle::Class());
    ListController().SetListClass(&TpdBalanceArticleList::Class());
    setWindowTitle(QStringLiteral("План счетов"));
    DeclareListFields(ListController().Dataset(), &TpdBalanceArticle::staticMetaObject, {});
    TGridView *grid = Grid();
    TGridBand account;
    account.Caption = QStringLiteral("Счет");
    account.Fixed = TGridFixedKind::Left;
    TGridBand about;
    about.Caption = QStringLiteral("Описание");
    TGridBand other;
    other.Caption = QStringLiteral("Прочее");
    TGridBand revaluation;
    revaluation.Caption = QStringLiteral("Дооценка");
    // The order given here fixes the band numbers used by PlaceColumn below: 0 account, 1
    // description, 2 other, 3 revaluation. Inserting a band in the middle shifts every later
    // number.
    grid->SetBands({account, about, other, revaluation});
    grid->SetShowBands(true);

    const int kod = PlaceColumn(grid, AddDesignedColumn(QStringLiteral("№"), QStringLiteral("Kod")), 0);
    PlaceColumn(grid, AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("ShortName")), 0, TGridColumnKind::Text,
                false);
    // This column already comes from the base form, so it is found by name and moved rather than
    // added; the owner and change time columns below are handled the same way.
    PlaceColumn(grid, grid->FindColumn(QStringLiteral("DBGridNAME")), 1);
    const int kind = PlaceColumn(grid, AddDesignedColumn(QStringLiteral("Тип"), QStringLiteral("TypeBalName")), 1,
                                 TGridColumnKind::Lookup);
    // Each type name serves both as the stored value and as the shown text, because the
    // TypeBalName field holds the name itself. The items are added to a copy and written back
    // once.
    TGridColumn kinds = grid->Column(kind);
    for (const QString &name : TpdBalanceArticle::TypeBalNames())
        kinds.Items.append({name, name, -1});
    grid->UpdateColumn(kind, kinds);
    MakeFlagColumn(grid, PlaceColumn(grid, AddDesignedColumn(QStringLiteral("Вал."), QStringLiteral("Curency")), 2));
    PlaceColumn(grid, AddDesignedColumn(QStringLiteral("Счет гл.книги"), QStringLiteral("GlBookAcc")), 2);
    // The two revaluation columns are remembered because their tab stops change with each row, in
    // UpdateRevaluationColumns.
    m_debetColumn = PlaceColumn(grid, AddDesignedColumn(QStringLiteral("Д-т"), QStringLiteral("KRDebetAcc")), 3);
    m_creditColumn = PlaceColumn(grid, AddDesignedColumn(QStringLiteral("К-т"), QStringLiteral("KRKreditAcc")), 3);
    PlaceColumn(grid, AddDesignedColumn(QStringLiteral("Счет импорта"), QStringLiteral("AccountInID")), 2,
                TGridColumnKind::Text, false);
    MakeInfoColumn(grid, PlaceColumn(grid, AddDesignedColumn(QStringLiteral("ИД"), QStringLiteral("ID")), 2));
    PlaceColumn(grid, AddDesignedColumn(QStringLiteral("Род.сч. гл. кгиги"), QStringLiteral("AccountsOwner")), 2);
    for (const char *name : {"DBGridOWNER", "DBGridCHANGETIME"})
        PlaceColumn(grid, grid->FindColumn(QString::fromLatin1(name)), 2);
    grid->SortBy(kod, Qt::AscendingOrder, true);
}

// Null when there is no current row or its object is not a balance account, so every caller checks
// the result.
TpdBalanceArticle *TFormBalanceArticle::CurrentAccount() const
{
    return dynamic_cast<TpdBalanceArticle *>(ListController().CurrentObject());
}

// Gives the nested behaviour the opener's filter, as OpenerFilter is used with the form itself.
QVariant TFormBalanceArticle::FilterValue() const
{
    return OpenerFilter(this);
}

void TFormBalanceArticle::ApplyReadOnlyLook()
{
    ReapplyReadOnlyLook(this);
}

// The revaluation debit and credit accounts can be tabbed into only when the current account's
// currency flag is "T". With no current account both are skipped. The read-only look is applied
// last, after both columns have been written.
void TFormBalanceArticle::UpdateRevaluationColumns()
{
    TpdBalanceArticle *account = CurrentAccount();
    const bool currency = account && account->Curency() == QLatin1String("T");
    SetColumnTabStop(Grid(), m_debetColumn, currency);
    SetColumnTabStop(Grid(), m_creditColumn, currency);
    ApplyReadOnlyLook();
}

void TFormBalanceArticle::CheckBeforePost()
{
    // A repeated number is allowed, but only after the user answers Yes; any other answer ends in
    // Abort(). The question appears only if KodExists finds the number, and the account's own ID
    // is passed along with it. The general-ledger account is checked last, after the duplicate
    // question is settled.
    TpdBalanceArticle *account = CurrentAccount();
    if (!account)
        return;
    if (TpdBalanceArticle::KodExists(GetSession(), account->Kod(), account->GetID()) &&
        FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Данная запись уже сожержится в справочнике. Сохранить её?"),
                TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
        Abort();
    account->CheckGlBookAcc();
}

void TFormBalanceArticle::FormCreate()
{
    // The base must run first: the handlers it sets are the ones captured and chained below, and
    // handlers set after this chain would replace it.
    TFormBaseSpr::FormCreate();
    TPDListDataset *data = ListController().Dataset();
    RunFirst(data->BeforePost, [this](TDataSet *) { CheckBeforePost(); });
    RunFirst(data->BeforeEdit, [this](TDataSet *) { UpdateRevaluationColumns(); });
    // A new account starts at number 1, which the user then changes.
    RunAfter(data->AfterInsert, [](TDataSet *dataSet) {
        // The number is filled in only when it is still empty, so one already set by the earlier
        // insert handler is kept.
        if (TField *kod = dataSet->FindField(QStringLiteral("Kod")); kod && kod->AsString().isEmpty())
            kod->SetAsString(QStringLiteral("1"));
    });
    // Moving to another row may switch between a currency account and an ordinary one, so the tab
    // stops are worked out again after the earlier scroll handler.
    SetAfterScroll([this, previous = AfterScroll()](TDataSet *dataSet) {
        if (previous)
            previous(dataSet);
        UpdateRevaluationColumns();
    });
    // Ticking the currency flag changes the tab stops at once, without leaving the row. The field
    // may be absent from the dataset, and then nothing is hooked.
    if (TField *currency = data->FindField(QStringLiteral("Curency")))
        currency->OnChange = [this, previous = currency->OnChange](TField *field) {
            if (previous)
                previous(field);
            UpdateRevaluationColumns();
        };
}

void TFormBalanceArticle::FormShow()
{
    TFormBaseSpr::FormShow();
    // Lists 2 and 7, which leave out the accounts named in the filter, are shown flat instead of
    // as a tree. In list 2 the OK button is also the default one, so Enter presses it.
    const int list = ListController().ListNumber;
    if (list == 2 || list == 7)
        SetTreeMode(false);
    if (list == 2)
        OkButton()->setDefault(true);
    // Sets the tab stops for the row the form opens on, without waiting for the first scroll.
    UpdateRevaluationColumns();
}

// Loads the numbered account lists and handles deletion in two steps: AllowDelete asks the user
// and collects the dependent accounts, BeforeDeleteObject then changes them. The entry accounts
// form inherits this behaviour together with the form.
class TFormBalanceArticle::TBehaviour : public TFormBehaviour<TFormBalanceArticle, TFormBaseSpr::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override
    {
        TDMSession *session = List().Session();
        // The row class is handed to most of the list builders, so a form that sets another object
        // class gets rows of its own class from the same cases.
        const TPDClass *rows = ObjectClass();
        const QVariant filter = Owner().FilterValue();
        const QString text = Variant::ToString(filter);
        // The same filter is read both as text and as an ID; each case uses the reading it needs.
        // Lists 1, 2, 7 and 12 take the text, lists 3, 5 and 6 the ID. In list 12 a blank filter
        // becomes "0=0", which is true for every row.
        const TObjectID id = StrToID(text.trimmed());
        switch (List().ListNumber) {
        case 1: return TpdBalanceArticleList::CreateConnected(session, text, rows);
        case 2: return TpdBalanceArticleList::CreateExcept(session, text, rows);
        case 3: return TpdBalanceArticleList::CreateByBankAcc(session, TObjectID(), id, rows);
        case 5: return TpdBalanceArticleList::CreateByFinArticle(session, TObjectID(), id, rows);
        case 6: return CreateBankServiceBalanceArticleList(session, id);
        case 7: return TpdBalanceArticleList::CreateRevaluedExcept(session, text, rows);
        case 12:
            // The condition is built by the program that opens the list; no
            // picker hands typed text to it.
            return TPDList::CreateByFilter<TpdBalanceArticleList>(
                session, text.trimmed().isEmpty() ? QStringLiteral("0=0") : text, rows);
        default: return TFormBaseSpr::TBehaviour::CreateNumberedList();
        }
    }

    QString WhereCondition() override
    {
        // Adds the same list 12 filter that CreateNumberedList uses. A blank filter adds nothing,
        // since a trailing " and " would break the statement.
        QString condition = TFormBaseSpr::TBehaviour::WhereCondition();
        const QString filter = Variant::ToString(Owner().FilterValue());
        if (List().ListNumber == 12 && !filter.trimmed().isEmpty())
            condition += QStringLiteral(" and ") + filter;
        return condition;
    }

    // The accounts that use the deleted number as their general-ledger
    // account get their own numbers back, or nothing is deleted.
    bool AllowDelete() override
    {
        // Drops accounts collected for an earlier deletion that was allowed but never carried out;
        // otherwise BeforeDeleteObject would change them while deleting some other account.
        m_followers.reset();
        TpdBalanceArticle *account = Owner().CurrentAccount();
        if (!account || account->Kod().isEmpty())
            return true;
        // An account without a number cannot be referred to by number, so the search is made only
        // past the check above. The rows are loaded in the account's own class because they may be
        // saved later.
        TFWPtr<TpdBalanceArticleList> users(
            TpdBalanceArticleList::CreateByGlBookAcc(List().Session(), account->Kod(), &account->GetClass()));
        // An account may name itself as its general-ledger account and must not count as its own
        // follower. The loop goes backwards because freeing an item takes it out of the list,
        // which would shift the items after it.
        for (int i = users->GetCount() - 1; i >= 0; --i) {
            if (users->Item(i)->GetID() == account->GetID())
                users->Item(i)->Free();
        }
        if (users->GetCount() == 0)
            return true;
        // No is the preselected answer, and anything but Yes refuses the deletion.
        if (FormAsk(QStringLiteral("Вопрос"),
                    QStringLiteral("Заменить ли счета главной книги у иных счетов на собственные коды?"),
                    TMsgKind::Confirmation, mbYes | mbNo, mbNo) != mrYes)
            return false;
        // The list passes from the local pointer to the member and so lives on until
        // BeforeDeleteObject. Nothing is changed yet at this point.
        m_followers.reset(users.release());
        return true;
    }

    void BeforeDeleteObject(TPDObject *object) override
    {
        // Followers are saved before the account is deleted, so none of them still names it by
        // then. For example, when "50" is deleted, account "50.1" with general-ledger account "50"
        // gets "50.1" there instead.
        TFormBaseSpr::TBehaviour::BeforeDeleteObject(object);
        if (!m_followers)
            return;
        for (int i = 0; i < m_followers->GetCount(); ++i) {
            TpdBalanceArticle *follower = m_followers->Item(i);
            follower->SetGlBookAcc(follower->Kod());
            follower->Save();
        }
        // Frees the collected accounts so that the next deletion starts without them.
        m_followers.reset();
    }

private:
    // Accounts waiting to get their own number as general-ledger account. Filled only after the
    // user answers Yes in AllowDelete, empty otherwise.
    TFWPtr<TpdBalanceArticleList> m_followers;
};

std::unique_ptr<TListBehaviour> TFormBalanceArticle::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- the entry accounts ---

TFormWireBalanceArticle::TFormWireBalanceArticle(QWidget *owner) : TFormBalanceArticle(owner)
{
    // The base constructor has already bound the plain account classes and built its four bands.
    // The classes and fields are bound again here for entry accounts, while the base columns stay.
    ListController().SetObjectClass(&TpdWireBalanceArticle::Class());
    ListController().SetListClass(&TpdWireBalanceArticleList::Class());
    setWindowTitle(QStringLiteral("План счетов для проводок"));
    QStringList names;
    // Slots count from 1 while the lists count from 0: slot 3 is names.at(2) and m_slotColumns[2],
    // with the fields "An3.Name" and "An3ID". The dotted names are declared as extra fields before
    // any column uses them.
    for (int slot = 1; slot <= TpdWireBalanceArticle::SlotCount; ++slot)
        names << QStringLiteral("An%1.Name").arg(slot);
    DeclareListFields(ListController().Dataset(), &TpdWireBalanceArticle::staticMetaObject, names);
    TGridBand analytics;
    analytics.Caption = QStringLiteral("Аналитики");
    const int band = Grid()->AddBand(analytics);
    for (int slot = 1; slot <= TpdWireBalanceArticle::SlotCount; ++slot) {
        const int column =
            PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Аналитика %1").arg(slot), names.at(slot - 1)), band);
        m_slotColumns[slot - 1] = column;
        // The column shows the name, but the picker also receives the ID field, which is where the
        // choice is kept.
        PickOnGridButton(this, column, TpdWireNsi::GetTreeNodeID(), QStringLiteral("An%1ID").arg(slot),
                         names.at(slot - 1));
    }
    // Lets eventFilter see the table's key presses before the table handles them.
    Grid()->Table()->installEventFilter(this);
}

// The slot, from 1, whose column this is, or 0 for a column that is not an analytic. Zero is free
// for this because slots start at 1.
int TFormWireBalanceArticle::SlotOfColumn(int column) const
{
    for (int slot = 1; slot <= TpdWireBalanceArticle::SlotCount; ++slot) {
        if (m_slotColumns[slot - 1] == column)
            return slot;
    }
    return 0;
}

// Backspace or Delete on an analytic column empties that slot, but only while the row is being
// edited. Returns true when the key was used up; false leaves it to the usual handling.
bool TFormWireBalanceArticle::ClearSlotKey(int key, int column)
{
    const int slot = SlotOfColumn(column);
    TDataSet *data = ListController().GridDataSet();
    if (slot == 0 || (key != Qt::Key_Backspace && key != Qt::Key_Delete) || !data || !data->IsEditing())
        return false;
    auto *account = dynamic_cast<TpdWireBalanceArticle *>(ListController().CurrentObject());
    if (!account)
        return false;
    // The ID is cleared both in the dataset field and in the account object, so the two agree. The
    // column shows the name rather than the ID, so the table is repainted to draw the cell anew.
    data->FieldByName(QStringLiteral("An%1ID").arg(slot))->Clear();
    account->SetAnID(slot, TObjectID());
    Grid()->Table()->viewport()->update();
    return true;
}

bool TFormWireBalanceArticle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid()->Table() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Stays false unless a slot was really cleared, and only then is the key swallowed. The
        // work runs inside Guarded because Qt does not support exceptions thrown through its event
        // delivery.
        bool cleared = false;
        Guarded([&] { cleared = ClearSlotKey(key->key(), Grid()->Table()->currentIndex().column()); });
        if (cleared)
            return true;
    }
    return TFormBalanceArticle::eventFilter(watched, event);
}

void TFormWireBalanceArticle::FormShow()
{
    TFormBalanceArticle::FormShow();
    // As an MDI child the form keeps all its bands. Otherwise only administrators see more than
    // band 0, the account number; the loop starts at 1 for that reason and also covers the
    // analytics band.
    if (IsMdiChild())
        return;
    const bool admin = ListServices().IsAdministrator() || ListServices().IsTreeNodeAdmin(ListNode());
    for (int band = 1; band < Grid()->BandCount(); ++band) {
        TGridBand value = Grid()->Band(band);
        value.Visible = admin;
        Grid()->SetBand(band, value);
    }
}

// --- goods ---

TFormTmc::TFormTmc(QWidget *owner) : TFormBaseSpr(owner)
{
    ListController().SetObjectClass(&TpdTmc::Class());
    ListController().SetListClass(&TpdTmcList::Class());
    setWindowTitle(QStringLiteral("ТМЦ"));
    // The account number belongs to a linked object, so its dotted name is declared here as an
    // extra field for the column and the picker below.
    DeclareListFields(ListController().Dataset(), &TpdTmc::staticMetaObject, {QStringLiteral("BalanceArticle.Kod")});
    AddDesignedColumn(QStringLiteral("Артикул"), QStringLiteral("Num"));
    AddDesignedColumn(QStringLiteral("Сокращение"), QStringLiteral("ShortName"));
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Ед. изм."), QStringLiteral("EdizName")),
                     TpdEDIZ::GetTreeNodeID(), QStringLiteral("EdizId"), QStringLiteral("EdizName"));
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Код учета"), QStringLiteral("BalanceArticle.Kod")),
                     TpdWireBalanceArticle::GetTreeNodeID(), QStringLiteral("BalanceArticleID"),
                     QStringLiteral("BalanceArticle.Kod"));
    m_averageColumn = AddDesignedColumn(QStringLiteral("Среднее"), QStringLiteral("AverageCost"));
    MakeFlagColumn(Grid(), m_averageColumn);
    TDataSet *data = ListController().Dataset();
    const struct
    {
        const char *field;
        const char *label;
    } labels[] = {{"Name", "Название"},
                  {"TypeZap", "Тип"},
                  {"ShortName", "Сокращение"},
                  {"Owner", "Владелец"},
                  {"ChangeTime", "Время изменения"},
                  {"Num", "Номер"},
                  {"EdizName", "Ед. изм."}};
    // Field labels are set apart from column captions and may differ: Num has the caption
    // "Артикул" but the label "Номер". Fields missing from the dataset are skipped.
    for (const auto &label : labels) {
        if (TField *field = data->FindField(QString::fromLatin1(label.field)))
            field->SetDisplayLabel(QString::fromUtf8(label.label));
    }
}

void TFormTmc::UpdateAverageColumn()
{
    // The average-cost flag can be tabbed into only for goods whose CanPropagateAverageCost() is
    // true. With a closed or empty dataset there is no row to judge by, and the column keeps its
    // last state.
    TDataSet *data = ListController().GridDataSet();
    if (!data || !data->Active() || data->IsEmpty())
        return;
    auto *tmc = dynamic_cast<TpdTmc *>(ListController().CurrentObject());
    SetColumnTabStop(Grid(), m_averageColumn, tmc && tmc->CanPropagateAverageCost());
    ReapplyReadOnlyLook(this);
}

void TFormTmc::FormCreate()
{
    TFormBaseSpr::FormCreate();
    // A new row gets its tab stop after the earlier insert handler has run; rows reached by moving
    // are covered by the scroll handler below.
    RunAfter(ListController().Dataset()->AfterInsert, [this](TDataSet *) { UpdateAverageColumn(); });
    SetAfterScroll([this, previous = AfterScroll()](TDataSet *dataSet) {
        if (previous)
            previous(dataSet);
        UpdateAverageColumn();
    });
}

void TFormTmc::FormShow()
{
    TFormBaseSpr::FormShow();
    UpdateAverageColumn();
}

// --- registration ---

void RegisterAccountForms()
{
    // The first form stands for all four, so a repeated call registers nothing twice. Another form
    // added here is covered by the same check.
    if (FindFormClass(TFormWireNSIDict::Class().ClassName()))
        return;
    RegisterFormClass(TFormWireNSIDict::Class(), QStringLiteral("Аналитики "));
    RegisterFormClass(TFormBalanceArticle::Class(), QStringLiteral("План счетов"));
    RegisterFormClass(TFormWireBalanceArticle::Class(), QStringLiteral("План счетов для проводок"));
    RegisterFormClass(TFormTmc::Class(), QStringLiteral("ТМЦ"));
}
