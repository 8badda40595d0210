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
    AddColumns({{QStringLiteral("Числитель"), QStringLiteral("NomName")},
                {QStringLiteral("Знаменатель"), QStringLiteral("DeNomName")},
                {QStringLiteral("Коэфициент деления: числитель"), QStringLiteral("Nom")},
                {QStringLiteral("Коэфициент деления: знаменатель"), QStringLiteral("DeNom")}});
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
