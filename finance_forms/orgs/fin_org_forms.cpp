#include "orgs/fin_org_forms.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "orgs/fin_main_org.h"
#include "reference_pickers.h"

namespace {

// Book numbers of the pickers.
constexpr int OrgBookNum = 6001;
constexpr int CurrencyBookNum = 6009;
constexpr int SequenceBookNum = 6040;

void SetOrgColumnKind(TGridView *grid, int column, TGridColumnKind kind)
{
    TGridColumn value = grid->Column(column);
    value.Kind = kind;
    grid->UpdateColumn(column, value);
}

// A check column of 1 (checked) and 0, so that unchecking stores 0.
void MakeOneZeroColumn(TGridView *grid, int column)
{
    TGridColumn value = grid->Column(column);
    value.Kind = TGridColumnKind::Check;
    value.CheckedValue = 1;
    value.UncheckedValue = 0;
    grid->UpdateColumn(column, value);
}

// A hidden column Tab does not stop at.
void HideInfoColumn(TGridView *grid, int column)
{
    TGridColumn value = grid->Column(column);
    value.Visible = false;
    value.Focusable = false;
    value.ReadOnly = true;
    grid->UpdateColumn(column, value);
}

void SetFieldLabels(TDataSet *data, std::initializer_list<std::pair<const char *, const char *>> labels)
{
    for (const auto &[field, label] : labels)
        if (TField *column = data->FindField(QString::fromLatin1(field)))
            column->SetDisplayLabel(QString::fromUtf8(label));
}

// The form's own step before what the event did so far.
void CheckFirst(TDataSet::TDataSetNotify &event, TDataSet::TDataSetNotify first)
{
    event = [first, previous = event](TDataSet *data) {
        first(data);
        if (previous)
            previous(data);
    };
}

} // namespace

// --- TFormMainOrg ---

TFormMainOrg::TFormMainOrg(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdMainOrg::Class());
    ListController().SetListClass(&TpdMainOrgList::Class());
    setWindowTitle(QStringLiteral("Собственные организации"));
    TPDListDataset *data = ListController().Dataset();
    DeclareListFields(data, &TpdMainOrg::staticMetaObject,
                      {QStringLiteral("Org.Name"), QStringLiteral("Currency.Kod")});
    SetFieldLabels(data, {{"ID", "Идентификатор"},
                          {"Org.Name", "Организация"},
                          {"ChangeTime", "Время изменения"},
                          {"Owner", "Владелец"},
                          {"StorageNum", "№ склада"},
                          {"UseNds", "НДС"},
                          {"Currency.Kod", "Валюта"},
                          {"TypeMessage", "Несовпадение типов Б/Ч"},
                          {"NumPrice", "Прейскурант"},
                          {"NumPriceOpt", "Прейскурант опт"},
                          {"Course", "Курс"},
                          {"Dostavka", "Доставка (дней)"},
                          {"UseVed", "ВЭД"}});
    TGridView *grid = Grid();
    HideInfoColumn(grid, AddDesignedColumn(QStringLiteral("Идентификатор"), QStringLiteral("ID")));
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Организация"), QStringLiteral("Org.Name")), OrgBookNum,
                     QStringLiteral("OrgId"), QStringLiteral("OrgId"));
    HideInfoColumn(grid, AddDesignedColumn(QStringLiteral("Время изменения"), QStringLiteral("ChangeTime")));
    HideInfoColumn(grid, AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner")));
    SetOrgColumnKind(grid, AddDesignedColumn(QStringLiteral("№ склада"), QStringLiteral("StorageNum")),
                     TGridColumnKind::Number);
    MakeOneZeroColumn(grid, AddDesignedColumn(QStringLiteral("НДС"), QStringLiteral("UseNds")));
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Валюта"), QStringLiteral("Currency.Kod")), CurrencyBookNum,
                     QStringLiteral("CurrencyID"), QStringLiteral("CurrencyID"));
    MakeOneZeroColumn(grid, AddDesignedColumn(QStringLiteral("Несовпадение типов Б/Ч"), QStringLiteral("TypeMessage")));
    for (const auto &[caption, field] :
         {std::pair{"Прейскурант", "NumPrice"}, std::pair{"Прейскурант опт", "NumPriceOpt"}}) {
        const int column = AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
        SetOrgColumnKind(grid, column, TGridColumnKind::Button);
        grid->SetColumnReadOnly(column, false, false);
    }
    SetOrgColumnKind(grid, AddDesignedColumn(QStringLiteral("Курс"), QStringLiteral("Course")),
                     TGridColumnKind::Number);
    SetOrgColumnKind(grid, AddDesignedColumn(QStringLiteral("Доставка (дней)"), QStringLiteral("Dostavka")),
                     TGridColumnKind::Number);
    MakeOneZeroColumn(grid, AddDesignedColumn(QStringLiteral("ВЭД"), QStringLiteral("UseVed")));
    connect(grid, &TGridView::columnButtonClicked, this, [this](int column, int) {
        const QString field = Grid()->Column(column).FieldName;
        if (IsReadOnly() || (field != QLatin1String("NumPrice") && field != QLatin1String("NumPriceOpt")))
            return;
        Guarded([&] { PickSequenceName(field); });
    });
}

TpdMainOrg *TFormMainOrg::CurrentOrg() const
{
    return dynamic_cast<TpdMainOrg *>(ListController().CurrentObject());
}

void TFormMainOrg::PickSequenceName(const QString &field)
{
    PickReferenceValueByKey(GetSession(), ListController().GridDataSet(), SequenceBookNum, QStringLiteral("Name"),
                            field, field, 0, QString(), QString(), false);
}

void TFormMainOrg::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    CheckFirst(ListController().Dataset()->BeforePost, [this](TDataSet *) {
        if (TpdMainOrg *org = CurrentOrg())
            org->CheckUnique();
    });
}

void TFormMainOrg::FormShow()
{
    TFormBaseCxGrid::FormShow();
    if (ListSet())
        ListSet()->hide();
    Grid()->SetShowFooter(false);
}

void RegisterOrgFinanceForms()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormMainOrg::Class(), QStringLiteral("Собственные организации"));
}
