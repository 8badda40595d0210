/*
 * Builds two list forms, one of units of measure and one of the ratios between them, by passing
 * the object, list and dialog classes to the shared grid base and then adding columns. In the
 * ratio form, a click in a unit column opens the unit pick, which writes into the grid's data set.
 * A behaviour object supplies the ratio form's filtered list, and RegisterUnitLists makes both
 * forms known by class.
 */
#include "units/ref_units_list.h"

#include "form_registry.h"
#include "grid/grid_view.h"
#include "units/ref_units.h"
#include "units/ref_units_dlg.h"

TFormEDIZ::TFormEDIZ(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdEDIZ::Class(), &TpdEDIZList::Class(), &TFormEDIZDlg::Class())
{
    setWindowTitle(QStringLiteral("Единицы измерения"));
    AddColumns({{QStringLiteral("Кр. наименование"), QStringLiteral("NameShort")},
                {QStringLiteral("Название"), QStringLiteral("NameFull")},
                {QStringLiteral("Округление"), QStringLiteral("RoundTo")}});
    const int divisible = AddDesignedColumn(QStringLiteral("Делимое"), QStringLiteral("FlagDel"));
    // This is a local copy of the column, so the changes below reach the grid only through
    // UpdateColumn.
    TGridColumn check = Grid()->Column(divisible);
    check.Kind = TGridColumnKind::Check;
    check.CheckedValue = QStringLiteral("1");
    check.UncheckedValue = QStringLiteral("0");
    Grid()->UpdateColumn(divisible, check);
    AddDesignedColumn(QStringLiteral("Базовая"), QStringLiteral("EDIZBaseNameShort"));
}

TFormEdizRecalc::TFormEdizRecalc(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdEDIZRecalc::Class(), &TpdEDIZRecalcList::Class(), &TFormEdizRecalcDlg::Class())
{
    setWindowTitle(QStringLiteral("Соотношение единиц измерения"));
    // Bands: the unit names first, the book's hidden "Описание", then the numbers.
    TGridView *grid = Grid();
    TGridBand numbers;
    numbers.Caption = QStringLiteral("Коэфициент деления");
    const int numbersBand = grid->AddBand(numbers);
    // Two captions occur twice; the band a column stands in tells the unit names from the numbers.
    const struct
    {
        const char *caption;
        const char *field;
        const char *targets; // of the unit pick; none for the numbers
    } columns[] = {
        {"Числитель", "NomName", "NominatorID;NomName"},
        {"Знаменатель", "DeNomName", "DeNominatorID;DeNomName"},
        {"Числитель", "Nom", nullptr},
        {"Знаменатель", "DeNom", nullptr},
    };
    for (const auto &column : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(column.caption), QString::fromLatin1(column.field));
        if (!column.targets) {
            // Without pick targets the column is a plain number: it goes under the numbers band
            // and gets no button.
            grid->MoveColumn(index, numbersBand);
            continue;
        }
        SetGridColumnKind(grid, index, TGridColumnKind::Button);
        grid->SetColumnReadOnly(index, false, false);
        // The lambda keeps a bare pointer to the targets, which outlives the array because it
        // points at a string literal.
        connect(grid, &TGridView::columnButtonClicked, this, [this, index, targets = column.targets](int clicked, int) {
            // Each button column has its own handler on the same signal, so a handler must ignore
            // clicks meant for the other column.
            if (clicked != index || IsReadOnly())
                return;
            Guarded(
                [&] { PickUnitOfMeasure(GetSession(), ListController().GridDataSet(), QString::fromLatin1(targets)); });
        });
    }
}

void TFormEdizRecalc::FormCreate()
{
    // The base runs first because it sets the caption that is replaced below.
    TFormBaseCxGridNSI::FormCreate();
    // The book captions its first band with its title; here it names the units.
    TGridBand names = Grid()->Band(0);
    names.Caption = QStringLiteral("Наименование ед. измерения");
    Grid()->SetBand(0, names);
}

class TFormEdizRecalc::TBehaviour : public TFormBehaviour<TFormEdizRecalc, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: the ratios whose numerator unit is the filter value.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormEdizRecalc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormEdizRecalc::TBehaviour::CreateNumberedList()
{
    // Other list numbers fall through to the base class.
    if (List().ListNumber == 1)
        return TPDList::CreateByFilterValues<TpdEDIZRecalcList>(List().Session(), {Owner().FilterValue()},
                                                                QStringLiteral("NominatorID"), &TpdEDIZRecalc::Class());
    return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
}

void RegisterUnitLists()
{
    RegisterFormClass(TFormEDIZ::Class(), QStringLiteral("Единицы измерения"));
    RegisterFormClass(TFormEdizRecalc::Class(), QStringLiteral("Соотношение единиц измерения"));
}
