/*
 * Sets up three editable reference lists: kinds of services, the works themselves and price types.
 * Each constructor declares the fields reached through other objects, then adds the columns and
 * ties pick buttons and check boxes to them. For works and price types a nested behaviour, handed
 * out by CreateBehaviour, chooses the rows by the list number. Their FormShow runs the base first
 * and then adapts the columns to the way the list was opened.
 */
#include "works/inv_work_forms.h"

#include "books/fin_small_books.h"
#include "dataset/pd_list_dataset.h"
#include "discounts/inv_discount_forms.h"
#include "form_registry.h"
#include "frames/form_adapters.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "sql/sql_file_list.h"
#include "works/inv_works.h"

namespace {

// A check-box column storing 1 and 0.
void CheckColumn(TGridView *grid, int index)
{
    // This is a copy of the column, so the changes reach the grid only through UpdateColumn.
    TGridColumn column = grid->Column(index);
    column.Kind = TGridColumnKind::Check;
    column.CheckedValue = 1;
    column.UncheckedValue = 0;
    grid->UpdateColumn(index, column);
    grid->SetColumnReadOnly(index, false, false);
}

} // namespace

// --- work types ---

TFormFinEntTypeRaboty::TFormFinEntTypeRaboty(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdFinEntTypeRaboty::Class(), &TpdFinEntTypeRabotyList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Виды оказываемых услуг"));
    // One path serves the declared field, the column and the button, so the three cannot drift
    // apart.
    const QString discount = QStringLiteral("FinDiscountType.DiscountType.Name");
    DeclareListFields(ListController().Dataset(), &TpdFinEntTypeRaboty::staticMetaObject, {discount});
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    const int type = AddDesignedColumn(QStringLiteral("Тип скидки"), discount);
    // The button writes the chosen identifier to FinDiscountTypeId, while the column goes on
    // showing the name found through it.
    PickOnGridButton(this, type, 19137, QStringLiteral("FinDiscountTypeId"), discount);
    // Only the first element names std::pair; it fixes the element type for the bare braces after
    // it.
    for (const auto &[caption, field] :
         {std::pair{"Скидка Физ.лицам", "Discount1"}, {"Скидка за тираж", "Discount2"}, {"Наценка", "Extra"}})
        CheckColumn(Grid(), AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field)));
}

// --- works ---

class TFormFinEntRaboty::TBehaviour : public TFormBehaviour<TFormFinEntRaboty, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // Users who do not administer the node see registered works only.
    QString WhereCondition() override
    {
        QString condition = TFormBaseCxGridNSI::TBehaviour::WhereCondition();
        // The restriction is added to the base condition and does not replace it; administrators
        // of the node get the base condition unchanged.
        if (!ListServices().IsTreeNodeAdmin(Owner().ListNode()))
            condition += QStringLiteral(" and is_reg=1 ");
        return condition;
    }

    // 1: the registered works; 2: the works by the start of their short name.
    TPDList *CreateNumberedList() override
    {
        switch (List().ListNumber) {
        case 1:
            // The filter is part of the list itself, so administrators too see only registered
            // works here.
            return TPDList::CreateByFilterValues<TpdFinEntRabotyList>(
                List().Session(), QVariantList{1}, QStringLiteral("IsReg"), &TpdFinEntRaboty::Class());
        case 2: {
            // The typed text is put in capitals below, so "pri" is searched as "PRI". The
            // condition built here carries the limit to registered works into the search, and a
            // blank one is passed as empty so that no loose "and" is left.
            const QString where = WhereCondition();
            return TpdFinEntRabotyList::CreateLikeShortName(
                List().Session(), Variant::ToString(Owner().FilterValue()).toUpper(),
                where.trimmed().isEmpty() ? QString() : QStringLiteral(" and ") + where);
        }
        default: return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
        }
    }
};

TFormFinEntRaboty::TFormFinEntRaboty(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdFinEntRaboty::Class(), &TpdFinEntRabotyList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Работы (услуги)"));
    const QString unit = QStringLiteral("Ediz.NameShort");
    const QString type = QStringLiteral("FinEntTypeRaboty.Name");
    // Unit and type are names held by other objects, so their paths are listed in addition to the
    // work's own properties.
    DeclareListFields(ListController().Dataset(), &TpdFinEntRaboty::staticMetaObject, {unit, type});
    SetCodeCaption(QStringLiteral("Код*"));
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Краткое наим."), QStringLiteral("ShortName"));
    // The unit is chosen from book 7011 and kept as EdizID; the type below works the same way with
    // book 18000 and FinEntTypeRabotyId.
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Ед. изм."), unit), 7011, QStringLiteral("EdizID"), unit);
    CheckColumn(Grid(), AddDesignedColumn(QStringLiteral("Регистрация"), QStringLiteral("IsReg")));
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Тип услуги"), type), 18000,
                     QStringLiteral("FinEntTypeRabotyId"), type);
}

TFormFinEntRaboty::~TFormFinEntRaboty()
{
    // The docked form goes before the list it follows.
    m_discounts.reset();
}

std::unique_ptr<TListBehaviour> TFormFinEntRaboty::CreateBehaviour()
{
    // This hands the list its row rules; without it the limit to registered works and the numbered
    // lists above would not apply.
    return std::make_unique<TBehaviour>(this);
}

void TFormFinEntRaboty::FormShow()
{
    TFormBaseCxGridNSI::FormShow();
    // In the search by short name the other columns set up by the constructor are hidden, leaving
    // ShortName. They stay in the grid, only out of sight.
    if (ListController().ListNumber == 2)
        for (const char *field : {"Kod", "Name", "Ediz.NameShort", "FinEntTypeRaboty.Name", "IsReg"}) {
            const int column = Grid()->FindColumn(QString::fromLatin1(field));
            if (column >= 0)
                Grid()->SetColumnVisible(column, false);
        }
    // Docked at the first showing only, with the read-only state the form has at that moment.
    if (!m_discounts)
        m_discounts = TDetailAdapter::Create<TFormcxFormAdapter>(this, IsReadOnly(), TFormFinEntDiscountRef::Class());
    // Done last, so the keyboard belongs to the works and not to the discounts docked just before.
    Grid()->setFocus();
}

// --- price types ---

class TFormFinEntTypeCost::TBehaviour : public TFormBehaviour<TFormFinEntTypeCost, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 2: the price types of an organisation's groups.
    TPDList *CreateNumberedList() override
    {
        // Only number 2 is special here; any other number is left to the base class.
        if (List().ListNumber != 2)
            return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
        // A blank filter becomes an empty identifier and is not parsed as a number.
        const QString text = Variant::ToString(Owner().FilterValue()).trimmed();
        return ListBySQLFile<TpdFinEntTypeCostList>(
            List().Session(), TpdFinEntTypeCost::Class(), QStringLiteral("CreateByOrgID"),
            {{QStringLiteral("aOrgID"), IDValue(text.isEmpty() ? TObjectID() : StrToID(text))}}, true);
    }
};

TFormFinEntTypeCost::TFormFinEntTypeCost(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdFinEntTypeCost::Class(), &TpdFinEntTypeCostList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Тип цены"));
    const QString kind = QStringLiteral("TypeCost.Name");
    const QString group = QStringLiteral("OrgTree.Name");
    DeclareListFields(ListController().Dataset(), &TpdFinEntTypeCost::staticMetaObject, {kind, group});
    // FormShow turns this column into a choice list, and the choice can be stored only if the
    // field accepts writing.
    ListController().Dataset()->FieldByName(kind)->SetReadOnly(false);
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Примечание"), QStringLiteral("Info"));
    AddDesignedColumn(QStringLiteral("Наценка"), QStringLiteral("PercentUp"));
    AddDesignedColumn(QStringLiteral("Тип"), kind);
    // IsBase is stored as 1 or 0 through the shared check-box helper.
    CheckColumn(Grid(), AddDesignedColumn(QStringLiteral("Опорная"), QStringLiteral("IsBase")));
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Группа"), group), 6004, QStringLiteral("OrgTreeID"),
                     group);
    AddDesignedColumn(QStringLiteral("Округление"), QStringLiteral("RoundTo"));
}

std::unique_ptr<TListBehaviour> TFormFinEntTypeCost::CreateBehaviour()
{
    // Connects the list of price types by organisation; without it number 2 would fall to the base
    // class.
    return std::make_unique<TBehaviour>(this);
}

void TFormFinEntTypeCost::FormShow()
{
    TFormBaseCxGridNSI::FormShow();
    const int index = Grid()->FindColumn(QStringLiteral("TypeCost.Name"));
    // The column can be missing: a picker removes it below, so a second showing finds nothing to
    // set up.
    if (index >= 0) {
        TGridColumn column = Grid()->Column(index);
        column.Kind = TGridColumnKind::Lookup;
        // Emptied first, so showing the form again does not double the choices.
        column.Items.clear();
        for (const QString &name : TpdFinEntTypeCost::TypeCostNames())
            column.Items.append(TGridLookupItem{name, name});
        Grid()->UpdateColumn(index, column);
    }
    // A picker shows the names and groups only.
    if (!IsMdiChild()) {
        // All indexes are looked up in the unchanged grid and removed in one call. They follow the
        // order of the names here, not of the grid: IsBase comes before TypeCost.Name although its
        // column was added later.
        QList<int> removed;
        for (const char *field : {"Info", "PercentUp", "IsBase", "TypeCost.Name"}) {
            const int column = Grid()->FindColumn(QString::fromLatin1(field));
            if (column >= 0)
                removed << column;
        }
        Grid()->RemoveColumns(removed);
    }
}

void RegisterWorkForms()
{
    // Each form is looked up before it is registered, so a repeated call does not enter it twice.
    if (!FindFormClass(TFormFinEntTypeRaboty::Class().ClassName()))
        RegisterFormClass(TFormFinEntTypeRaboty::Class(), QString());
    if (!FindFormClass(TFormFinEntRaboty::Class().ClassName()))
        RegisterFormClass(TFormFinEntRaboty::Class(), QString());
    if (!FindFormClass(TFormFinEntTypeCost::Class().ClassName()))
        RegisterFormClass(TFormFinEntTypeCost::Class(), QStringLiteral("Тип цены"));
    // The discount forms come along because the works list docks one of them.
    RegisterDiscountForms();
}
