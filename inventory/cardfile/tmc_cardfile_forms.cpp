/*
 * Shows stock lots in a grid above their lines, lets lots be picked by quantity, and offers
 * commands that recalculate or clean up the stock. The controller's ListNumber steers the form:
 * the behaviour class builds the list from it, FormShow() decides what can be edited, and
 * GetSelectedValue() decides what is returned. The marked switch changes the condition added to
 * the lists. Commands change their state or data first and then refresh. The settings form and the
 * registration of both forms follow at the end.
 */
#include "cardfile/tmc_cardfile_forms.h"

#include "dataset/pd_list_dataset.h"
#include "doc/tmc_doc.h"
#include "doc/tmc_doc_dm.h"
#include "doc/tmc_oborot.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "journal/tmc_journal.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "list/list_params.h"
#include "db/db_datetime.h"
#include "db/db_schema.h"
#include "form_base.h"
#include "shell_session.h"

#include <QAction>
#include <QColor>
#include <QMenu>

namespace {

// A day beyond any real date: the stock on it is the whole stock.
const TDateTime AllDates(700000);

struct TColumn
{
    const char *Caption;
    const char *Field;
};

// Captions are read as UTF-8 because they are Cyrillic. A dot in a field name, as in Doc.NumStr,
// leads through a reference to a property of that object.
void AddColumns(TGridView *grid, std::initializer_list<TColumn> columns, bool readOnly)
{
    for (const TColumn &def : columns) {
        TGridColumn column;
        column.Caption = QString::fromUtf8(def.Caption);
        column.FieldName = QString::fromLatin1(def.Field);
        column.ReadOnly = readOnly;
        column.Tag = 1;
        grid->AddColumn(column);
    }
}

void HideAction(QAction *action)
{
    // Null is accepted, as a named action may be absent. Disabling it as well keeps its shortcut
    // from running it.
    if (action) {
        action->setEnabled(false);
        action->setVisible(false);
    }
}

TObjectID FilterID(const QVariant &value)
{
    // A missing, null or blank value gives a null ID and is not parsed.
    if (!value.isValid() || value.isNull() || Variant::ToString(value).trimmed().isEmpty())
        return TObjectID();
    return StrToID(Variant::ToString(value));
}

// "T" (as the documents keep the flag) or a true value.
bool FilterFlag(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // The number 1 also counts, because its text is "1"; "F", 2 and an empty value give false.
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}

// The lots of the list that are given a quantity, as the controller's
// selection: the choice made in "Выбрать" becomes what OK returns.
class TChosenLots : public IListSelection
{
public:
    explicit TChosenLots(QList<int> rows) : m_rows(std::move(rows)) {}
    QList<int> SelectedRows() const override { return m_rows; }
    void ClearSelection() override { m_rows.clear(); }
    std::function<void()> KeepSelection() override
    {
        // The rows are a fixed list that does not follow the grid, so there is nothing to restore.
        return [] {};
    }

private:
    QList<int> m_rows;
};

} // namespace

// --- the lines frame ---

TFrameTmcDocDetail::TFrameTmcDocDetail(QWidget *owner) : TFrameBasecxGrid(owner)
{
    AddColumns(Grid(),
               {{"Количество", "Kol"},
                {"Цена", "PCost"},
                {"Сумма", "Psum"},
                {"Документ", "Doc.FlowProcessName"},
                {"№", "Doc.NumStr"},
                {"Дата", "Doc.Dat"},
                {"Статус", "Doc.ProcessStatusName"},
                {"Оплата", "Opl"}},
               true);
    // Lines are only viewed here, so the editing commands lose their handlers and are hidden both
    // as menu items and as actions.
    for (const char *name : {"aInsert", "aEdit", "aDelete"}) {
        SetHandler(QString::fromLatin1(name), {});
        HideAction(MenuItemOf(QString::fromLatin1(name)));
        HideAction(Action(QString::fromLatin1(name)));
    }
}

const TPDClass *TFrameTmcDocDetail::GetPDObjectClass() const
{
    return &TpdTmcDocDetail::Class();
}

TFrameAdapterTmcLotLines::TFrameAdapterTmcLotLines(TFormTmcKartoteka *cardFile)
    : TFormCxFrameAdapter(cardFile, true, FrameOf<TFrameTmcDocDetail>()), m_cardFile(cardFile)
{}

TFrameAdapterTmcLotLines::~TFrameAdapterTmcLotLines()
{
    // The frame lets go of the lines before the lots go.
    Detach();
}

TPDList *TFrameAdapterTmcLotLines::GetDetailList()
{
    // A lot without an ID has no stored lines, so the frame gets no list, just as when no lot is
    // current.
    TpdTmcOborot *lot = m_cardFile->CurrentLot();
    return lot && lot->HasID() ? lot->GetLines() : nullptr;
}

// --- the card file ---

class TFormTmcKartoteka::TBehaviour : public TFormBehaviour<TFormTmcKartoteka, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    QString WhereCondition() override { return TListBehaviour::WhereCondition() + Owner().MarkedCondition(); }

    TPDList *CreateDefaultList() override { return StockList(false); }

    TPDList *CreateNumberedList() override
    {
        // The current and choose lists of a holder are built alike; they differ in FormShow() and
        // GetSelectedValue(). Other numbers go to the base behaviour.
        switch (List().ListNumber) {
        case klStock: return StockList(false);
        case klEmptyWithValue: return StockList(true);
        case klHolderCurrent:
        case klHolderChoose: return HolderList(false);
        case klHolderEmptyCurrent:
        case klHolderEmptyChoose: return HolderList(true);
        default: return TListBehaviour::CreateNumberedList();
        }
    }

private:
    // The lists take a whole condition: one that starts with its " and "
    // gets a true term in front.
    QString Condition()
    {
        // With an empty base condition, " and ( x = 1 )" becomes "1=1 and ( x = 1 )", while "a = 2
        // and ( x = 1 )" passes unchanged. Only the test uses trimmed text, so the space after 1=1
        // is kept.
        const QString condition = WhereCondition();
        return condition.trimmed().startsWith(QLatin1String("and "), Qt::CaseInsensitive)
                   ? QStringLiteral("1=1") + condition
                   : condition;
    }

    TPDList *StockList(bool emptyWithValue)
    {
        return TpdTmcOborotList::CreateStockAt(List().Session(), emptyWithValue, Condition(), AllDates);
    }

    TPDList *HolderList(bool emptyWithValue)
    {
        TParamsCxGrid *params = List().Params();
        // Positions follow HolderFilter(): 0 pdrId, 1 molId, 2 date, 3 subRep, 4 docId.
        // QList::value() gives an invalid variant for a missing position, so without parameters
        // the IDs are null and the flag is false.
        const QVariantList filter = params ? params->FilterValue.toList() : QVariantList();
        return TpdTmcOborotList::CreateHolderStock(List().Session(), emptyWithValue, Condition(), TObjectID(),
                                                   FilterID(filter.value(4)), TDBDateTimeValue(filter.value(2)),
                                                   FilterID(filter.value(1)), FilterID(filter.value(0)),
                                                   FilterFlag(filter.value(3)));
    }
};

TFormTmcKartoteka::TFormTmcKartoteka(QWidget *owner) : TFormBaseEQGrid(owner)
{
    setWindowTitle(QStringLiteral("Картотека ТМЦ"));
    ListController().SetObjectClass(&TpdTmcOborot::Class());
    ListController().SetListClass(&TpdTmcOborotList::Class());
    // The starting list; a caller that wants another must set the number before the form is shown,
    // because FormShow() reads it.
    ListController().ListNumber = klStock;
    // The one column open to editing. It comes first, at index 0, so the sort by column 1 below is
    // by name.
    AddColumns(Grid(), {{"Выбрать", "SelKol"}}, false);
    AddColumns(Grid(),
               {{"Наименование", "TmcName"},
                {"Подразделение", "PdrName"},
                {"МОЛ", "MolName"},
                {"Количество", "Kol"},
                {"Сумма", "PsumNde"},
                {"Артикул", "TmcNum"},
                {"Группа ТМС", "Tmc.ParentName"},
                {"Подотчет", "SubRep"},
                {"Износ, дн.", "Used"},
                {"Код", "BalanceArticleKod"},
                {"Оплачено", "IsPaid"},
                {"Дата пост.", "Dat"}},
               true);
    // Columns that go through a reference are declared to the dataset by path; of those above,
    // this finds Tmc.ParentName.
    QStringList paths;
    for (int i = 0; i < Grid()->ColumnCount(); ++i)
        if (Grid()->Column(i).FieldName.contains(QLatin1Char('.')))
            paths << Grid()->Column(i).FieldName;
    DeclareListFields(ListController().Dataset(), &TpdTmcOborot::staticMetaObject, paths);
    Grid()->SortBy(1, Qt::AscendingOrder);
    SetReadOnly(true);

    // Insert does nothing; Delete takes the chosen quantity back.
    SetActionHandler(TListAction::Insert, [](QObject *) {});
    SetActionHandler(TListAction::Delete, [this](QObject *) {
        if (TpdTmcOborot *lot = CurrentLot()) {
            // Quantity 0 is what leaves a lot out of GetSelectedValue(); the lot itself is not
            // deleted.
            lot->SetSelKol(0);
            ListController().Dataset()->Refresh();
        }
    });

    QAction *marked = NewMarkedAction(this, [this] { ToggleMarkedExecute(); });
    m_actions.insert(marked->objectName(), marked);

    m_sumRests = AddAdminCommand("aSumRests", QStringLiteral("Суммовые остатки"), nullptr);
    m_sumRests->setCheckable(true);
    // Connected here because the handler needs the checked state. triggered is not sent by
    // setChecked(), so FormShow() can set the mark without rebuilding the list.
    connect(m_sumRests, &QAction::triggered, this,
            [this](bool checked) { Guarded([&] { SumRestsExecute(checked); }); });
    AddAdminCommand("aRecalcKol", QStringLiteral("Пересчитать количество"), [this] { RecalcQuantitiesExecute(); });
    AddAdminCommand("aDelEmpty", QStringLiteral("Удалить пустые линии"), [this] { DeleteEmptyExecute(); });

    // Marked lots on light grey.
    ShowMarkedRowsGrey(this, [this](int row) { return MarkedRow(row); });
}

TFormTmcKartoteka::~TFormTmcKartoteka()
{
    // The pointer is cleared before the adapter is destroyed, and both happen while the form's
    // members still exist, because the adapter refers back to the form.
    DetailAdapter = nullptr;
    m_lines.reset();
}

QAction *TFormTmcKartoteka::AddAdminCommand(const char *name, const QString &caption, std::function<void()> handler)
{
    // Without the submenu the command goes straight into the main menu. A null handler leaves the
    // connecting to the caller.
    auto *menu = MainMenu()->findChild<QMenu *>(QStringLiteral("btTreeAdmin"));
    auto *item = new QAction(caption, this);
    item->setObjectName(QString::fromLatin1(name));
    if (handler)
        connect(item, &QAction::triggered, this, [handler] { Guarded(handler); });
    (menu ? menu : MainMenu())->addAction(item);
    m_actions.insert(item->objectName(), item);
    return item;
}

std::unique_ptr<TListBehaviour> TFormTmcKartoteka::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

QVariant TFormTmcKartoteka::HolderFilter(TObjectID pdrId, TObjectID molId, TDateTime date, bool subRep, TObjectID docId)
{
    // The order is a contract with HolderList(), which reads by position; "T" and "F" are the
    // texts FilterFlag() expects.
    return QVariantList{IDToStr(pdrId), IDToStr(molId), QVariant::fromValue(date),
                        subRep ? QStringLiteral("T") : QStringLiteral("F"), IDToStr(docId)};
}

bool TFormTmcKartoteka::ChoosingList() const
{
    // The holder lists of empty lots are not included, so their grids stay read-only.
    const int list = ListController().ListNumber;
    return list == klHolderCurrent || list == klHolderChoose;
}

void TFormTmcKartoteka::FormShow()
{
    TFormBaseEQGrid::FormShow();
    // Lists 11 and 12 let the quantities be chosen; the lots stay as they are.
    SetReadOnly(!ChoosingList());
    for (int i = 0; i < Grid()->ColumnCount(); ++i)
        if (Grid()->Column(i).FieldName == QLatin1String("SelKol"))
            SetCxColumnVisible(i, ListController().ListNumber == klHolderChoose);
    if (QAction *multi = Action(QStringLiteral("pmMultiSelect")))
        multi->setVisible(true);
    m_sumRests->setChecked(ListController().ListNumber == klEmptyWithValue);
    // Made at the first show and kept, so showing the form again does not create a second adapter.
    if (!m_lines) {
        m_lines = TDetailAdapter::Create<TFrameAdapterTmcLotLines>(this);
        DetailAdapter = m_lines.get();
    }
}

TpdTmcOborot *TFormTmcKartoteka::CurrentLot() const
{
    // The cast gives null both for no current object and for one of another type.
    return dynamic_cast<TpdTmcOborot *>(ListController().CurrentObject());
}

bool TFormTmcKartoteka::MarkedRow(int sourceRow) const
{
    TPDListDataset *dataset = ListController().Dataset();
    TPDList *rows = dataset ? dataset->PDList() : nullptr;
    if (!rows || sourceRow < 0 || sourceRow >= rows->GetCount())
        return false;
    auto *lot = dynamic_cast<TpdTmcOborot *>(rows->GetItem(sourceRow));
    return lot && lot->X() == 1;
}

QString TFormTmcKartoteka::MarkedCondition() const
{
    // The two conditions do not overlap. In SQL null is not equal to 0, so without the separate
    // test such rows would appear in neither list.
    return m_showMarked ? QStringLiteral(" and ( x = 1 )") : QStringLiteral(" and ( x = 0 or x is null)");
}

QVariant TFormTmcKartoteka::GetSelectedValue()
{
    // Posting an unfinished edit first brings a quantity just typed into the lot, where the loop
    // below reads it.
    if (ListController().Dataset()->IsEditing())
        ListController().Dataset()->Post();
    if (ListController().ListNumber == klHolderCurrent) {
        SetMultiSelect(false);
        return TFormBaseEQGrid::GetSelectedValue();
    }
    SetMultiSelect(true);
    QList<int> chosen;
    // Rows are gathered from last to first: quantities in rows 0, 2 and 5 give 5, 2, 0. Rows
    // highlighted in the grid play no part.
    if (TPDList *rows = ListController().Dataset()->PDList())
        for (int row = rows->GetCount() - 1; row >= 0; --row)
            if (auto *lot = dynamic_cast<TpdTmcOborot *>(rows->GetItem(row)); lot && lot->SelKol() != 0)
                chosen << row;
    if (chosen.isEmpty())
        return QVariantList();
    // The chosen rows replace the grid's selection for one call. TChosenLots is a local object, so
    // the grid's selection must be put back on every way out, including an exception, or the
    // controller would keep a pointer to a destroyed object.
    IListSelection *grid = &ListController().Selection();
    TChosenLots lots(chosen);
    ListController().SetSelection(&lots);
    QVariant value;
    try {
        value = ListController().SelectedValue();
    } catch (...) {
        ListController().SetSelection(grid);
        throw;
    }
    ListController().SetSelection(grid);
    return value;
}

void TFormTmcKartoteka::ToggleMarkedExecute()
{
    // Flipped before the refresh, because the new list is built with MarkedCondition().
    m_showMarked = !m_showMarked;
    RefreshExecute(true);
}

void TFormTmcKartoteka::SumRestsExecute(bool checked)
{
    ListController().ListNumber = checked ? klEmptyWithValue : klStock;
    RefreshExecute(true);
}

void TFormTmcKartoteka::RecalcQuantitiesExecute()
{
    TDMSession *session = RequireSession(ListController().Session());
    // All lots share one transaction, and Commit() is reached only if none of them throws. The
    // list is taken from the whole table, whatever the form is showing.
    TTransactionGuard transaction(session);
    TFWPtr<TpdTmcOborotList> lots(TPDList::CreateAll<TpdTmcOborotList>(session, &TpdTmcOborot::Class()));
    for (int i = 0; i < lots->GetCount(); ++i)
        lots->GetItem(i)->RecalcFromLines();
    transaction.Commit();
    RefreshExecute(true);
}

void TFormTmcKartoteka::DeleteEmptyExecute()
{
    TDMSession *session = RequireSession(ListController().Session());
    // With automatic commit the deletion gets its own transaction; otherwise nothing is committed
    // here, and that is left to the caller's side.
    if (ListController().AutoCommit()) {
        TTransactionGuard transaction(session);
        RunTmcQuery(session, TpdTmcOborot::Class(), QStringLiteral("DelEmpty"), {});
        transaction.Commit();
    } else {
        RunTmcQuery(session, TpdTmcOborot::Class(), QStringLiteral("DelEmpty"), {});
    }
    RefreshExecute(true);
}

// --- the settings ---

TFormConstTMC::TFormConstTMC(QWidget *owner)
    : TFormConstBankKassa(owner, QStringLiteral("Настройка ТМЦ"),
                          QStringLiteral("Дата последних расчитанных остатков по ТМЦ"))
{}

TDateTime TFormConstTMC::ReadLastRestDate(TDMSession *session)
{
    // This and the next two methods point the general settings form at the stock balances; the
    // session comes from the caller.
    return TpdTmcOborotList::GetLastRestDate(session);
}

void TFormConstTMC::ComputeRestsAt(TDMSession *session, TDateTime date)
{
    TpdTmcOborotList::ComputeRests(session, date);
}

void TFormConstTMC::DeleteRestsFrom(TDMSession *session, TDateTime date)
{
    TpdTmcOborotList::DeleteRests(session, date);
}

// --- registration ---

void RegisterTmcCardfileForms()
{
    // Keeps the script from being registered again on a repeated call; the forms are guarded by a
    // lookup in the registry instead.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        const QString library = QString::fromLatin1(InventoryLibrary);
        // One script adds both tree nodes. They name the form classes as text, so renaming a class
        // means changing it here too.
        RegisterSchemaScript(QStringLiteral("inventory.cardfile"), InventoryDataOrder,
                             TreeNodeInsertSQL(-13012, InventoryFolderID, QStringLiteral("Картотека ТМЦ"), library,
                                               QStringLiteral("TFormTmcKartoteka"), 13012, 12) +
                                 TreeNodeInsertSQL(-13009, InventoryFolderID, QStringLiteral("Настройка ТМЦ"), library,
                                                   QStringLiteral("TFormConstTMC"), 13009, 9));
    }
    if (!FindFormClass(TFormTmcKartoteka::Class().ClassName()))
        RegisterFormClass(TFormTmcKartoteka::Class(), QStringLiteral("Картотека ТМЦ"));
    if (!FindFormClass(TFormConstTMC::Class().ClassName()))
        RegisterFormClass(TFormConstTMC::Class(), QStringLiteral("Настройка ТМЦ"));
}
