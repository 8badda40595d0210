/*
 * Builds the record dialogs of posts, countries and cities from captioned rows bound to properties
 * by name, and registers them. The constructors lay out the rows; TFormCityDlg also acts when a
 * record is opened, to put a new city into the country it is added from. Property names are plain
 * texts here, so the compiler does not notice one that no longer matches its class.
 */
#include "geo/ref_geo_dlg.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "geo/ref_geo.h"

TFormPostDlg::TFormPostDlg(QWidget *owner) : TFormNsiDlg(owner)
{
    setWindowTitle(QStringLiteral("Должность"));
    AddEdit(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddEdit(QStringLiteral("Полное наименование"), QStringLiteral("NameFull"));
    AddEdit(QStringLiteral("Примечание"), QStringLiteral("Rem"));
    AddEdit(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddAdminRows();
}

TFormCountryDlg::TFormCountryDlg(QWidget *owner) : TFormNsiDlg(owner)
{
    setWindowTitle(QStringLiteral("Страна"));
    AddEdit(QStringLiteral("Код Alpha2*"), QStringLiteral("Kod"));
    AddEdit(QStringLiteral("Код Alpha3"), QStringLiteral("KodAlpha3"));
    AddEdit(QStringLiteral("Код ISO"), QStringLiteral("KodDigital"));
    AddEdit(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddEdit(QStringLiteral("Полное наименование"), QStringLiteral("NameFull"));
    AddEdit(QStringLiteral("Международное название"), QStringLiteral("NameLat"));
    // The choice is written to CurrencyID; CurrencyName has no setter and supplies the text.
    SetupCurrencyLookup(AddLookup(QStringLiteral("Валюта"), QStringLiteral("CurrencyID"), QStringLiteral("CurrencyName")));
    // The table_name condition limits the shared TpdFormBaseNsi records to parts of the world.
    // TFormCountry::FillPartColumns selects by the same value, so a change here alone would leave
    // the list without names for the new choices.
    SetLookupBook(AddLookup(QStringLiteral("Часть света"), QStringLiteral("BaseNsiPartOfWorldId"), QString()),
                  QStringLiteral("TpdFormBaseNsi"), QStringLiteral("Name,Kod"), QStringLiteral("Наименование,Код"),
                  QStringLiteral("150,50"), QStringLiteral("table_name='SPRSTD_PART_OF_WORLD'"));
    SetLookupBook(AddLookup(QStringLiteral("Расположение"), QStringLiteral("BaseNsiLocationId"), QString()),
                  QStringLiteral("TpdFormBaseNsi"), QStringLiteral("Name,Kod"), QStringLiteral("Наименование,Код"),
                  QStringLiteral("150,50"), QStringLiteral("table_name='SPRSTD_LOCATION'"));
    AddAdminRows();
}

TFormCityDlg::TFormCityDlg(QWidget *owner) : TFormNsiDlg(owner)
{
    setWindowTitle(QStringLiteral("Город"));
    AddEdit(QStringLiteral("Название"), QStringLiteral("Name"));
    TqrbDBEdit *code = AddEdit(QStringLiteral("Код симв.*"), QStringLiteral("CodeSim"));
    // The edit is the validator's parent, so Qt deletes the validator with it.
    code->setValidator(new TLatinCapitalsValidator(code));
    code->setToolTip(QStringLiteral("Вводятся только латинские прописные символы"));
    AddEdit(QStringLiteral("Межународное название"), QStringLiteral("NameLat"));
    SetupCountryLookup(AddLookup(QStringLiteral("Страна"), QStringLiteral("CountryID"), QStringLiteral("CountryName")));
    AddAdminRows();
}

void TFormCityDlg::OpenEditing()
{
    // The base opens the record first; the country is then set on the working copy.
    TFormNsiDlg::OpenEditing();
    // A city added from a country's context belongs to that country.
    auto *city = dynamic_cast<TpdCity *>(WorkingCopy());
    // The card that adds the city hands its country as an identifier, a list as its text.
    const TObjectID country = IDFromValue(GetParamValue());
    // Restricted to add mode, as the context would otherwise replace the stored country of an
    // existing city.
    if (city && GetEditMode() == emAdd && !country.isNull())
        city->SetCountryID(country);
}

void RegisterGeoDialogs()
{
    RegisterDialogForm(TFormPostDlg::Class(), QStringLiteral("Должность"));
    RegisterDialogForm(TFormCountryDlg::Class(), QStringLiteral("Страна"));
    RegisterDialogForm(TFormCityDlg::Class(), QStringLiteral("Город"));
}
