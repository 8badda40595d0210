/*
 * Shows the stock of blanks in read-only grids and offers the cards to the form registry. Each
 * card sets up its columns in the constructor and leaves the choice of rows to a nested
 * TBehaviour, which creates the list when the list controller asks for one. The first-generation
 * cards share Build and one behaviour, and differ through two virtual methods, one for the holder
 * columns and one for the stock query. The second-generation card picks its query by the list
 * number and unpacks the filter the caller put into the list parameters.
 */
#include "cards/bso_cards.h"

#include "blanks_schema.h"
#include "db/db_schema.h"
#include "shell_session.h"

#include "form_registry.h"
#include "fw_variant.h"
#include "gen2/bso_new.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "list/list_params.h"
#include "nsi/ref_nsi.h"
#include "packs/bso_obj.h"
#include "sql/sql_file_list.h"

#include <QAction>
#include <QToolBar>

namespace {

// A day beyond any real date: the presence on it is the current stock.
const TDateTime StockDay(2000000);

// One column of a card. An entry that stops after the field gives a visible column in band 0. The
// caption is decoded as UTF-8 and the field name as Latin-1, so field names must stay plain Latin.
struct TCardColumn
{
    const char *Caption;
    const char *Field;
    int Band = 0;
    bool Visible = true;
};

// The columns, read-only and tagged as designed, in bands that show only
// when there is more than one.
void AddCardColumns(TGridView *grid, const QStringList &bands, const QList<TCardColumn> &columns)
{
    QList<TGridBand> gridBands;
    for (const QString &caption : bands) {
        TGridBand band;
        band.Caption = caption;
        gridBands << band;
    }
    // An empty band list leaves the grid's bands alone, which lets a card call this again just to
    // append columns.
    if (!gridBands.isEmpty()) {
        grid->SetBands(gridBands);
        grid->SetShowBands(gridBands.size() > 1);
    }
    for (const TCardColumn &def : columns) {
        TGridColumn column;
        column.Caption = QString::fromUtf8(def.Caption);
        column.FieldName = QString::fromLatin1(def.Field);
        column.Band = def.Band;
        column.Visible = def.Visible;
        column.ReadOnly = true;
        column.Tag = 1;
        grid->AddColumn(column);
    }
}

// The fields the grid reads through a referenced record (a path).
void DeclarePathFields(TDataSet *dataset, const QMetaObject *pdClass, TGridView *grid)
{
    // Reads the paths back from the grid, so the columns must be added first. BSOLine.Org.Name is
    // taken for its dot, PCount is not; a path shown in two columns is declared once.
    QStringList paths;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Column(i).FieldName.contains(QLatin1Char('.')))
            paths << grid->Column(i).FieldName;
    paths.removeDuplicates();
    DeclareListFields(dataset, pdClass, paths);
}

// A missing action is accepted, so callers need not check what the form offers. Disabling it as
// well as hiding it keeps a shortcut from triggering it.
void HideAction(QAction *action)
{
    if (action) {
        action->setEnabled(false);
        action->setVisible(false);
    }
}

// A filter that is not a list, or is too short, gives an invalid value instead of failing;
// FilterDate and FilterID then turn that into their own defaults.
QVariant FilterItem(const QVariant &value, int index)
{
    return value.toList().value(index);
}

// Accepts a date in whichever type the caller stored it. The exact type is compared for TDateTime,
// because being convertible does not mean the value holds one. Anything else is read as a day
// number, so 45000 becomes day 45000 and a missing item becomes 0.
TDateTime FilterDate(const QVariant &value)
{
    if (value.canConvert<TDateTime>() && value.userType() == qMetaTypeId<TDateTime>())
        return value.value<TDateTime>();
    if (value.typeId() == QMetaType::QDate)
        return TDateTime::fromDate(value.toDate());
    if (value.typeId() == QMetaType::QDateTime)
        return TDateTime::fromQDateTime(value.toDateTime());
    return TDateTime(value.toDouble());
}

// Goes through text, so an identifier stored as a number and one stored as a string are read the
// same way.
TObjectID FilterID(const QVariant &value)
{
    return StrToID(Variant::ToString(value));
}

} // namespace

// --- the first generation ---

class TFormBsoCard::TBehaviour : public TFormBehaviour<TFormBsoCard, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // Number 11 is the one Build sets. It is passed to the form's virtual CreateStockList, so the
    // three cards share this class; other numbers keep the inherited handling.
    TPDList *CreateNumberedList() override
    {
        if (List().ListNumber != 11)
            return TListBehaviour::CreateNumberedList();
        return Owner().CreateStockList(List().Session());
    }
};

TFormBsoCard::TFormBsoCard(QWidget *owner) : TFormBaseEQGrid(owner)
{
    setWindowTitle(QStringLiteral("Картотека БСО"));
    // Inside this constructor virtual calls reach TFormBsoCard's own methods, even when a
    // descendant is being created. AddHolderColumns therefore adds the organisation and person
    // columns here, whichever card is being built.
    Build();
}

// Runs twice for the descendants: once from the base constructor and once from their own. It
// appends columns without clearing the old ones, so the caller must empty the grid before a second
// run.
void TFormBsoCard::Build()
{
    ListController().SetObjectClass(&TpdBSOObj::Class());
    ListController().SetListClass(&TpdBSOObjList::Class());
    // Must match the number TBehaviour tests for; with another one the card would fall back to the
    // inherited list.
    ListController().ListNumber = 11;
    AddCardColumns(Grid(), {},
                   {{"Тип БСО", "BsoTypeCodeSim"},
                    {"Код А/К", "KodAvia"},
                    {"Начальный номер", "StartNum"},
                    {"Количество", "PCount"},
                    {"Конечный номер", "EndNum"}});
    AddHolderColumns();
    SetReadOnly(true);
    for (TListAction action : {TListAction::Insert, TListAction::Edit, TListAction::Delete})
        HideAction(ListAction(action));
}

void TFormBsoCard::AddHolderColumns()
{
    AddCardColumns(Grid(), {}, {{"Организация", "OrgName"}, {"МОЛ", "MolName"}});
}

// Reached through the behaviour. The descendants replace this query and keep the rest of the list
// handling.
TPDList *TFormBsoCard::CreateStockList(TFWObject *session)
{
    return TpdBSOObjList::CreateByPresence(session, QString(), StockDay);
}

std::unique_ptr<TListBehaviour> TFormBsoCard::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TFormBsoCardOrg::TFormBsoCardOrg(QWidget *owner) : TFormBsoCard(owner)
{
    setWindowTitle(QStringLiteral("Картотека БСО по организациям"));
    // The base constructor has already added its seven columns. Without clearing them the five
    // common ones would appear twice. The second Build runs with this class's AddHolderColumns in
    // force and leaves six columns.
    Grid()->ClearColumns();
    Build();
    // With this policy the table shows no menu of its own, and Qt passes the request on to the
    // parent widget.
    Grid()->Table()->setContextMenuPolicy(Qt::NoContextMenu);
}

void TFormBsoCardOrg::AddHolderColumns()
{
    AddCardColumns(Grid(), {}, {{"Организация", "OrgName"}});
}

TPDList *TFormBsoCardOrg::CreateStockList(TFWObject *session)
{
    return TpdBSOObjList::CreatePresenceOrg(session, QString(), StockDay);
}

TFormBsoCardPdr::TFormBsoCardPdr(QWidget *owner) : TFormBsoCard(owner)
{
    setWindowTitle(QStringLiteral("Картотека БСО по внутренним подразделениям"));
    // The same rebuild as in the organisation card: the columns of the base constructor go, and
    // the five common ones return with department and person, seven in all.
    Grid()->ClearColumns();
    Build();
    Grid()->Table()->setContextMenuPolicy(Qt::NoContextMenu);
}

void TFormBsoCardPdr::AddHolderColumns()
{
    AddCardColumns(Grid(), {}, {{"Подразделение", "PdrName"}, {"МОЛ", "MolName"}});
}

TPDList *TFormBsoCardPdr::CreateStockList(TFWObject *session)
{
    return TpdBSOObjList::CreatePresencePdr(session, QString(), StockDay);
}

// --- the second generation ---

// The default list is every free pack; 2 the free stock of a person and
// department (filter: person, department, date), 3 of an organisation
// (organisation, date), 4 the packs of a blank type holding a number.
class TFormBsoCardNew::TBehaviour : public TFormBehaviour<TFormBsoCardNew, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // Takes no notice of the filter; a caller that wants a narrower stock has to set one of the
    // list numbers below.
    TPDList *CreateDefaultList() override { return TpdBSOObjNewList::CreateFree(List().Session()); }

    TPDList *CreateNumberedList() override
    {
        TParamsCxGrid *params = List().Params();
        // Without parameters the filter is an invalid value, so the items taken from it are
        // invalid too and the queries get a zero date or number and identifiers read from an empty
        // text.
        const QVariant filter = params ? params->FilterValue : QVariant();
        TFWObject *session = List().Session();
        switch (List().ListNumber) {
        case 2:
            // The arguments run opposite to the filter: date from position 2, department from 1,
            // person from 0. Both identifiers have the same type, so the compiler would not notice
            // a swap.
            return TpdBSOObjNewList::CreateFreeByMolPdr(session, FilterDate(FilterItem(filter, 2)),
                                                        FilterID(FilterItem(filter, 1)),
                                                        FilterID(FilterItem(filter, 0)));
        case 3:
            return TpdBSOObjNewList::CreateFreeByOrg(session, FilterDate(FilterItem(filter, 1)),
                                                     FilterID(FilterItem(filter, 0)));
        case 4:
            // The filter here is the blank type, then the number. The number is passed as a
            // double, the type the blank books also use for the bounds of a range; an item that
            // cannot be read as a number becomes 0.
            return ListBySQLFile<TpdBSOObjNewList>(
                session, TpdBSOObjNew::Class(), QStringLiteral("CreateBSOObjForTickets"),
                {{QStringLiteral("BSOTYPEID"), IDValue(FilterID(FilterItem(filter, 0)))},
                 {QStringLiteral("NUM"), FilterItem(filter, 1).toDouble()}},
                true);
        default: return TListBehaviour::CreateNumberedList();
        }
    }
};

TFormBsoCardNew::TFormBsoCardNew(QWidget *owner) : TFormBaseCxGrid(owner)
{
    setWindowTitle(QStringLiteral("Картотека БСО"));
    ListController().SetObjectClass(&TpdBSOObjNew::Class());
    ListController().SetListClass(&TpdBSOObjNewList::Class());
    // Band 0 holds the pack itself and band 1 its holder and change data; with two bands the
    // headers are shown. ID and DocOutID are hidden columns, present in the grid without being
    // displayed.
    AddCardColumns(Grid(), {QStringLiteral("Пачки"), QStringLiteral("Описание")},
                   {{"Тип", "BSOLine.DocType.Name"},
                    {"№ начальный", "StartNumStr"},
                    {"Шт. в пачке", "PCount"},
                    {"№ конечный", "EndNumStr"},
                    {"Серия", "BSOLine.Series"},
                    {"ID", "ID", 0, false},
                    {"DocOutID", "DocOutID", 0, false},
                    {"Организация", "BSOLine.Org.Name", 1},
                    {"Подразделение", "BSOLine.Pdr.Name", 1},
                    {"МОЛ", "BSOLine.Mol.Name", 1},
                    {"Owner", "Owner", 1},
                    {"ChangeTime", "ChangeTime", 1}});
    // Has to follow AddCardColumns, since the paths to declare are collected from the grid's
    // columns.
    DeclarePathFields(ListController().Dataset(), &TpdBSOObjNew::staticMetaObject, Grid());
    SetReadOnly(true);
    for (TListAction action : {TListAction::Insert, TListAction::Edit, TListAction::Delete, TListAction::Copy})
        HideAction(ListAction(action));
    // The filter action becomes a toggle that starts switched on; a form without the action is
    // left as it is.
    if (QAction *filter = Action(QStringLiteral("aFilter"))) {
        filter->setCheckable(true);
        filter->setChecked(true);
    }
}

void TFormBsoCardNew::FormShow()
{
    TFormBaseCxGrid::FormShow();
    // Done after the inherited FormShow, so that whatever it does to the buttons cannot bring them
    // back.
    for (QAction *button : ToolButtonsPanel()->actions())
        button->setVisible(false);
}

std::unique_ptr<TListBehaviour> TFormBsoCardNew::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- the pack frame ---

TFrameBSOObj::TFrameBSOObj(QWidget *owner) : TFrameBasecxGrid(owner)
{
    // The single band has an empty caption and, being the only one, is not displayed:
    // AddCardColumns shows bands from two upwards.
    AddCardColumns(Grid(), {QString()},
                   {{"Кол-во", "PCount"},
                    {"Серия", "BSOLine.Series"},
                    {"Подрзаделение", "BSOLine.Pdr.Name"},
                    {"МОЛ", "BSOLine.Mol.Name"},
                    {"Док-т списания", "DocOutDescription"},
                    {"№ начальный", "StartNumStr"},
                    {"№ конечный", "EndNumStr"},
                    {"ID", "ID", 0, false},
                    {"Owner", "Owner", 0, false},
                    {"ChangeTime", "ChangeTime", 0, false},
                    {"DocOutID", "DocOutID", 0, false}});
    // The menu item and the action are fetched separately, so both are hidden, and the handler is
    // replaced by an empty one. The delete action is not touched here.
    for (const char *name : {"aInsert", "aEdit"}) {
        SetHandler(QString::fromLatin1(name), {});
        HideAction(MenuItemOf(QString::fromLatin1(name)));
        HideAction(Action(QString::fromLatin1(name)));
    }
}

const TPDClass *TFrameBSOObj::GetPDObjectClass() const
{
    return &TpdBSOObjNew::Class();
}

// --- registration ---

void RegisterBsoCards()
{
    // Guards just the schema script. The forms below may be unregistered and registered again
    // during a run, while the script must not be added a second time.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        // Node 10003 opens the second-generation card, which the
        // second-generation dialogs pick from; the first-generation card
        // still answers 10003 and has a node of its own beside it.
        const QString library = QString::fromLatin1(BlanksLibrary);
        RegisterSchemaScript(
            QStringLiteral("blanks.cards"), BlanksDataOrder,
            TreeNodeInsertSQL(-10003, BlanksFolderID, QStringLiteral("Картотека БСО"), library,
                              QStringLiteral("TFormBsoCardNew"), 10003, 40) +
                TreeNodeInsertSQL(-10005, BlanksFolderID, QStringLiteral("Картотека БСО (первое поколение)"), library,
                                  QStringLiteral("TFormBsoCard"), 10005, 41) +
                TreeNodeInsertSQL(-10004, BlanksFolderID, QStringLiteral("Картотека БСО по организациям"), library,
                                  QStringLiteral("TFormBsoCardOrg"), 10004, 42) +
                TreeNodeInsertSQL(-10006, BlanksFolderID, QStringLiteral("Картотека БСО по внутренним подразделениям"),
                                  library, QStringLiteral("TFormBsoCardPdr"), 10006, 43));
    }
    const struct
    {
        const TFormClass *form;
        const char *caption;
    } cards[] = {
        {&TFormBsoCard::Class(), "Картотека БСО"},
        {&TFormBsoCardOrg::Class(), "Картотека БСО по организациям"},
        {&TFormBsoCardPdr::Class(), "Картотека БСО по внутренним подразделениям"},
        {&TFormBsoCardNew::Class(), "Картотека БСО"},
    };
    // The lookup goes by class name, so a repeated call skips the cards already present. Captions
    // could not serve for this, as two of the cards share one.
    for (const auto &card : cards)
        if (!FindFormClass(card.form->ClassName()))
            RegisterFormClass(*card.form, QString::fromUtf8(card.caption));
}

// Takes out the forms alone. The schema script stays registered, and a later RegisterBsoCards puts
// back just the forms.
void UnregisterBsoCards()
{
    for (const TFormClass *form :
         {&TFormBsoCard::Class(), &TFormBsoCardOrg::Class(), &TFormBsoCardPdr::Class(), &TFormBsoCardNew::Class()})
        UnRegisterFormClass(*form);
}
