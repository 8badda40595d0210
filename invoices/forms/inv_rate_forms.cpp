/*
 * Sets up two list forms, one for price types and one for service rates, and enters both in the
 * form registry. Each constructor declares the dataset's fields from the listed class's
 * meta-object and then adds grid columns that refer to those fields by name. The rates list also
 * gives three of its columns a button that picks from a reference book.
 */
#include "forms/inv_rate_forms.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "rates/inv_uslugi_cost.h"

// --- "Типы цен" ---

TFormFinTypeCost::TFormFinTypeCost(QWidget *owner)
    : TFormBaseNSI(owner, &TpdFinTypeCost::Class(), &TpdFinTypeCostList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Типы цен"));
    TPDListDataset *data = ListController().Dataset();
    // No dotted paths are passed, as the column added here shows a property of the price type
    // itself.
    DeclareListFields(data, &TpdFinTypeCost::staticMetaObject, {});
    // The book's base gives the code, and the owner and change time hidden.
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
}

// --- "Расценки за услуги" ---

TFormFinUslugiCost::TFormFinUslugiCost(QWidget *owner) : TFormBaseEQGrid(owner)
{
    setWindowTitle(QStringLiteral("Расценки за услуги"));
    // The object and list classes are given to the controller here, while the price types form
    // passes its own to the base constructor.
    ListController().SetObjectClass(&TpdFinUslugiCost::Class());
    ListController().SetListClass(&TpdFinUslugiCostList::Class());
    const QString serviceKod = QStringLiteral("Uslugi.Kod");
    const QString currencyKod = QStringLiteral("Currency.Kod");
    const QString typeKod = QStringLiteral("TypeCost.Kod");
    // The dotted paths reach through a rate's references, for example from the rate to its service
    // and on to the unit's short name. A column added below on such a path relies on its being
    // declared here.
    DeclareListFields(ListController().Dataset(), &TpdFinUslugiCost::staticMetaObject,
                      {serviceKod, QStringLiteral("Uslugi.Name"), QStringLiteral("Uslugi.EdIz.NameShort"),
                       QStringLiteral("Uslugi.PercentNDS"), currencyKod, typeKod});
    AddDesignedColumn(QStringLiteral("Изменен"), QStringLiteral("ChangeTime"));
    AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner"));
    // The returned index is kept because the pick button is attached by column index; columns
    // without a button drop theirs.
    const int service = AddDesignedColumn(QStringLiteral("Код"), serviceKod);
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Uslugi.Name"));
    AddDesignedColumn(QStringLiteral("Ед.изм."), QStringLiteral("Uslugi.EdIz.NameShort"));
    AddDesignedColumn(QStringLiteral("% НДС"), QStringLiteral("Uslugi.PercentNDS"));
    const int currency = AddDesignedColumn(QStringLiteral("Вал."), currencyKod);
    AddDesignedColumn(QStringLiteral("Цена"), QStringLiteral("CostCur"));
    const int type = AddDesignedColumn(QStringLiteral("Тип цены"), typeKod);
    // Each pick names two fields: the id that holds the reference and the code shown in the
    // column.
    PickOnGridButton(this, service, 12034, QStringLiteral("uslugiid"), QStringLiteral("uslugi.kod"));
    PickOnGridButton(this, currency, 6009, QStringLiteral("currencyid"), QStringLiteral("currency.kod"));
    PickOnGridButton(this, type, 12033, QStringLiteral("typecostid"), QStringLiteral("typecost.kod"));
}

void RegisterServiceRateForms()
{
    // Each form is looked up separately, so one that is already registered does not keep the other
    // from being added.
    if (!FindFormClass(TFormFinTypeCost::Class().ClassName()))
        RegisterFormClass(TFormFinTypeCost::Class(), QStringLiteral("Типы цен"));
    if (!FindFormClass(TFormFinUslugiCost::Class().ClassName()))
        RegisterFormClass(TFormFinUslugiCost::Class(), QStringLiteral("Расценки за услуги"));
}
