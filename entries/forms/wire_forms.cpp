/*
 * Builds the two list forms of the entries and registers them by class. The entries form reads a
 * document and a process from the opener's filter value, and its behaviour hands the pair both to
 * the numbered list and to the SQL parameters. The periods form is edited in its grid: a posted
 * row has its balances rebuilt, then comes the commit, then the refresh, and a deleted row is
 * likewise committed before the refresh. The behaviours reach their form through Owner(), so the
 * filter logic stays in the form.
 */
#include "forms/wire_forms.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_filter_hook.h"
#include "list/list_params.h"
#include "moneydoc/fin_money_columns.h"
#include "sql/sql_object.h"
#include "wire/wire.h"
#include "wire/wire_period.h"

#include <QAction>
#include <QGroupBox>

namespace {

// Puts the column of a field on the band's second row.
void SecondRow(TGridView *grid, const QString &field)
{
    // Changes a copy of the column; UpdateColumn puts the change into the grid. Rows count from
    // zero, so 1 is the second.
    const int column = MoneyColumnOf(grid, field);
    TGridColumn value = grid->Column(column);
    value.RowIndex = 1;
    grid->UpdateColumn(column, value);
}

} // namespace

// --- the entries ---

class TFormWire::TBehaviour : public TFormBehaviour<TFormWire, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override
    {
        // List number 1 alone is narrowed to the opener's document and process; other numbers keep
        // the inherited list.
        if (List().ListNumber != 1)
            return TListBehaviour::CreateNumberedList();
        return TpdWireList::CreateByDocId(List().Session(), Owner().FilterDocument(), Owner().FilterProcess());
    }

    // The list definitions and scripts of the form see the same document.
    void AddSQLParams(QStringList &params) override
    {
        TListBehaviour::AddSQLParams(params);
        // Names and values alternate in the list. The 'f' format with no decimals writes the whole
        // number in full: 12345678 goes out as "12345678", where Qt's default format would give
        // "1.23457e+07".
        params << QStringLiteral("ReportID") << QString::number(Owner().FilterDocument().toDouble(), 'f', 0)
               << QStringLiteral("FlowProcessInId") << QString::number(Owner().FilterProcess().toDouble(), 'f', 0);
    }
};

TFormWire::TFormWire(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdWire::Class());
    ListController().SetListClass(&TpdWireList::Class());
    setWindowTitle(QStringLiteral("Проводки"));
    TGridView *grid = Grid();
    // The third value of a column is the index of its band in the titles before it, zero when left
    // out. A band inserted before the others shifts these numbers.
    BuildMoneyColumns(grid, {QStringLiteral("Проводка"), QStringLiteral("Аналитики"), QStringLiteral("Инфо")},
                      {{"Дата", "Dat"},
                       {"Д-т", "Dt.Kod"},
                       {"К-т", "Kt.Kod"},
                       {"Вал.", "Currency.Kod"},
                       {"Сумма", "PsummCurr", 0, true, ",0.######"},
                       {"Курс", "Kurs", 0, true, ",##0"},
                       {"НДЕ", "PSumNde", 0, true, ",0.######"},
                       {"Примечание", "Overview"},
                       {"Д-т Аналит. 1", "AnD1.Name", 1},
                       {"Д-т Аналит. 2", "AnD2.Name", 1},
                       {"Д-т Аналит. 3", "AnD3.Name", 1},
                       {"Д-т Аналит. 4", "AnD4.Name", 1},
                       {"Д-т Аналит. 5", "AnD5.Name", 1},
                       {"К-т Аналит. 1", "AnK1.Name", 1},
                       {"К-т Аналит. 2", "AnK2.Name", 1},
                       {"К-т Аналит. 3", "AnK3.Name", 1},
                       {"К-т Аналит. 4", "AnK4.Name", 1},
                       {"К-т Аналит. 5", "AnK5.Name", 1},
                       {"Пользователь", "Owner", 2},
                       {"Изменен", "ChangeTime", 2},
                       {"ID", "ID", 2, false}});
    // The currency, the sum, the rate and PSumNde move to the second row of the first band,
    // beneath the columns that stay on the first.
    for (const char *field : {"Currency.Kod", "PsummCurr", "Kurs", "PSumNde"})
        SecondRow(grid, QString::fromLatin1(field));
    // Puts the AnK columns beneath the AnD ones. The names are built as AnK1.Name, AnK2.Name and
    // so on up to TpdWire::Slots, so the columns listed by hand above must keep step with that
    // constant.
    for (int slot = 1; slot <= TpdWire::Slots; ++slot)
        SecondRow(grid, QStringLiteral("AnK%1.Name").arg(slot));
    grid->SetPreviewColumn(MoneyColumnOf(grid, QStringLiteral("Overview")), 5);
    DeclareMoneyColumnFields(ListController().Dataset(), &TpdWire::staticMetaObject, grid);
}

TObjectID TFormWire::FilterElement(int index) const
{
    // Position 0 holds the document and 1 the process. A filter value that is no list becomes an
    // empty list, and a position past its end gives an invalid value, so neither case needs a test
    // of its own before the conversion.
    TParamsCxGrid *params = GridParams();
    if (!params)
        return TObjectID();
    // Identifiers only: a missing or unreadable one matches nothing.
    try {
        return IDFromValue(params->FilterValue.toList().value(index));
    } catch (const Exception &) {
        return TObjectID();
    }
}

TObjectID TFormWire::FilterDocument() const
{
    return FilterElement(0);
}

TObjectID TFormWire::FilterProcess() const
{
    return FilterElement(1);
}

std::unique_ptr<TListBehaviour> TFormWire::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormWire::FormShow()
{
    TFormBaseCxGrid::FormShow();
    // An editable list keeps its filter; for a read-only one the filter and its result panel are
    // hidden where they exist.
    if (!IsReadOnly())
        return;
    if (IListFilterFrame *filter = FilterFrame())
        filter->Widget()->hide();
    if (QGroupBox *result = FilterResultPanel())
        result->hide();
}

// --- the entry periods ---

class TFormWirePeriod::TBehaviour : public TFormBehaviour<TFormWirePeriod, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // Rows are edited in the grid itself.
    void EditRecord() override {}
    bool IsAutoEdit() const override { return true; }

    // The posted period's opening balances anew, committed with it.
    void AfterPostRecord() override
    {
        // The cast also gives null when there is no current object; then nothing is rebuilt or
        // committed here.
        auto *period = dynamic_cast<TpdWirePeriod *>(List().CurrentObject());
        if (!period)
            return;
        // The order matters: if the rebuild throws, the commit is not reached, and the refresh
        // reads rows already committed.
        period->CarryOverBalances();
        List().Session()->Commit();
        Owner().RunAction(TFormBaseCxGrid::TListAction::Refresh, nullptr);
    }
};

TFormWirePeriod::TFormWirePeriod(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdWirePeriod::Class());
    ListController().SetListClass(&TpdWirePeriodList::Class());
    setWindowTitle(QStringLiteral("Периоды"));
    TGridView *grid = Grid();
    BuildMoneyColumns(grid, {QStringLiteral("Период нач. остатка (включительно)"), QStringLiteral("Прочее")},
                      {{"С", "DatBeg"},
                       {"По", "DatEnd"},
                       {"ID", "ID", 1},
                       {"Пользователь", "Owner", 1},
                       {"Изменен", "ChangeTime", 1}});
    // Only the start of the period is opened for editing; the other columns keep the ReadOnly
    // value that BuildMoneyColumns gave them.
    TGridColumn begin = grid->Column(MoneyColumnOf(grid, QStringLiteral("DatBeg")));
    begin.ReadOnly = false;
    grid->UpdateColumn(MoneyColumnOf(grid, QStringLiteral("DatBeg")), begin);
    // The end follows the start: Tab passes it by.
    TGridColumn end = grid->Column(MoneyColumnOf(grid, QStringLiteral("DatEnd")));
    end.Focusable = false;
    grid->UpdateColumn(MoneyColumnOf(grid, QStringLiteral("DatEnd")), end);
    // Hides the second band with the identifier, the user and the change time, while its columns
    // remain part of the grid.
    TGridBand other = grid->Band(1);
    other.Visible = false;
    grid->SetBand(1, other);
    grid->SetShowBands(true);
    DeclareMoneyColumnFields(ListController().Dataset(), &TpdWirePeriod::staticMetaObject, grid);

    TPDListDataset *rows = ListController().Dataset();
    // The capture takes the handler already set before the assignment replaces it, so the earlier
    // one still runs, and runs first.
    rows->AfterDelete = [this, previous = rows->AfterDelete](TDataSet *data) {
        if (previous)
            previous(data);
        GetSession()->Commit();
        RunAction(TListAction::Refresh, nullptr);
    };
}

void TFormWirePeriod::FormCreate()
{
    TFormBaseEQGrid::FormCreate();
    // EditRecord is empty for this form, so a visible command would do nothing.
    if (QAction *edit = ListAction(TListAction::Edit))
        edit->setVisible(false);
}

std::unique_ptr<TListBehaviour> TFormWirePeriod::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- registration ---

void RegisterWireForms()
{
    // The entries form stands for both: the two are registered and unregistered together, so
    // finding one is taken to mean that the other is there too.
    if (FindFormClass(TFormWire::Class().ClassName()))
        return;
    RegisterFormClass(TFormWire::Class(), QStringLiteral("Проводки"));
    RegisterFormClass(TFormWirePeriod::Class(), QStringLiteral("Периоды"));
}

void UnregisterWireForms()
{
    UnRegisterFormClass(TFormWire::Class());
    UnRegisterFormClass(TFormWirePeriod::Class());
}
