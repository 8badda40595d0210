/*
 * Builds two book forms, one for received and one for rendered services, each from a list class
 * and a few grid columns. Both show a unit of measure through a path field and use MakeUnitPicker
 * to turn that column into a button. The received services also hook the dataset's insert event,
 * so that a new row gets its code from the folder it lies in.
 */
#include "services/fin_services_forms.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "reference_pickers.h"
#include "services/fin_raboty.h"
#include "units/ref_units.h"

namespace {

// Makes a grid column a button that picks a unit from the units book into
// the row's identifier field and shows its short name; a cancelled pick
// changes nothing.
void MakeUnitPicker(TFormBaseDB *form, TGridView *grid, int unit, const std::function<TDataSet *()> &rows,
                    const QString &idField, const QString &nameField)
{
    SetGridColumnKind(grid, unit, TGridColumnKind::Button);
    grid->SetColumnReadOnly(unit, false, false);
    // The handler outlives this call, so it captures everything by value. The form is the
    // connection's context, and the connection ends with it.
    QObject::connect(grid, &TGridView::columnButtonClicked, form, [=](int clicked, int) {
        // The signal comes for a button in whichever column, so the others are filtered out here.
        if (clicked != unit || form->IsReadOnly())
            return;
        Guarded([&] {
            // The dataset is asked for at the click, not when the column is made.
            PickReferenceValue(form->GetSession(), rows(), TpdEDIZ::GetTreeNodeID(), idField, nameField, 0, QString(),
                               QString(), false);
        });
    });
}

} // namespace

TFormFinRaboty::TFormFinRaboty(QWidget *owner) : TFormBaseSpr(owner)
{
    ListController().SetObjectClass(&TpdRaboty::Class());
    setWindowTitle(QStringLiteral("Полученные услуги"));
    AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddDesignedColumn(QStringLiteral("Сокращение"), QStringLiteral("ShortName"));
    // The unit's short name is a path field the picker writes.
    DeclareListFields(ListController().Dataset(), &TpdRaboty::staticMetaObject, {QStringLiteral("EDIZ.NameShort")});
    MakeUnitPicker(
        this, Grid(), AddDesignedColumn(QStringLiteral("Единица изм."), QStringLiteral("EDIZ.NameShort")),
        [this] { return ListController().GridDataSet(); }, QStringLiteral("EDIZID"), QStringLiteral("EDIZ.NameShort"));

    TPDListDataset *data = ListController().Dataset();
    // The earlier handler is kept and run after the numbering, so it already sees the row's code.
    data->AfterInsert = [this, previous = data->AfterInsert](TDataSet *dataSet) {
        NumberNewRow(dataSet);
        if (previous)
            previous(dataSet);
    };
}

void TFormFinRaboty::NumberNewRow(TDataSet *data)
{
    TField *parent = data->FindField(QStringLiteral("ParentId"));
    TField *kod = data->FindField(QStringLiteral("Kod"));
    if (!parent || !kod)
        return;
    const TObjectID folderID = IDFromValue(parent->AsVariant());
    // A row outside a folder has no parent to count from and gets no code here.
    if (folderID.isNull())
        return;
    // The next code is worked out by the folder object, not from the grid's rows, so the folder is
    // loaded by its identifier first.
    TFWPtr<TPDObject> folder(TpdRaboty::Class().Create(GetSession()));
    folder->Load(folderID);
    kod->SetAsString(static_cast<TpdRaboty *>(folder.get())->NextChildKod());
}

TFormFinUslugi::TFormFinUslugi(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdFinUslugi::Class(), &TpdFinUslugiList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Оказанные услуги"));
    AddColumns({{QStringLiteral("Наименование"), QStringLiteral("Name")}});
    // Qt property names are case-sensitive, and the spelling here is EdIz, while the received
    // services use EDIZ.
    DeclareListFields(ListController().Dataset(), &TpdFinUslugi::staticMetaObject, {QStringLiteral("EdIz.NameShort")});
    MakeUnitPicker(
        this, Grid(), AddDesignedColumn(QStringLiteral("Ед. изм."), QStringLiteral("EdIz.NameShort")),
        [this] { return ListController().GridDataSet(); }, QStringLiteral("EdIzId"), QStringLiteral("EdIz.NameShort"));
    const int nds = AddDesignedColumn(QStringLiteral("% НДС"), QStringLiteral("PercentNDS"));
    SetGridColumnKind(Grid(), nds, TGridColumnKind::Currency);
}

void RegisterServiceForms()
{
    RegisterFormClass(TFormFinRaboty::Class(), QStringLiteral("Полученные услуги"));
    RegisterFormClass(TFormFinUslugi::Class(), QStringLiteral("Оказанные услуги"));
}
