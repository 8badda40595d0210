/*
 * Two grid forms for discounts: those attached to one work, and those given to organisations or
 * their groups. Each form sets its object and list classes and its columns, while its nested
 * behaviour class decides which list is loaded and, for the first form, how rows are added, posted
 * and deleted. The first form must know its work before it loads or inserts. The second keeps two
 * column locks in step with the current row, so they are worked out again on opening, on scrolling
 * and after a click on a column's pick button.
 */
#include "discounts/inv_discount_forms.h"

#include "dataset/pd_list_dataset.h"
#include "discounts/inv_discounts.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "list/list_params.h"
#include "reference_pickers.h"
#include "sql/sql_session.h"

#include <QAction>
#include <QMenu>

namespace {

// Both forms pick their discount types from this book, each with its own filter.
constexpr int DiscountTypeBook = 19137;

// The filter value a picker passes, as an identifier.
TObjectID FilterID(const QVariant &filter)
{
    // Blank text becomes a null ID and never reaches StrToID; " 42 " is trimmed and converted as
    // 42.
    const QString text = Variant::ToString(filter).trimmed();
    return text.isEmpty() ? TObjectID() : StrToID(text);
}

} // namespace

// --- the discount references of a work ---

class TFormFinEntDiscountRef::TBehaviour : public TFormBehaviour<TFormFinEntDiscountRef>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateDefaultList() override
    {
        // The list is bound to the form's work at the moment it is created, which is why
        // OpenEditing sets the work first.
        return TpdFinEntDiscountRefList::CreateByRaboty(List().Session(), Owner().Work());
    }

    void InsertRecord(bool copy) override
    {
        // A copy takes the inherited path. Only a plain new row goes through InsertDiscount, which
        // links it to the work and asks for the discount type.
        if (copy) {
            TFormBehaviour::InsertRecord(copy);
            return;
        }
        Owner().InsertDiscount();
    }

    // Each posted row is committed on its own, so cancelling something later does not take it
    // back.
    void AfterPostRecord() override { List().Session()->Commit(); }

    void DeleteRecords() override
    {
        // The commit follows the inherited deletion; if that raises, the commit is not reached.
        TFormBehaviour::DeleteRecords();
        List().Session()->Commit();
    }
};

TFormFinEntDiscountRef::TFormFinEntDiscountRef(QWidget *owner) : TFormBaseCxGrid(owner)
{
    setWindowTitle(QStringLiteral("Скидки"));
    ListController().SetObjectClass(&TpdFinEntDiscountRef::Class());
    ListController().SetListClass(&TpdFinEntDiscountRefList::Class());
    // The dotted paths reach through the referenced discount type and are the same ones the
    // columns below are bound to. A new column of that kind needs its path added here too.
    DeclareListFields(ListController().Dataset(), &TpdFinEntDiscountRef::staticMetaObject,
                      {QStringLiteral("FinDiscountType.DiscountType.Name"), QStringLiteral("FinDiscountType.Percent"),
                       QStringLiteral("FinDiscountType.PSum"), QStringLiteral("FinDiscountType.Description")});
    AddDesignedColumn(QStringLiteral("Тип скидки"), QStringLiteral("FinDiscountType.DiscountType.Name"));
    AddDesignedColumn(QStringLiteral("%"), QStringLiteral("FinDiscountType.Percent"));
    const int sum = AddDesignedColumn(QStringLiteral("Сумма"), QStringLiteral("FinDiscountType.PSum"));
    // The sum column exists but starts hidden; the index returned when it was added is used to
    // address it.
    Grid()->SetColumnVisible(sum, false);
    AddDesignedColumn(QStringLiteral("Кол-во"), QStringLiteral("Kol"));
    AddDesignedColumn(QStringLiteral("Описание"), QStringLiteral("FinDiscountType.Description"));
    AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner"));
    AddDesignedColumn(QStringLiteral("Изменен"), QStringLiteral("ChangeTime"));
}

std::unique_ptr<TListBehaviour> TFormFinEntDiscountRef::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormFinEntDiscountRef::OpenEditing()
{
    TFormBaseCxGrid::OpenEditing();
    TPDObject *work = WorkingCopy();
    // Without a working copy the work is a null ID, and InsertDiscount then does nothing. The list
    // is loaded only after this assignment because CreateDefaultList asks the form for its work.
    m_work = work ? work->GetID() : TObjectID();
    ListController().LoadList();
}

void TFormFinEntDiscountRef::InsertDiscount()
{
    // A discount cannot be attached without a work, so no empty row is appended.
    if (m_work.isNull())
        return;
    TDataSet *rows = ListController().GridDataSet();
    // Append makes the new row the current one, which is what CurrentObject returns next. The work
    // is set on it before the picker opens, so the row already belongs to its work when the
    // discount type is chosen. The same work ID is also part of the picker's filter.
    rows->Append();
    if (auto *ref = dynamic_cast<TpdFinEntDiscountRef *>(ListController().CurrentObject()))
        ref->SetFinEntRabotyId(m_work);
    PickReferenceValueFiltered(GetSession(), rows, DiscountTypeBook, QStringLiteral("FinDiscountTypeId"),
                               QStringLiteral("FinDiscountType.Percent;FinDiscountType.Description"), 3,
                               QVariantList{3, IDValue(m_work)}, QString(), true);
}

// --- the discounts of organisations ---

class TFormFinEntOrgDiscount::TBehaviour : public TFormBehaviour<TFormFinEntOrgDiscount>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 2: the organisation's own discounts; 3: those of its groups.
    TPDList *CreateNumberedList() override
    {
        // The form may have been opened without grid parameters; the filter is then an empty
        // variant.
        const QVariant filter = Owner().GridParams() ? Owner().GridParams()->FilterValue : QVariant();
        switch (List().ListNumber) {
        case 2:
            return TpdFinEntOrgDiscountList::CreateByOrg(List().Session(), QStringLiteral("CreateByOrgID"),
                                                         FilterID(filter));
        case 3:
            return TpdFinEntOrgDiscountList::CreateByOrg(List().Session(), QStringLiteral("CreateByOrgIDTree"),
                                                         FilterID(filter));
        // Other list numbers keep their inherited meaning.
        default: return TFormBehaviour::CreateNumberedList();
        }
    }
};

TFormFinEntOrgDiscount::TFormFinEntOrgDiscount(QWidget *owner) : TFormBaseDBGrid(owner)
{
    setWindowTitle(QStringLiteral("Скидки"));
    ListController().SetObjectClass(&TpdFinEntOrgDiscount::Class());
    ListController().SetListClass(&TpdFinEntOrgDiscountList::Class());
    const QString state = QStringLiteral("IsActive.Name");
    DeclareListFields(
        ListController().Dataset(), &TpdFinEntOrgDiscount::staticMetaObject,
        {state, QStringLiteral("OrgTree.Name"), QStringLiteral("Org.Name"), QStringLiteral("FinDiscountType.Percent")});
    // The state is shown through a dotted path but has to be editable here: the user chooses it
    // from the texts FormShow puts into the column.
    ListController().Dataset()->FieldByName(state)->SetReadOnly(false);
    AddDesignedColumn(QStringLiteral("Состояние"), state);
    const int group = AddDesignedColumn(QStringLiteral("Группа"), QStringLiteral("OrgTree.Name"));
    const int org = AddDesignedColumn(QStringLiteral("Организация"), QStringLiteral("Org.Name"));
    AddDesignedColumn(QStringLiteral("Сумма в мес"), QStringLiteral("PsumMonth"));
    const int percent = AddDesignedColumn(QStringLiteral("Процент"), QStringLiteral("FinDiscountType.Percent"));
    AddDesignedColumn(QStringLiteral("К-т"), QStringLiteral("Coefficient"));
    AddDesignedColumn(QStringLiteral("С"), QStringLiteral("DatBeg"));
    AddDesignedColumn(QStringLiteral("По"), QStringLiteral("DatEnd"));
    AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner"));
    AddDesignedColumn(QStringLiteral("Изменен"), QStringLiteral("ChangeTime"));
    // Each button writes the ID of the picked record into the row and shows its name: the
    // organisation into OrgId, the group into OrgTreeID.
    PickOnGridButton(this, org, 6001, QStringLiteral("OrgId"), QStringLiteral("Org.Name"));
    PickOnGridButton(this, group, 6004, QStringLiteral("OrgTreeID"), QStringLiteral("OrgTree.Name"));
    PickOnGridButton(
        this, percent, DiscountTypeBook, QStringLiteral("FinDiscountTypeId"), QStringLiteral("FinDiscountType.Percent"),
        [] { return QVariant(1); }, 4);
    // A pick can change the organisation or the group while the grid stays on the same row, which
    // AfterScroll does not report, so the locks are worked out again here. The columns are looked
    // up by field at each click, not remembered by index.
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int clicked, int) {
        if (clicked == Grid()->FindColumn(QStringLiteral("Org.Name")) ||
            clicked == Grid()->FindColumn(QStringLiteral("OrgTree.Name")))
            ApplyRowRules();
    });
    m_check = MainMenu()->addAction(QStringLiteral("Проверка скидки"));
    m_check->setObjectName(QStringLiteral("miCheckDiscount"));
    connect(m_check, &QAction::triggered, this, [this] { Guarded([this] { CheckDiscountClick(); }); });
}

std::unique_ptr<TListBehaviour> TFormFinEntOrgDiscount::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormFinEntOrgDiscount::FormShow()
{
    TFormBaseDBGrid::FormShow();
    // The states are the class's own texts, whatever the stored layout holds.
    const int index = Grid()->FindColumn(QStringLiteral("IsActive.Name"));
    // The column may be absent from the grid, in which case there is nothing to set up.
    if (index >= 0) {
        // This is a copy of the column, so the changes take effect only through UpdateColumn
        // below. The old items are cleared first, otherwise the state names would be added to
        // those already there. Each name serves as both the stored value and the shown text.
        TGridColumn column = Grid()->Column(index);
        column.Kind = TGridColumnKind::Lookup;
        column.Items.clear();
        for (const QString &name : TpdFinEntOrgDiscount::IsActiveNames())
            column.Items.append(TGridLookupItem{name, name});
        Grid()->UpdateColumn(index, column);
    }
    TDataSet *rows = ListController().GridDataSet();
    if (rows) {
        // The handler already on the dataset is captured before it is replaced and is called
        // first. Assigning without it would cut off whatever else follows the scrolling.
        rows->AfterScroll = [this, inherited = rows->AfterScroll](TDataSet *dataSet) {
            if (inherited)
                inherited(dataSet);
            ApplyRowRules();
        };
    }
    // The row that is current on opening was reached before the handler was in place, so its locks
    // are set by a direct call.
    ApplyRowRules();
}

void TFormFinEntOrgDiscount::ApplyRowRules()
{
    auto *row = dynamic_cast<TpdFinEntOrgDiscount *>(ListController().CurrentObject());
    const bool hasOrg = row && !row->OrgId().isNull();
    const bool hasGroup = row && !row->OrgTreeId().isNull();
    const int org = Grid()->FindColumn(QStringLiteral("Org.Name"));
    const int group = Grid()->FindColumn(QStringLiteral("OrgTree.Name"));
    // FindColumn gives a negative index for a column the grid does not have, and such a column is
    // skipped.
    if (org >= 0)
        Grid()->SetColumnReadOnly(org, !hasGroup);
    if (group >= 0)
        Grid()->SetColumnReadOnly(group, !hasOrg);
}

void TFormFinEntOrgDiscount::CheckDiscountClick()
{
    // Every selected discount is checked first and a single commit follows for all of them. An
    // exception from a check leaves the method before that commit and is caught by the Guarded
    // wrapper of the menu action.
    ListController().ForEachSelected(
        QVariant(), true,
        [](TPDObject *object, const QVariant &) {
            if (auto *discount = dynamic_cast<TpdFinEntOrgDiscount *>(object))
                discount->CheckDiscount();
        },
        true);
    GetSession()->Commit();
}

void RegisterDiscountForms()
{
    // There is no flag as in RegisterContracts: the lookup by class name makes a second call add
    // nothing.
    if (!FindFormClass(TFormFinEntDiscountRef::Class().ClassName()))
        RegisterFormClass(TFormFinEntDiscountRef::Class(), QStringLiteral("Скидки"));
    if (!FindFormClass(TFormFinEntOrgDiscount::Class().ClassName()))
        RegisterFormClass(TFormFinEntOrgDiscount::Class(), QStringLiteral("Скидки"));
}
