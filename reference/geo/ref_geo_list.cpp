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

TPDList *TFormPost::CreateNumberedList()
{
    if (ListController().ListNumber == 2)
        return TPDList::CreateByFilter<TpdPostList>(GetSession(), FilterValue().toString(), &TpdPost::Class());
    if (ListController().ListNumber == 3)
        return CreateLikeNameList();
    return TFormBaseCxGridNSI::CreateNumberedList();
}

TPDList *TFormPost::FindByValue(int listNumber, const QVariant &value)
{
    return listNumber == 3 ? CreateLikeNameList(value) : TFormBaseCxGridNSI::FindByValue(listNumber, value);
}

// --- countries ---

TFormCountry::TFormCountry(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdCountry::Class(), &TpdCountryList::Class(), &TFormCountryDlg::Class())
{
    setWindowTitle(QStringLiteral("Страны"));
    // The code of a country is its two-letter one.
    SetCodeCaption(QStringLiteral("Код Alpha2*"));
    AddColumns({{QStringLiteral("Код Alpha3"), QStringLiteral("KodAlpha3")},
                {QStringLiteral("Код ISO"), QStringLiteral("KodDigital")},
                {QStringLiteral("Наименование"), QStringLiteral("Name")},
                {QStringLiteral("Полное наименование"), QStringLiteral("NameFull")},
                {QStringLiteral("Международное название"), QStringLiteral("NameLat")},
                {QStringLiteral("Часть света"), QStringLiteral("BaseNsiPartOfWorldId")},
                {QStringLiteral("Расположение"), QStringLiteral("BaseNsiLocationId")}});
}

TPDList *TFormCountry::CreateNumberedList()
{
    if (ListController().ListNumber == 1)
        return TpdCountryList::CreateByCalcDoc(GetSession(), StrToID(FilterValue().toString()));
    if (ListController().ListNumber == 2)
        return CreateLikeNameList();
    if (ListController().ListNumber == 10)
        return TPDList::CreateByFilter<TpdCountryList>(GetSession(), FilterValue().toString(), &TpdCountry::Class());
    return TFormBaseCxGridNSI::CreateNumberedList();
}

TPDList *TFormCountry::FindByValue(int listNumber, const QVariant &value)
{
    return listNumber == 2 ? CreateLikeNameList(value) : TFormBaseCxGridNSI::FindByValue(listNumber, value);
}

void TFormCountry::LoadList()
{
    FillPartColumns();
    TFormBaseCxGridNSI::LoadList();
}

void TFormCountry::FillPartColumns()
{
    // The two choices show the names of their BASE_NSI records.
    const QPair<const char *, const char *> kinds[] = {{"BaseNsiPartOfWorldId", "SPRSTD_PART_OF_WORLD"},
                                                       {"BaseNsiLocationId", "SPRSTD_LOCATION"}};
    for (const auto &kind : kinds) {
        const int column = Grid()->FindColumn(QString::fromLatin1(kind.first));
        if (column < 0)
            continue;
        const TFWPtr<TpdFormBaseNsiList> records(TPDList::CreateByFilterValues<TpdFormBaseNsiList>(
            GetSession(), {QString::fromLatin1(kind.second)}, QStringLiteral("TableName"), &TpdFormBaseNsi::Class()));
        TGridColumn value = Grid()->Column(column);
        value.Kind = TGridColumnKind::Lookup;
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

TPDList *TFormCity::CreateNumberedList()
{
    if (ListController().ListNumber == 1)
        return TpdCityList::CreateById(GetSession(), FilterValue());
    if (ListController().ListNumber == 2)
        return CreateLikeNameList();
    if (ListController().ListNumber == 3)
        return TPDList::CreateByFilterValues<TpdCityList>(GetSession(), {FilterValue()}, QStringLiteral("CountryID"),
                                                         &TpdCity::Class());
    return TFormBaseCxGridNSI::CreateNumberedList();
}

TPDList *TFormCity::FindByValue(int listNumber, const QVariant &value)
{
    return listNumber == 2 ? CreateLikeNameList(value) : TFormBaseCxGridNSI::FindByValue(listNumber, value);
}

void RegisterGeoLists()
{
    RegisterFormClass(TFormPost::Class(), QStringLiteral("Должности"));
    RegisterFormClass(TFormCountry::Class(), QStringLiteral("Страны"));
    RegisterFormClass(TFormCity::Class(), QStringLiteral("Города"));
}
