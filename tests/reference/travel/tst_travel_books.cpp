// The travel and transport books on an embedded database: their mapped
// columns and look-ups, the lists with their fallback to the common rows,
// the carrier list's clearing keys, the rate setting's operation names and
// the building dialog.

#include "list_form_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "nsi_form_fixture.h"
#include "nsi/ref_sync_nsi.h"
#include "travel/ref_travel_books.h"
#include "travel/ref_travel_forms.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

class TravelBooks : public ListFormTest
{
protected:
    void SetUp() override
    {
        ListFormTest::SetUp();
        SetUserDialogs(&dialogs);
    }
    void TearDown() override
    {
        // Forms are closed first, while the scripted dialogs are still installed and the base
        // fixture is still up.
        CloseForms();
        // SetUp handed over the address of a member, so it is withdrawn here before the fixture,
        // and the member with it, is destroyed.
        SetUserDialogs(nullptr);
        ListFormTest::TearDown();
    }

    TObjectID NewOrg(const QString &name)
    {
        auto *org = New<TpdOrg>();
        org->SetName(name);
        org->Save();
        session->Commit();
        return org->GetID();
    }

    // Each call adds a country of its own, whose code is the first two letters of the name in
    // upper case: "Egypt" gives "EG". The country is saved before the city, because the city
    // refers to it by identifier.
    TpdCity *NewCity(const QString &country, const QString &city)
    {
        auto *land = New<TpdCountry>();
        land->SetKod(country.left(2).toUpper());
        land->SetName(country);
        land->Save();
        auto *town = New<TpdCity>();
        town->SetName(city);
        town->SetCountryID(land->GetID());
        town->Save();
        session->Commit();
        return town;
    }

    // Leaves the country unset and stores only the city. Without the last argument the description
    // is a null string, which the grid hint test relies on.
    TObjectID NewBuilding(const QString &name, TObjectID cityId, const QString &info = QString())
    {
        auto *building = New<TpdBuilding>();
        building->SetName(name);
        building->SetCityID(cityId);
        building->SetInfo(info);
        building->Save();
        session->Commit();
        return building->GetID();
    }

    // Collects the shown messages in its list, each as a caption, a colon and the text, as the
    // building dialog test expects them.
    ScriptedDialogs dialogs;
};

// A building keeps its columns; its country is only what the dialog derives
// from the city, so a building read back has none.
TEST_F(TravelBooks, BuildingKeepsItsColumnsButNotTheCountry)
{
    TpdCity *city = NewCity(QStringLiteral("Egypt"), QStringLiteral("Hurghada"));
    auto *building = New<TpdBuilding>();
    building->SetName(QStringLiteral("Sea View"));
    building->SetCityID(city->GetID());
    // The country is set on purpose before saving: the null read back below then shows that the
    // mapper does not store it, not that it was never given.
    building->SetCountryID(city->CountryID());
    building->SetInfo5(QStringLiteral("до 12 лет"));
    // A text of 3000 characters shows, by its size after loading, that a long description is not
    // cut short.
    building->SetInfo(QString(3000, QLatin1Char('x')));
    building->Save();
    session->Commit();

    TpdBuilding *read = Load<TpdBuilding>(building->GetID());
    EXPECT_EQ(read->Name(), QStringLiteral("Sea View"));
    EXPECT_EQ(read->Info5(), QStringLiteral("до 12 лет"));
    EXPECT_EQ(read->Info().size(), 3000);
    EXPECT_EQ(read->CityID(), city->GetID());
    EXPECT_TRUE(read->CountryID().isNull());
    EXPECT_TRUE(TpdBuilding::GetRevision().endsWith(QStringLiteral(".$Revision:1.1$")));
}

// The buildings of a contract are those the travel module's contract rows
// name for that organisation and contract.
TEST_F(TravelBooks, BuildingsOfAContract)
{
    // The test makes this table itself, with just an identifier and the three columns that tie a
    // building to an organisation and a contract.
    Direct(QStringLiteral("create table contract_doc (id numeric(18,0) not null primary key, org_id numeric(18,0), "
                          "contract_id numeric(18,0), building_id numeric(18,0))"));
    TpdCity *city = NewCity(QStringLiteral("Turkey"), QStringLiteral("Antalya"));
    const TObjectID first = NewBuilding(QStringLiteral("First"), city->GetID());
    const TObjectID second = NewBuilding(QStringLiteral("Second"), city->GetID());
    NewBuilding(QStringLiteral("Third"), city->GetID());
    // The three rows differ in one key at a time: (10, 20) is the wanted pair, (10, 21) shares
    // only the organisation and (11, 20) only the contract. A filter that ignored either key would
    // return two buildings instead of one.
    Direct(QStringLiteral("insert into contract_doc values (1, 10, 20, %1)").arg(first.toInt()));
    Direct(QStringLiteral("insert into contract_doc values (2, 10, 21, %1)").arg(second.toInt()));
    Direct(QStringLiteral("insert into contract_doc values (3, 11, 20, %1)").arg(second.toInt()));

    TFWPtr<TpdBuildingList> list(
        TpdBuildingList::CreateByContract(session, TObjectID::fromInt(10), TObjectID::fromInt(20)));
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->Item(0)->Name(), QStringLiteral("First"));

    // List number 2 takes the organisation and then the contract, as strings. The pair 11 and 20
    // matches only the third row, which names the second building.
    TFormBaseBuilding *byContract =
        OpenList<TFormBaseBuilding>(2, QVariantList{QStringLiteral("11"), QStringLiteral("20")});
    EXPECT_EQ(SortedColumn(byContract, QStringLiteral("Name")), QStringList{QStringLiteral("Second")});
}

// The numbered building lists by name and city, and by city.
TEST_F(TravelBooks, BuildingListsByNameAndCity)
{
    TpdCity *antalya = NewCity(QStringLiteral("Turkey"), QStringLiteral("Antalya"));
    TpdCity *cairo = NewCity(QStringLiteral("Egypt"), QStringLiteral("Cairo"));
    NewBuilding(QStringLiteral("Grand Palace"), antalya->GetID(), QStringLiteral("у моря"));
    NewBuilding(QStringLiteral("Palace O'Hara"), cairo->GetID());
    NewBuilding(QStringLiteral("Hostel"), cairo->GetID());

    // List number 3 takes a part of the name and a city. The search ignores letter case and
    // matches anywhere in the name, so "palace" finds both "Grand Palace" and "Palace O'Hara"; the
    // null city leaves the search open to Antalya and Cairo alike.
    TFormBaseBuilding *like = OpenList<TFormBaseBuilding>(3, QVariantList{QStringLiteral("palace"), QVariant()});
    EXPECT_EQ(SortedColumn(like, QStringLiteral("Name")),
              (QStringList{QStringLiteral("Grand Palace"), QStringLiteral("Palace O'Hara")}));
    // The apostrophe in the search text must reach the query as data, since it would end a quoted
    // SQL literal early.
    TFormBaseBuilding *likeInCity =
        OpenList<TFormBaseBuilding>(3, QVariantList{QStringLiteral("o'hara"), IDToStr(cairo->GetID())});
    EXPECT_EQ(SortedColumn(likeInCity, QStringLiteral("Name")), QStringList{QStringLiteral("Palace O'Hara")});
    TFormBaseBuilding *byCity = OpenList<TFormBaseBuilding>(4, IDToStr(cairo->GetID()));
    EXPECT_EQ(SortedColumn(byCity, QStringLiteral("Name")),
              (QStringList{QStringLiteral("Hostel"), QStringLiteral("Palace O'Hara")}));
    // The column gives one value per row without merging duplicates, so two buildings in Cairo
    // yield the country twice.
    EXPECT_EQ(SortedColumn(byCity, QStringLiteral("City.CountryName")),
              (QStringList{QStringLiteral("Egypt"), QStringLiteral("Egypt")}));

    // The hint of the grid is the description of the current building.
    TFormBaseBuilding *all = OpenList<TFormBaseBuilding>();
    all->ListController().LocateRecord(QStringLiteral("Name"), QStringLiteral("Grand Palace"));
    EXPECT_EQ(all->Grid()->toolTip(), QStringLiteral("у моря"));
    // This building was saved without a description, so moving to it must empty the hint rather
    // than leave the previous building's text.
    all->ListController().LocateRecord(QStringLiteral("Name"), QStringLiteral("Hostel"));
    EXPECT_EQ(all->Grid()->toolTip(), QString());
}

// A delivery type is found by its code whatever its letter case, the code
// bound rather than quoted.
TEST_F(TravelBooks, DeliveryTypeIsFoundByItsCode)
{
    auto *type = New<TpdTypeDostavka>();
    type->SetKod(QStringLiteral("D'EXPRESS"));
    type->SetName(QStringLiteral("Курьер"));
    type->Save();
    session->Commit();

    // The look-up fills a fresh object and reports success by its result. The key read afterwards
    // is the stored upper-case code, not the lower-case text that was searched for.
    auto *found = New<TpdTypeDostavka>();
    ASSERT_TRUE(found->LoadByKeyValue(QStringLiteral("d'express")));
    EXPECT_EQ(found->Name(), QStringLiteral("Курьер"));
    EXPECT_EQ(found->GetKeyValue().toString(), QStringLiteral("D'EXPRESS"));
    // An unknown code gives false rather than an error.
    EXPECT_FALSE(New<TpdTypeDostavka>()->LoadByKeyValue(QStringLiteral("post")));
}

// A carrier, a vehicle owner and a rate setting keep their columns; the
// operation kind is stored as its index.
TEST_F(TravelBooks, SmallBooksKeepTheirColumns)
{
    const TObjectID org = NewOrg(QStringLiteral("Автотранс"));
    auto *carrier = New<TpdCurrier>();
    carrier->SetOrgId(org);
    carrier->SetNum(QStringLiteral("1234 AB-7"));
    carrier->SetAuto(QStringLiteral("MAN"));
    carrier->Save();
    auto *kursType = New<TpdKursType>();
    kursType->SetName(QStringLiteral("Коммерческий"));
    kursType->Save();
    auto *setting = New<TpdCourseTypeTask>();
    setting->SetTask(QStringLiteral("TFormCash"));
    setting->SetKursTypeId(kursType->GetID());
    // Indexes count from zero, so 2 is the third operation; the checks below expect its name on
    // the loaded setting and the bare number in the column.
    setting->TypeOper()->SetValueIndex(2);
    setting->Save();
    session->Commit();

    TpdCurrier *readCarrier = Load<TpdCurrier>(carrier->GetID());
    EXPECT_EQ(readCarrier->OrgId(), org);
    EXPECT_EQ(readCarrier->Auto(), QStringLiteral("MAN"));
    // Read by plain SQL to see the stored column itself: the space and the hyphen of the number
    // must survive as typed.
    EXPECT_EQ(Scalar(QStringLiteral("select num from currier")).toString(), QStringLiteral("1234 AB-7"));
    TpdCourseTypeTask *readSetting = Load<TpdCourseTypeTask>(setting->GetID());
    EXPECT_EQ(readSetting->TypeOper()->GetName(), QStringLiteral("обмен"));
    EXPECT_EQ(readSetting->KursType()->Name(), QStringLiteral("Коммерческий"));
    EXPECT_EQ(Scalar(QStringLiteral("select type_oper from course_type_task")).toInt(), 2);
}

// The purposes and vehicle owners of an organisation, or the common ones
// when it has none of its own.
TEST_F(TravelBooks, ListsFallBackToTheCommonRows)
{
    const TObjectID own = NewOrg(QStringLiteral("Своя"));
    const TObjectID other = NewOrg(QStringLiteral("Чужая"));
    // Each pass adds one purpose and one vehicle owner under the same name. The row with a null
    // organisation is the common one, the other belongs to the first organisation.
    for (const auto &[name, org] :
         {std::pair{QStringLiteral("Общая"), TObjectID()}, std::pair{QStringLiteral("Для перепродажи"), own}}) {
        auto *purpose = New<TpdObjectPriobretenia>();
        purpose->SetName(name);
        purpose->SetOrgId(org);
        purpose->Save();
        auto *vehicle = New<TpdOwnerAuto>();
        vehicle->SetAutomobile(name);
        vehicle->SetOrgPoluhId(org);
        vehicle->Save();
    }
    session->Commit();

    // One expected name serves both lists, because both books were filled with the same names.
    struct Case
    {
        TObjectID org;
        QString expected;
    };
    // The first organisation has a row of its own and must see that alone, without the common one
    // mixed in. The second has none, so it gets the common row.
    for (const Case &c : {Case{own, QStringLiteral("Для перепродажи")}, Case{other, QStringLiteral("Общая")}}) {
        TFormObjectPriobretenia *purposes = OpenList<TFormObjectPriobretenia>(1, IDToStr(c.org));
        EXPECT_EQ(SortedColumn(purposes, QStringLiteral("Name")), QStringList{c.expected});
        TFormOwnerAuto *owners = OpenList<TFormOwnerAuto>(1, IDToStr(c.org));
        EXPECT_EQ(SortedColumn(owners, QStringLiteral("Automobile")), QStringList{c.expected});
    }
}

// Delete on the carrier's organisation column clears it only while the row
// is edited; a browsed row keeps it.
TEST_F(TravelBooks, CarrierReferenceIsClearedOnlyWhileEditing)
{
    const TObjectID org = NewOrg(QStringLiteral("Автотранс"));
    auto *carrier = New<TpdCurrier>();
    carrier->SetOrgId(org);
    carrier->SetNum(QStringLiteral("1"));
    carrier->Save();
    session->Commit();

    TFormCurrier *form = OpenList<TFormCurrier>();
    TDataSet *data = form->ListController().GridDataSet();
    ASSERT_EQ(data->RecordCount(), 1);
    const int column = form->Grid()->FindColumn(QStringLiteral("Org.Name"));
    // A negative index means the grid has no such column; the test stops here, before the index is
    // used to pick a cell.
    ASSERT_GE(column, 0);
    QTableView *table = form->Grid()->Table();
    // The key acts on the current cell, so the organisation column has to be current before any
    // key is sent.
    table->setCurrentIndex(table->model()->index(0, column));
    ASSERT_EQ(table->currentIndex().column(), column);

    // Sent while the data set is still browsing, so the identifier must stay as it was.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    form->PreviewKey(&del);
    EXPECT_EQ(IDFromValue(data->FieldByName(QStringLiteral("OrgId"))->AsVariant()), org);

    // From here the row is being edited, and the same handler may change it. Backspace is sent
    // this time, as it clears the reference just as Delete does.
    data->Edit();
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    form->PreviewKey(&back);
    EXPECT_TRUE(IDFromValue(data->FieldByName(QStringLiteral("OrgId"))->AsVariant()).isNull());
    // The organisation's name shown in the row must go together with the identifier, or the grid
    // would keep showing a reference that is no longer there.
    EXPECT_EQ(data->FieldByName(QStringLiteral("Org.Name"))->AsVariant().toString(), QString());
}

// Compares the column's pick list as a whole, so order counts as well as wording: the position of
// a name is the index stored for it, and "обмен" stands third, at index 2.
TEST_F(TravelBooks, RateSettingOffersTheThreeOperations)
{
    TFormCourseTypeTask *form = OpenList<TFormCourseTypeTask>();
    const int index = form->Grid()->FindColumn(QStringLiteral("TypeOper.Name"));
    ASSERT_GE(index, 0);
    QStringList names;
    for (const TGridLookupItem &item : form->Grid()->Column(index).Items)
        names << item.Text;
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("продажа (>)"), QStringLiteral("покупка (<)"), QStringLiteral("обмен")}));
}

// A new building takes the city given to its dialog and the city's country;
// a name of blanks is refused and the dialog stays open; the link row is
// the administrators'.
TEST_F(TravelBooks, BuildingDialogTakesTheCityAndRefusesABlankName)
{
    TpdCity *city = NewCity(QStringLiteral("Cyprus"), QStringLiteral("Larnaca"));
    auto *building = New<TpdBuilding>();
    // Opens the dialog on the new building and runs the given steps inside it; the city's
    // identifier goes in as the dialog's parameter, and the result tells how the dialog was
    // closed.
    const int result = Run<TFormBuildingDlg>(
        building, emAdd,
        [&](TFormBuildingDlg *d) {
            EXPECT_TRUE(d->windowTitle().contains(QStringLiteral("Отель")));
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(d->AdminRowsShown());
            // The dialog edits a working copy, so the city and the derived country are looked for
            // there and not on the building passed in.
            auto *working = dynamic_cast<TpdBuilding *>(d->WorkingCopy());
            ASSERT_NE(working, nullptr);
            EXPECT_EQ(working->CityID(), city->GetID());
            EXPECT_EQ(working->CountryID(), city->CountryID());
            // The city look-up is narrowed to the country of the given city. The text is compared
            // exactly, including its leading space.
            EXPECT_EQ(d->LookupOf(QStringLiteral("CityID"))->SelectFilter,
                      QStringLiteral(" country_id=") + IDToStr(city->CountryID()));
            Type(d->EditOf(QStringLiteral("Name")), QStringLiteral("   "));
            d->OkButton()->click();
            EXPECT_TRUE(d->isVisible());
            // Comparing the whole list also proves that the refused click gave exactly one
            // message. The second click, with a real name, is the one that saves.
            EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Предупреждение: Укажите название")});
            Type(d->EditOf(QStringLiteral("Name")), QStringLiteral("Palm Beach"));
            d->OkButton()->click();
        },
        IDToStr(city->GetID()));
    EXPECT_EQ(result, erSaved);
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select name from building")).toString(), QStringLiteral("Palm Beach"));
    EXPECT_EQ(Scalar(QStringLiteral("select City_id from building")).toLongLong(), city->GetID().toInt());

    // With this switch on, the dialog shows the administrators' rows that were hidden in the first
    // run.
    DeveloperMode = true;
    Run<TFormBuildingDlg>(Load<TpdBuilding>(building->GetID()), emView, [&](TFormBuildingDlg *d) {
        EXPECT_TRUE(d->AdminRowsShown());
        d->CancelButton()->click();
    });
}

// A second run over the same outside records adds no link; links of two
// books may carry one outside identifier and are told apart by the book.
TEST_F(TravelBooks, SyncLinksAreWrittenOncePerBook)
{
    const TObjectID zaf = TObjectID::fromInt(501);
    // The first run links outside identifier 501 to local 7. The second reads the list again and
    // offers 8, but must get back the existing link, still with 7.
    for (int run = 0; run < 2; ++run) {
        // The book is named here in lower case and in upper case when the link is added; both must
        // mean the same book, or the second run would not find the first one's link.
        TFWPtr<TpdSysNsiList> countries(TpdSysNsiList::CreateByTableName(session, QStringLiteral("country")));
        TpdSysNsi *link = countries->AddLink(QStringLiteral("COUNTRY"), zaf, TObjectID::fromInt(run == 0 ? 7 : 8));
        EXPECT_EQ(link->IdLocal(), TObjectID::fromInt(7));
        session->Commit();
    }
    TFWPtr<TpdSysNsiList> cities(TpdSysNsiList::CreateByTableName(session, QStringLiteral("CITY")));
    EXPECT_EQ(cities->GetCount(), 0);
    // Identifier 501 is already linked for countries, yet the list of cities must not see it.
    EXPECT_EQ(cities->FindByIdZaf(zaf), nullptr);
    cities->AddLink(QStringLiteral("city"), zaf, TObjectID::fromInt(9));
    session->Commit();

    // Two rows are one country link, 501 to 7, and one city link, 501 to 9; a third would mean
    // that the second run had written again. The city's book name was given in lower case and is
    // stored in upper case.
    EXPECT_EQ(Rows(QStringLiteral("sync_nsi")), 2);
    EXPECT_EQ(Rows(QStringLiteral("sync_nsi"), QStringLiteral("table_name = 'CITY' and id_local = 9")), 1);
    TFWPtr<TpdSysNsiList> reread(TpdSysNsiList::CreateByTableName(session, QStringLiteral("COUNTRY")));
    ASSERT_EQ(reread->GetCount(), 1);
    EXPECT_EQ(reread->FindByIdZaf(zaf)->IdLocal(), TObjectID::fromInt(7));
}

} // namespace
