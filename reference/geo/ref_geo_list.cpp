/*
 * Shows posts, countries and cities in grids and decides which records a grid loads. A form's
 * constructor names its record, list and dialog classes and its columns; the nested TBehaviour
 * then turns the list number into a query, using the form's filter value, and leaves other numbers
 * to TFormBaseCxGridNSI. FindByValue searches for a value given by the caller and has to use the
 * same number for the search by name as CreateNumberedList. The country form also loads the
 * choices of two lookup columns before its rows.
 */
#include "geo/ref_geo_list.h"

#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "geo/ref_geo.h"
#include "geo/ref_geo_dlg.h"
#include "staff/ref_posts.h"

// --- posts ---

TFormPost::TFormPost(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdPost::Class(), &TpdPostList::Class(), &TFormPostDlg::Class())
{
    setWindowTitle(QStringLiteral("Должности"));
    AddColumns({{QStringLiteral("Наименование"), QStringLiteral("Name")},
                {QStringLiteral("Полное наименование"), QStringLiteral("NameFull")},
                {QStringLiteral("Примечание"), QStringLiteral("Rem")}});
}

// Defined here because the header merely declares the name, so changing the list numbers does not
// touch users of the header.
class TFormPost::TBehaviour : public TFormBehaviour<TFormPost, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 2: the filter value as the condition; 3: "CreateLikeName".
    TPDList *CreateNumberedList() override;
};

// The caller becomes the owner of the behaviour, which reaches back to this form through Owner().
std::unique_ptr<TListBehaviour> TFormPost::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormPost::TBehaviour::CreateNumberedList()
{
    // The filter value is the text of a condition, not a value to compare a property with.
    if (List().ListNumber == 2)
        return TPDList::CreateByFilter<TpdPostList>(List().Session(), Owner().FilterValue().toString(),
                                                    &TpdPost::Class());
    if (List().ListNumber == 3)
        return Owner().CreateLikeNameList();
    return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
}

TPDList *TFormPost::FindByValue(int listNumber, const QVariant &value)
{
    // The value comes from the caller here, while CreateNumberedList starts the same search
    // without one.
    return listNumber == 3 ? CreateLikeNameList(value) : TFormBaseCxGridNSI::FindByValue(listNumber, value);
}

// --- countries ---

TFormCountry::TFormCountry(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdCountry::Class(), &TpdCountryList::Class(), &TFormCountryDlg::Class())
{
    setWindowTitle(QStringLiteral("Страны"));
    // The code of a country is its two-letter one.
    SetCodeCaption(QStringLiteral("Код Alpha2*"));
    // The last two columns hold identifiers; FillPartColumns turns them into lookups that show
    // names.
    AddColumns({{QStringLiteral("Код Alpha3"), QStringLiteral("KodAlpha3")},
                {QStringLiteral("Код ISO"), QStringLiteral("KodDigital")},
                {QStringLiteral("Наименование"), QStringLiteral("Name")},
                {QStringLiteral("Полное наименование"), QStringLiteral("NameFull")},
                {QStringLiteral("Международное название"), QStringLiteral("NameLat")},
                {QStringLiteral("Часть света"), QStringLiteral("BaseNsiPartOfWorldId")},
                {QStringLiteral("Расположение"), QStringLiteral("BaseNsiLocationId")}});
}

class TFormCountry::TBehaviour : public TFormBehaviour<TFormCountry, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: the countries of a calculation document; 2: "CreateLikeName";
    // 10: the filter value as the condition.
    TPDList *CreateNumberedList() override;
    void LoadList() override;
};

std::unique_ptr<TListBehaviour> TFormCountry::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormCountry::TBehaviour::CreateNumberedList()
{
    // The filter value means different things by number: here it is a document's identifier in
    // text form, under 10 it is a condition.
    if (List().ListNumber == 1)
        return TpdCountryList::CreateByCalcDoc(List().Session(), StrToID(Owner().FilterValue().toString()));
    if (List().ListNumber == 2)
        return Owner().CreateLikeNameList();
    if (List().ListNumber == 10)
        return TPDList::CreateByFilter<TpdCountryList>(List().Session(), Owner().FilterValue().toString(),
                                                       &TpdCountry::Class());
    return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
}

void TFormCountry::TBehaviour::LoadList()
{
    // The choices come before the rows and are read again on each load, so renamed or added
    // records show up after a reload.
    Owner().FillPartColumns();
    TFormBaseCxGridNSI::TBehaviour::LoadList();
}

TPDList *TFormCountry::FindByValue(int listNumber, const QVariant &value)
{
    return listNumber == 2 ? CreateLikeNameList(value) : TFormBaseCxGridNSI::FindByValue(listNumber, value);
}

void TFormCountry::FillPartColumns()
{
    // The two choices show the names of their BASE_NSI records.
    const QPair<const char *, const char *> kinds[] = {{"BaseNsiPartOfWorldId", "SPRSTD_PART_OF_WORLD"},
                                                       {"BaseNsiLocationId", "SPRSTD_LOCATION"}};
    for (const auto &kind : kinds) {
        // A column the grid does not have is passed over, so taking one out of the constructor
        // needs no change here.
        const int column = Grid()->FindColumn(QString::fromLatin1(kind.first));
        if (column < 0)
            continue;
        // TFWPtr frees the list at the end of the pass. That is possible because the choices hold
        // an identifier and a name, not a pointer to the record.
        const TFWPtr<TpdFormBaseNsiList> records(TPDList::CreateByFilterValues<TpdFormBaseNsiList>(
            GetSession(), {QString::fromLatin1(kind.second)}, QStringLiteral("TableName"), &TpdFormBaseNsi::Class()));
        // This is a copy of the column, so nothing changes in the grid until UpdateColumn hands it
        // back.
        TGridColumn value = Grid()->Column(column);
        value.Kind = TGridColumnKind::Lookup;
        // The method runs on each load; without clearing, 7 records would give 14 choices after
        // the second one.
        value.Items.clear();
        for (int i = 0; i < records->GetCount(); ++i) {
            TpdFormBaseNsi *record = records->Item(i);
            value.Items.append({QVariant(qlonglong(record->GetID().toInt())), record->Name()});
        }
        Grid()->UpdateColumn(column, value);
    }
}

// --- cities ---

TFormCity::TFormCity(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdCity::Class(), &TpdCityList::Class(), &TFormCityDlg::Class())
{
    setWindowTitle(QStringLiteral("Города"));
    AddColumns({{QStringLiteral("Код симв."), QStringLiteral("CodeSim")},
                {QStringLiteral("Название"), QStringLiteral("Name")},
                {QStringLiteral("Международное название"), QStringLiteral("NameLat")},
                {QStringLiteral("Страна"), QStringLiteral("CountryName")}});
}

class TFormCity::TBehaviour : public TFormBehaviour<TFormCity, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: the city of the identifier (all for 0); 2: "CreateLikeName";
    // 3: the cities of the country.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormCity::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormCity::TBehaviour::CreateNumberedList()
{
    // Passed on unconverted, because CreateById itself gives 0 the meaning of every city.
    if (List().ListNumber == 1)
        return TpdCityList::CreateById(List().Session(), Owner().FilterValue());
    if (List().ListNumber == 2)
        return Owner().CreateLikeNameList();
    // The value is compared with the CountryID property, so it has to be the country's identifier
    // and not its name.
    if (List().ListNumber == 3)
        return TPDList::CreateByFilterValues<TpdCityList>(List().Session(), {Owner().FilterValue()},
                                                          QStringLiteral("CountryID"), &TpdCity::Class());
    return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
}

TPDList *TFormCity::FindByValue(int listNumber, const QVariant &value)
{
    // The search by name is number 2 here, as for countries, while posts use 3.
    return listNumber == 2 ? CreateLikeNameList(value) : TFormBaseCxGridNSI::FindByValue(listNumber, value);
}

// Covers the list forms; their dialogs are registered by RegisterGeoDialogs.
void RegisterGeoLists()
{
    RegisterFormClass(TFormPost::Class(), QStringLiteral("Должности"));
    RegisterFormClass(TFormCountry::Class(), QStringLiteral("Страны"));
    RegisterFormClass(TFormCity::Class(), QStringLiteral("Города"));
}
