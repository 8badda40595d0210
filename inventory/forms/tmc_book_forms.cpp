/*
 * Builds the grid forms of two small inventory books and enters them in the form registry. Each
 * constructor names the row class, the list class and the columns as a caption with a property
 * name; the first form sets its classes on the list controller, the second passes them to its base
 * constructor.
 */
#include "forms/tmc_book_forms.h"

#include "books/tmc_books.h"
#include "form_registry.h"
#include "grid/grid_view.h"

TFormTmcReasonWoff::TFormTmcReasonWoff(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdTmcReasonWoff::Class());
    ListController().SetListClass(&TpdTmcReasonWoffList::Class());
    setWindowTitle(QStringLiteral("Причины списания ТМЦ"));
    AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddDesignedColumn(QStringLiteral("Сокращение"), QStringLiteral("ShortName"));
    AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("Name"));
}

TFormTmcKoefDopParams::TFormTmcKoefDopParams(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdTmcKoefDopParams::Class(), &TpdTmcKoefDopParamsList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Доп. потери"));
    SetCodeCaption(QStringLiteral("Код"));
    AddColumns({{QStringLiteral("Наименование"), QStringLiteral("Name")},
                {QStringLiteral("Значение"), QStringLiteral("Fvalues")}});
}

void RegisterTmcBookForms()
{
    // The static flag lets the first call through and turns later ones back, and it is raised
    // before the registrations start.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormTmcReasonWoff::Class(), QStringLiteral("Причины списания ТМЦ"));
    RegisterFormClass(TFormTmcKoefDopParams::Class(), QStringLiteral("Доп. потери"));
}
