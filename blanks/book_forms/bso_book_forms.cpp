/*
 * Shows two reference books of blanks as grids, the printed forms and the blank types, and puts
 * both into the form registry. Each form passes its object and list classes to the base grid form
 * and supplies a behaviour object that decides which rows are loaded. The type form also reacts to
 * two button columns: the airline pick writes to the current object and saves it directly, while
 * the printed-form pick goes through the grid's dataset. A check chained into the dataset's
 * BeforePost guards the coupon count.
 */
#include "book_forms/bso_book_forms.h"

#include "books/bso_books.h"
#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "org/ref_org.h"
#include "reference_pickers.h"
#include "sql/sql_file_list.h"

namespace {

constexpr int OrgBookNum = 6001;
constexpr int AirlinesListNum = 6;

// Reads one part of a filter that may be a list or a single value. The list [12, 7] gives 7 for
// index 1 and an invalid QVariant for index 2, while the plain value 12 counts as a list of one:
// index 0 gives 12 and index 1 gives an invalid QVariant.
QVariant FilterElement(const QVariant &value, int index)
{
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList().value(index);
    return index == 0 ? value : QVariant();
}

// The identifier of a filter value as a bound number.
QVariant FilterIDValue(const QVariant &value)
{
    return IDValue(StrToID(Variant::ToString(value)));
}

// The column description is edited as a local copy, so nothing changes in the grid until
// UpdateColumn writes it back.
void SetColumnKind(TGridView *grid, int column, TGridColumnKind kind)
{
    TGridColumn value = grid->Column(column);
    value.Kind = kind;
    grid->UpdateColumn(column, value);
}

} // namespace

// --- TFormBsoForm ---

TFormBsoForm::TFormBsoForm(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdBSOForm::Class(), &TpdBSOFormList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Формы БСО"));
    AddColumns({{QStringLiteral("Название"), QStringLiteral("Name")}});
}

// Every blank form is listed, whatever the node's condition or filter.
class TFormBsoForm::TBehaviour : public TFormBehaviour<TFormBsoForm, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    QString WhereCondition() override { return QString(); }
};

// Without this override the form would load its rows through the base behaviour, and the emptied
// condition above would have no effect.
std::unique_ptr<TListBehaviour> TFormBsoForm::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- TFormBsoType ---

TFormBsoType::TFormBsoType(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdBSOType::Class(), &TpdBSOTypeList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Типы БСО"));
    // Number 10 leads CreateNumberedList below to the default list, the one that follows the
    // form's condition.
    ListController().ListNumber = 10;
    DeclareListFields(ListController().Dataset(), &TpdBSOType::staticMetaObject, {QStringLiteral("BSOForm.Name")});
    TGridView *grid = Grid();
    // The index is kept because the click handler tells the two button columns apart by it.
    const int form = AddDesignedColumn(QStringLiteral("Форма ввода"), QStringLiteral("BSOForm.Name"));
    SetColumnKind(grid, form, TGridColumnKind::Button);
    AddColumns({{QStringLiteral("Название"), QStringLiteral("Name")},
                {QStringLiteral("Код"), QStringLiteral("Code")},
                {QStringLiteral("Краткое"), QStringLiteral("CodeSim")}});
    SetColumnKind(grid, AddDesignedColumn(QStringLiteral("Купоны"), QStringLiteral("CountCoupon")),
                  TGridColumnKind::Number);
    const int airline = AddDesignedColumn(QStringLiteral("А/К"), QStringLiteral("KodAvia"));
    SetColumnKind(grid, airline, TGridColumnKind::Button);
    // The digital code and the organisation name are not typed: the airline button sets the code
    // and the organisation identifier together, which keeps the two columns in agreement.
    grid->SetColumnReadOnly(airline, true, true);
    grid->SetColumnReadOnly(AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("OrgName")), true, true);
    SetColumnKind(grid, AddDesignedColumn(QStringLiteral("Начальный номер"), QStringLiteral("StartNum")),
                  TGridColumnKind::Number);
    SetColumnKind(grid, AddDesignedColumn(QStringLiteral("Конечный номер"), QStringLiteral("EndNum")),
                  TGridColumnKind::Number);
    SetColumnKind(grid, AddDesignedColumn(QStringLiteral("Дата ввода стока"), QStringLiteral("ValidFrom")),
                  TGridColumnKind::Date);
    // The column indexes are captured by value because the handler runs long after the
    // constructor's locals are gone. A read-only form ignores both buttons, and clicks on other
    // columns fall through without effect.
    connect(grid, &TGridView::columnButtonClicked, this, [this, form, airline](int column, int) {
        if (IsReadOnly())
            return;
        if (column == airline)
            Guarded([this] { TableView1KodAviaPropertiesButtonClick(); });
        else if (column == form)
            Guarded([this] { TableView1BSOFormNamePropertiesButtonClick(); });
    });
    // A blank has at most four coupons.
    TPDListDataset *data = ListController().Dataset();
    // The previous handler is copied into the lambda before the new one replaces it, so it still
    // runs after the check. Counts 0 and 4 pass, while -1 or 5 throws before the inherited handler
    // is reached. With no current type the check is skipped and only the inherited handler runs.
    data->BeforePost = [this, inherited = data->BeforePost](TDataSet *dataSet) {
        TpdBSOType *type = CurrentType();
        if (type && (type->CountCoupon() < 0 || type->CountCoupon() > 4))
            throw Exception(QStringLiteral("Количество купонов должно быть от 0 до 4"));
        if (inherited)
            inherited(dataSet);
    };
}

class TFormBsoType::TBehaviour : public TFormBehaviour<TFormBsoType, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 9: the types of a sale (its identifiers, airline number and
    // electronic flag); 10: the types of the form's condition; 11: the
    // types of an organisation.
    TPDList *CreateNumberedList() override
    {
        // List 9 expects three elements in this order: identifiers, airline number, electronic
        // flag. A single value fills IDs alone and leaves the other two parameters empty. List 11
        // converts the whole value to one identifier.
        const QVariant filter = Owner().FilterValue();
        switch (List().ListNumber) {
        case 9:
            return ListBySQLFile<TpdBSOTypeList>(List().Session(), TpdBSOType::Class(), QStringLiteral("CreateBySale"),
                                                 {{QStringLiteral("IDs"), FilterElement(filter, 0)},
                                                  {QStringLiteral("SabreNum"), FilterElement(filter, 1)},
                                                  {QStringLiteral("ETicket"), FilterElement(filter, 2)}},
                                                 true);
        case 10: return CreateDefaultList();
        case 11:
            return ListBySQLFile<TpdBSOTypeList>(List().Session(), TpdBSOType::Class(), QStringLiteral("CreateByOrgId"),
                                                 {{QStringLiteral("OrgID"), FilterIDValue(filter)}}, true);
        default: return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
        }
    }
};

std::unique_ptr<TListBehaviour> TFormBsoType::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Gives null when there is no current row or its object is of another class, so callers test the
// result before use.
TpdBSOType *TFormBsoType::CurrentType() const
{
    return dynamic_cast<TpdBSOType *>(ListController().CurrentObject());
}

// Works on the current object, not through dataset fields. A cancelled pick, or one without an
// identifier, returns before anything is changed.
void TFormBsoType::TableView1KodAviaPropertiesButtonClick()
{
    TpdBSOType *type = CurrentType();
    if (!type)
        return;
    TSelectParams params;
    params.ListNumber = AirlinesListNum;
    params.Caption = QStringLiteral("Авиакомпании");
    params.Session = GetSession();
    if (!SelectFromReferenceBook(OrgBookNum, params))
        return;
    const QVariant &value = params.KeyValue;
    // The picker may hand back a list of keys or a single key; either way the first one is used.
    const TObjectID orgId = StrToID(Variant::ToString(FilterElement(value, 0)));
    if (orgId.isNull())
        return;
    // The pick yields only an identifier, so the organisation is loaded to read its KodDigital
    // parameter. The local pointer holds it until the method ends.
    TFWPtr<TpdOrg> org(TPDObject::CreateById<TpdOrg>(GetSession(), orgId));
    // SetKodAvia may also rebuild the type's Code, so the save below stores the new code along
    // with the organisation.
    type->SetKodAvia(org->GetParamValue(QStringLiteral("KodDigital")));
    type->SetOrgID(orgId);
    type->SaveKeepingModified();
    // The object was changed behind the dataset's back, so the grid has to be refreshed to show
    // the new code and organisation name.
    ListController().GridDataSet()->Refresh();
}

void TFormBsoType::TableView1BSOFormNamePropertiesButtonClick()
{
    if (!CurrentType())
        return;
    // The name is read through the form the identifier names, so the
    // identifier is the field to refresh (the name field is read-only).
    PickReferenceValue(GetSession(), ListController().GridDataSet(), BsoFormBookNum, QStringLiteral("BSOFormID"),
                       QStringLiteral("BSOFormID"), 0, QString(), QString(), false);
}

// --- TFrameBsoAkFilter ---

TFrameBsoAkFilter::TFrameBsoAkFilter(QWidget *parent) : TFrameOrgFilter(parent)
{
    setTitle(QStringLiteral("Бланки а/к"));
}

void RegisterBlankBookForms()
{
    // Looking the class up by name first makes a repeated call do nothing, and lets a call after
    // UnregisterBlankBookForms register it again.
    if (!FindFormClass(TFormBsoForm::Class().ClassName()))
        RegisterFormClass(TFormBsoForm::Class(), QStringLiteral("Формы БСО"));
    if (!FindFormClass(TFormBsoType::Class().ClassName()))
        RegisterFormClass(TFormBsoType::Class(), QStringLiteral("Типы БСО"));
}

void UnregisterBlankBookForms()
{
    UnRegisterFormClass(TFormBsoForm::Class());
    UnRegisterFormClass(TFormBsoType::Class());
}
