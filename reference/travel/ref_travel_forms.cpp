/*
 * Builds the windows of the travel books, a building dialog and six grid forms, mostly by naming
 * record properties as strings. Where a grid shows fields of a referenced record, the constructor
 * declares those dotted fields before it adds their columns, and a pick button writes the ID
 * property behind the column. For a numbered list, a form's TBehaviour, where it has one, turns
 * ListNumber and the filter value into the records to show. The building dialog matches the city
 * choices to the country on opening and on each exit from the country field. RegisterTravelForms
 * enters the classes in the form registry.
 */
#include "travel/ref_travel_forms.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "staff/ref_staff_forms.h"
#include "travel/ref_travel_books.h"
#include "select_builders.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "txt/fw_codepage.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

namespace {

// A form opened without grid parameters has no filter; it gives an empty variant here instead of
// following a null pointer.
QVariant FilterOf(const TFormBaseCxGrid *form)
{
    const TParamsCxGrid *params = form->GridParams();
    return params ? params->FilterValue : QVariant();
}

// An element of a filter value given as a list; a single value is element 0.
QVariant FilterElement(const QVariant &value, int index)
{
    // value() returns an empty variant for an index past the end, so a short list is no error. For
    // the list {12, 7}, index 1 gives 7 and index 2 gives an empty variant.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList().value(index);
    // A single value has to be handled apart, because toList() on a plain number or string gives
    // an empty list and the value would be lost. For 12, index 0 gives 12 and index 1 nothing.
    return index == 0 ? value : QVariant();
}

int ColumnOf(TFormBaseCxGrid *form, const QString &field)
{
    return form->Grid()->FindColumn(field);
}

} // namespace

// --- TFormBuildingDlg ---

TFormBuildingDlg::TFormBuildingDlg(QWidget *owner) : TFormNsiDlg(owner)
{
    setWindowTitle(QStringLiteral("Отель"));
    QGridLayout *hotel = AddGroup(QStringLiteral("Отель"));
    hotel->addWidget(new QLabel(QStringLiteral("Название"), ClientArea()), 0, 0);
    hotel->addWidget(CreateEdit(QStringLiteral("Name")), 0, 1);
    SetupCountryLookup(AddLookup(QStringLiteral("Страна"), QStringLiteral("CountryID"), QStringLiteral("CountryName")));
    SetupCityLookup(AddLookup(QStringLiteral("Город/курорт"), QStringLiteral("CityID"), QStringLiteral("CityName")),
                    QVariant());
    AddEdit(QStringLiteral("Адрес"), QStringLiteral("Adress"));
    QGridLayout *about = AddGroup(QStringLiteral("Описание"));
    about->addWidget(new QLabel(QStringLiteral("Этажей"), ClientArea()), 0, 0);
    about->addWidget(CreateEdit(QStringLiteral("Floor")), 0, 1);
    about->addWidget(new QLabel(QStringLiteral("Ссылка"), ClientArea()), 1, 0);
    about->addWidget(CreateEdit(QStringLiteral("InfoUrl")), 1, 1);
    about->addWidget(new QLabel(QStringLiteral("Описание"), ClientArea()), 2, 0);
    about->addWidget(CreateEdit(QStringLiteral("Info")), 2, 1);
    // The columns, captions and widths are parallel lists matched by position: Name is
    // "Наименование" at 150, Kod is "Код" at 50. The condition keeps only the hotel categories of
    // the shared book, and Upper makes the letter case of the stored table_name irrelevant.
    SetLookupBook(AddLookup(QStringLiteral("Категория"), QStringLiteral("BaseNsiHotelTypeId"), QString()),
                  QStringLiteral("TpdFormBaseNsi"), QStringLiteral("Name,Kod"), QStringLiteral("Наименование,Код"),
                  QStringLiteral("150,50"), QStringLiteral("Upper(a.table_name)='HOTEL_TYPE'"));
    QGridLayout *rooms = AddGroup(QStringLiteral("Размещение"));
    const QStringList captions{QStringLiteral("INF"), QStringLiteral("CHD"), QStringLiteral("CHD2"),
                               QStringLiteral("CHD3"), QStringLiteral("CHD4")};
    // The caption at index i belongs to property Info(i+1): "INF" edits Info1 and "CHD4" edits
    // Info5. Another caption would need a matching Info property in TpdBuilding and a column in
    // the grid form.
    for (int i = 0; i < captions.size(); ++i) {
        rooms->addWidget(new QLabel(captions.at(i), ClientArea()), i, 0);
        rooms->addWidget(CreateEdit(QStringLiteral("Info%1").arg(i + 1)), i, 1);
    }
    AddAdminRow(QStringLiteral("Link ID"),
                CreatePickEdit(QStringLiteral("LinkID"), QStringLiteral("LinkID"), TFormBuildingDlg::GetTreeID()));
    if (TqrbDBLookupEdit *country = LookupOf(QStringLiteral("CountryID"))) {
        // The handler set here calls the standard exit itself and does so first: the choice must
        // be in the dialog's row before CountryExit reads the country from there.
        country->OnExit() = [this, country](QObject *) {
            country->Core().DefaultExit();
            CountryExit();
        };
    }
}

void TFormBuildingDlg::OpenEditing()
{
    // The inherited opening comes first, since the code below works on the working copy that
    // editing uses.
    TFormNsiDlg::OpenEditing();
    auto *building = dynamic_cast<TpdBuilding *>(WorkingCopy());
    if (!building)
        return;
    // A building added from a city's context belongs to that city.
    const TObjectID city = StrToID(Variant::ToString(GetParamValue()));
    // Only a new record takes the city from the parameter; one opened for editing or viewing keeps
    // its own. This comes before the country is worked out, so a building added under city 15 also
    // gets the country of city 15.
    if (GetEditMode() == emAdd && !city.isNull())
        building->SetCityID(city);
    // The country is not stored: the city names it.
    if (!building->CityID().isNull())
        building->SetCountryID(building->City()->CountryID());
}

void TFormBuildingDlg::AfterOpenEditing()
{
    // Must precede the inherited call at the end, which prepares the city choices with the filter
    // set here. In the other order the first list would not be limited by the country.
    FilterCities();
    if (TqrbDBLookupEdit *city = LookupOf(QStringLiteral("CityID"))) {
        auto *building = dynamic_cast<TpdBuilding *>(WorkingCopy());
        // Passes the country on to the city lookup for new records; without a building there is
        // nothing to pass, so the value is empty.
        city->NewRecordValue = building ? IDValue(building->CountryID()) : QVariant();
    }
    // The inherited opening prepares the choices, the city's by the country.
    TFormNsiDlg::AfterOpenEditing();
}

// Only sets the condition and loads nothing. On opening, the inherited AfterOpenEditing loads the
// choices afterwards; after a change of country, CountryExit does.
void TFormBuildingDlg::FilterCities()
{
    auto *building = dynamic_cast<TpdBuilding *>(WorkingCopy());
    TqrbDBLookupEdit *city = LookupOf(QStringLiteral("CityID"));
    if (!building || !city)
        return;
    // The choice just made is in the dialog's row before it reaches the record.
    TObjectID country = building->CountryID();
    // An active dataset overrides the country taken from the record above, even with an empty
    // value, so clearing the country also lifts the limit on cities.
    if (DatasetHead()->Active())
        country = IDFromValue(DatasetHead()->FieldByName(QStringLiteral("CountryID"))->AsVariant());
    // Country 3 gives the condition " country_id=3". No country gives an empty condition, so that
    // cities of all countries are offered.
    city->SelectFilter = country.isNull() ? QString() : QStringLiteral(" country_id=") + IDToStr(country);
}

void TFormBuildingDlg::CountryExit()
{
    FilterCities();
    // The new condition has no effect on choices already loaded, so the list has to be read again.
    if (TqrbDBLookupEdit *city = LookupOf(QStringLiteral("CityID")))
        ReloadLookupEditList(city);
}

// Returning false reports the input as not acceptable, after a message to the user. View mode
// passes at once, as nothing can have been changed there.
bool TFormBuildingDlg::ValidateInput()
{
    auto *building = dynamic_cast<TpdBuilding *>(WorkingCopy());
    if (!building || GetEditMode() == emView)
        return true;
    // A name still being typed is in the dialog's row and not yet in the record. Posting first
    // makes the check below see what is on the screen.
    if (DatasetHead()->Active() && DatasetHead()->IsEditing())
        DatasetHead()->Post();
    // Trimming makes a name of spaces count as empty.
    if (building->Name().trimmed().isEmpty()) {
        FormMessage(QStringLiteral("Предупреждение"), QStringLiteral("Укажите название"));
        return false;
    }
    return true;
}

// --- TFormBaseBuilding ---

TFormBaseBuilding::TFormBaseBuilding(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdBuilding::Class(), &TpdBuildingList::Class(), &TFormBuildingDlg::Class())
{
    setWindowTitle(QStringLiteral("Здания/Отели"));
    // City.CountryName follows the city of each row. The building's own CountryID would not do
    // here, because it is kept in memory only and filled by the dialog.
    DeclareListFields(
        ListController().Dataset(), &TpdBuilding::staticMetaObject,
        {QStringLiteral("City.CountryName"), QStringLiteral("City.Name"), QStringLiteral("BaseNsiHotelType.Name")});
    AddColumns({{QStringLiteral("Название"), QStringLiteral("Name")},
                {QStringLiteral("Страна"), QStringLiteral("City.CountryName")}});
    // The button opens the book of cities and writes CityID. Both dotted fields are listed because
    // another city can change the country column too, not just the name.
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Город/курорт"), QStringLiteral("City.Name")),
                     TpdCity::GetTreeNodeID(), QStringLiteral("CityID"), QStringLiteral("City.Name;City.CountryName"));
    AddColumns(
        {{QStringLiteral("Адрес"), QStringLiteral("Adress")}, {QStringLiteral("Этажей"), QStringLiteral("Floor")}});
    // The function supplies the filter for the general book, so the button offers hotel categories
    // and not its other kinds of entries.
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Категория"), QStringLiteral("BaseNsiHotelType.Name")),
                     1000, QStringLiteral("BaseNsiHotelTypeId"), QStringLiteral("BaseNsiHotelType.Name"),
                     [] { return QVariant(QStringLiteral("HOTEL_TYPE")); });
    SetGridColumnKind(Grid(), AddDesignedColumn(QStringLiteral("Описание"), QStringLiteral("Info")),
                      TGridColumnKind::Memo);
    AddColumns({{QStringLiteral("Ссылка"), QStringLiteral("InfoUrl")},
                {QStringLiteral("INF"), QStringLiteral("Info1")},
                {QStringLiteral("CHD"), QStringLiteral("Info2")},
                {QStringLiteral("CHD2"), QStringLiteral("Info3")},
                {QStringLiteral("CHD3"), QStringLiteral("Info4")},
                {QStringLiteral("CHD4"), QStringLiteral("Info5")}});
}

void TFormBaseBuilding::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
    // The description of the record under the cursor is the grid's hint.
    connect(Grid(), &TGridView::currentSourceRowChanged, this, [this](int) {
        auto *building = dynamic_cast<TpdBuilding *>(ListController().CurrentObject());
        Grid()->setToolTip(building ? building->Info() : QString());
    });
}

class TFormBaseBuilding::TBehaviour : public TFormBehaviour<TFormBaseBuilding, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 2: by contract (organisation, contract); 3: "CreateLikeName" by name and
    // city; 4: "CreateByCityId".
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormBaseBuilding::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Each number expects its own shape of filter value: 2 and 3 take a list of two elements, 4 a
// single ID. Numbers not handled here go to the inherited behaviour.
TPDList *TFormBaseBuilding::TBehaviour::CreateNumberedList()
{
    const QVariant filter = Owner().FilterValue();
    if (List().ListNumber == 2)
        return TpdBuildingList::CreateByContract(List().Session(), StrToID(Variant::ToString(FilterElement(filter, 0))),
                                                 StrToID(Variant::ToString(FilterElement(filter, 1))));
    // The filter is {name, city}. The name is upper-cased before it is passed, and the names aName
    // and aCityID must match the parameters in the SQL file.
    if (List().ListNumber == 3)
        return ListBySQLFile<TpdBuildingList>(
            List().Session(), TpdBuilding::Class(), QStringLiteral("CreateLikeName"),
            {{QStringLiteral("aName"), UpperCp1251(Variant::ToString(FilterElement(filter, 0)))},
             {QStringLiteral("aCityID"), qlonglong(StrToID(Variant::ToString(FilterElement(filter, 1))).toInt())}},
            true);
    // Here the whole filter value is the city ID, the same value PrepareNewRecord gives to a
    // building added in this list.
    if (List().ListNumber == 4)
        return ListBySQLFile<TpdBuildingList>(
            List().Session(), TpdBuilding::Class(), QStringLiteral("CreateByCityId"),
            {{QStringLiteral("aCityID"), IDValue(StrToID(Variant::ToString(filter)))}}, true);
    return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
}

// A building added while list 4 shows one city gets that city, so the new record belongs to the
// list it was added in. Modes other than emAdd leave the record's city as it is.
void TFormBaseBuilding::PrepareNewRecord(TPDObject *object, int mode)
{
    auto *building = dynamic_cast<TpdBuilding *>(object);
    if (building && mode == emAdd && ListController().ListNumber == 4)
        building->SetCityID(StrToID(Variant::ToString(FilterValue())));
}

// --- TFormCurrier ---

TFormCurrier::TFormCurrier(QWidget *owner) : TFormBaseDBGrid(owner)
{
    // This base class takes no classes in its constructor, unlike TFormBaseCxGridNSI, so they are
    // set on the controller by hand before the fields of the record class are declared.
    ListController().SetObjectClass(&TpdCurrier::Class());
    ListController().SetListClass(&TpdCurrierList::Class());
    setWindowTitle(QStringLiteral("Транспортные средства"));
    DeclareListFields(ListController().Dataset(), &TpdCurrier::staticMetaObject,
                      {QStringLiteral("Org.Name"), QStringLiteral("BaseNsiCurrierType.Name")});
    // The carriers are the organisations the constant's filter names, the
    // user's own value first.
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Перевозчик"), QStringLiteral("Org.Name")), 6001,
                     QStringLiteral("OrgId"), QStringLiteral("Org.Name"),
                     [] { return QVariant(GetUserOrConstStr(QStringLiteral("TFormTourOrderDlg_CurrierID"))); });
    AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("OwnerAuto"));
    AddDesignedColumn(QStringLiteral("Марка "), QStringLiteral("Auto"));
    AddDesignedColumn(QStringLiteral("Гос. Номер"), QStringLiteral("Num"));
    AddDesignedColumn(QStringLiteral("Описание"), QStringLiteral("Info"));
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Маршрут"), QStringLiteral("BaseNsiCurrierType.Name")),
                     1000, QStringLiteral("BaseNsiCurrierTypeId"), QStringLiteral("BaseNsiCurrierType.Name"),
                     [] { return QVariant(QStringLiteral("TRANSFER_EXT")); });
}

class TFormCurrier::TBehaviour : public TFormBehaviour<TFormCurrier, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: the carriers of the vehicle type of the filter value.
    TPDList *CreateNumberedList() override;
};

// The behaviour keeps working with the form passed here, through Owner(), so it must not outlive
// the form.
std::unique_ptr<TListBehaviour> TFormCurrier::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Without grid parameters the filter is an empty variant, which asks for carriers with no type
// set. For other numbers no list is made.
TPDList *TFormCurrier::TBehaviour::CreateNumberedList()
{
    if (List().ListNumber == 1)
        return TPDList::CreateByFilterValues<TpdCurrierList>(
            List().Session(), {FilterOf(&Owner())}, QStringLiteral("BaseNsiCurrierTypeId"), &TpdCurrier::Class());
    return nullptr;
}

// Lets Backspace and Delete clear a reference shown in the grid. These columns show a name taken
// from another record, so the key has to empty the ID behind the name and not edit its text.
bool TFormCurrier::ControlKey(QKeyEvent *event)
{
    const bool used = TFormBaseDBGrid::ControlKey(event);
    if (event->type() != QEvent::KeyPress || (event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete))
        return used;
    TDataSet *data = ListController().GridDataSet();
    const int column = Grid()->Table()->currentIndex().column();
    // Nothing is cleared unless the row is already being edited. The column is -1 when the grid
    // has no current cell, and Column() must not be called with that.
    if (!data || !data->IsEditing() || column < 0)
        return used;
    const QString field = Grid()->Column(column).FieldName;
    QString idField;
    if (field.compare(QLatin1String("Org.Name"), Qt::CaseInsensitive) == 0)
        idField = QStringLiteral("OrgId");
    else if (field.compare(QLatin1String("BaseNsiCurrierType.Name"), Qt::CaseInsensitive) == 0)
        idField = QStringLiteral("BaseNsiCurrierTypeId");
    // In the plain text columns the key keeps its usual meaning, and the inherited answer stands.
    if (idField.isEmpty())
        return used;
    // On the Org.Name column this empties OrgId, and the carrier goes with it. The row stays in
    // editing, and true reports the key as used.
    data->FieldByName(idField)->SetAsVariant(QVariant());
    return true;
}

// --- TFormTypeDostavka ---

TFormTypeDostavka::TFormTypeDostavka(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdTypeDostavka::Class());
    ListController().SetListClass(&TpdTypeDostavkaList::Class());
    setWindowTitle(QStringLiteral("Типы доставки"));
    AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("Name"));
}

// --- TFormObjectPriobretenia ---

TFormObjectPriobretenia::TFormObjectPriobretenia(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdObjectPriobretenia::Class(), &TpdObjectPriobreteniaList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Цель приобретения"));
    DeclareListFields(ListController().Dataset(), &TpdObjectPriobretenia::staticMetaObject,
                      {QStringLiteral("Org.Name")});
    AddColumns({{QStringLiteral("Наименование"), QStringLiteral("Name")}});
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Организация"), QStringLiteral("Org.Name")), 6001,
                     QStringLiteral("OrgId"), QStringLiteral("Org.Name"));
    SetGridColumnKind(Grid(), AddDesignedColumn(QStringLiteral("Примечание"), QStringLiteral("Info")),
                      TGridColumnKind::Memo);
}

class TFormObjectPriobretenia::TBehaviour
    : public TFormBehaviour<TFormObjectPriobretenia, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: the organisation's purposes, else the common ones.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormObjectPriobretenia::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormObjectPriobretenia::TBehaviour::CreateNumberedList()
{
    // For organisation 12 this shows the purposes whose OrgId is 12, or, if it has none, those
    // with an empty OrgId.
    if (List().ListNumber == 1)
        return CreateOwnOrCommon<TpdObjectPriobreteniaList>(List().Session(), &TpdObjectPriobretenia::Class(),
                                                            QStringLiteral("OrgId"), Owner().FilterValue());
    return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
}

// --- TFormOwnerAuto ---

TFormOwnerAuto::TFormOwnerAuto(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdOwnerAuto::Class());
    ListController().SetListClass(&TpdOwnerAutoList::Class());
    setWindowTitle(QStringLiteral("Владелец транспорта"));
    DeclareListFields(ListController().Dataset(), &TpdOwnerAuto::staticMetaObject, {QStringLiteral("OrgPoluh.Name")});
    AddDesignedColumn(QStringLiteral("Автомобиль (гос №)"), QStringLiteral("Automobile"));
    AddDesignedColumn(QStringLiteral("Владелец транспорта"), QStringLiteral("OrgOwnerAuto"));
    // The button fills OrgPoluhId, the same property by which list 1 filters. An entry left
    // without a consignee is therefore one of the common ones.
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Грузополучатель"), QStringLiteral("OrgPoluh.Name")), 6001,
                     QStringLiteral("OrgPoluhId"), QStringLiteral("OrgPoluh.Name"));
}

class TFormOwnerAuto::TBehaviour : public TFormBehaviour<TFormOwnerAuto, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: the consignee's entries, else the common ones.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormOwnerAuto::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormOwnerAuto::TBehaviour::CreateNumberedList()
{
    // The same rule as for purposes, applied to the consignee: a single entry of its own hides all
    // the common ones.
    if (List().ListNumber == 1)
        return CreateOwnOrCommon<TpdOwnerAutoList>(List().Session(), &TpdOwnerAuto::Class(),
                                                   QStringLiteral("OrgPoluhId"), FilterOf(&Owner()));
    return nullptr;
}

// --- TFormCourseTypeTask ---

TFormCourseTypeTask::TFormCourseTypeTask(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdCourseTypeTask::Class());
    ListController().SetListClass(&TpdCourseTypeTaskList::Class());
    setWindowTitle(QStringLiteral("Настройка курсов"));
    DeclareListFields(ListController().Dataset(), &TpdCourseTypeTask::staticMetaObject,
                      {QStringLiteral("TypeOper.Name"), QStringLiteral("KursType.Name")});
    // TypeOper has no ID property for a pick button to write, so the operation is chosen by its
    // name, and the name field itself must accept input. The field has to be declared before it
    // can be found here.
    ListController().Dataset()->FieldByName(QStringLiteral("TypeOper.Name"))->SetReadOnly(false);
    AddDesignedColumn(QStringLiteral("Задача"), QStringLiteral("Task"));
    AddDesignedColumn(QStringLiteral("Тип операции"), QStringLiteral("TypeOper.Name"));
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Тип курса"), QStringLiteral("KursType.Name")),
                     TpdKursType::GetTreeNodeID(), QStringLiteral("KursTypeId"), QStringLiteral("KursType.Name"));
}

class TFormCourseTypeTask::TBehaviour : public TFormBehaviour<TFormCourseTypeTask, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // This book has no numbered lists, whatever the number or the filter value.
    TPDList *CreateNumberedList() override { return nullptr; }
};

std::unique_ptr<TListBehaviour> TFormCourseTypeTask::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormCourseTypeTask::FormShow()
{
    TFormBaseDBGrid::FormShow();
    // The index is negative if the grid has no such column; the form then opens without the
    // drop-down.
    const int index = ColumnOf(this, QStringLiteral("TypeOper.Name"));
    if (index < 0)
        return;
    // This is a copy, so the changes below do not reach the grid until UpdateColumn puts it back
    // at the same index.
    TGridColumn column = Grid()->Column(index);
    column.Kind = TGridColumnKind::Lookup;
    // FormShow can run more than once for a form; without clearing, each showing would add the
    // names again.
    column.Items.clear();
    for (const QString &name : TpdCourseTypeTask::TypeOperNames())
        column.Items.append(TGridLookupItem{name, name});
    Grid()->UpdateColumn(index, column);
}

// The six grid forms and the dialog go into the registry by different calls. A new form for these
// books needs its own line here.
void RegisterTravelForms()
{
    RegisterFormClass(TFormBaseBuilding::Class(), QString());
    RegisterFormClass(TFormCurrier::Class(), QStringLiteral("Перевозчик"));
    RegisterFormClass(TFormTypeDostavka::Class(), QStringLiteral("Типы доставки"));
    RegisterFormClass(TFormObjectPriobretenia::Class(), QStringLiteral("Цель приобретения"));
    RegisterFormClass(TFormOwnerAuto::Class(), QStringLiteral("Владелец транспорта"));
    RegisterFormClass(TFormCourseTypeTask::Class(), QStringLiteral("Настройка курсов"));
    RegisterDialogForm(TFormBuildingDlg::Class(), QStringLiteral("Отели"));
}
