/*
 * Builds two read-only journals, payment lines and bank statement lines, and two grids of money
 * documents that sit inside other forms. Each journal's constructor names its object and list
 * classes, builds the columns and then declares the dataset fields from them. Later its behaviour
 * object turns the list number and the grid's filter value into the list to load. Filter values
 * become identifiers before they enter a query, so a bad one gives an empty list instead of an
 * error. The frames hold no loading code here: they supply the columns and the class of their
 * rows.
 */
#include "moneydoc/fin_money_lists.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_params.h"
#include "moneydoc/fin_money_columns.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "moneyold/fin_money_old.h"
#include "sql/sql_object.h"

#include <QAction>

namespace {

// The identifier a filter value holds; none for a missing or unreadable one.
TObjectID IdOrNone(const QVariant &value)
{
    // A value that cannot be read makes IDFromValue throw. Turning that into a null identifier
    // lets the callers still build a complete query, so the journal opens empty rather than not at
    // all.
    try {
        return IDFromValue(value);
    } catch (const Exception &) {
        return TObjectID();
    }
}

} // namespace

// --- the payment lines ---

class TFormFinMoneyLine2Org::TBehaviour : public TFormBehaviour<TFormFinMoneyLine2Org, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override
    {
        // Without grid parameters an invalid QVariant stands for the filter. It is handled like an
        // unreadable identifier, so no separate branch is needed.
        TParamsCxGrid *params = Owner().GridParams();
        QString condition = NumberedCondition(List().ListNumber, params ? params->FilterValue : QVariant());
        // An unknown list number yields an empty condition. 1=0 is false for every row, so such a
        // list opens empty while the query stays valid.
        if (condition.isEmpty())
            condition = QStringLiteral("1=0");
        return TPDList::CreateByFilter<TpdFinMoneyLine2OrgList>(List().Session(), condition,
                                                                &TpdFinMoneyLine2Org::Class());
    }
};

TFormFinMoneyLine2Org::TFormFinMoneyLine2Org(QWidget *owner) : TFormBaseDBGrid(owner)
{
    // This class, the one passed to CreateByFilter in the behaviour and the one whose meta-object
    // declares the fields below have to stay the same, because the columns name properties of it.
    ListController().SetObjectClass(&TpdFinMoneyLine2Org::Class());
    ListController().SetListClass(&TpdFinMoneyLine2OrgList::Class());
    setWindowTitle(QStringLiteral("Список платежей по операциям"));
    // The number after a field is the position of its band, counted from 0: Doc.Num with 1 stands
    // under "Платежка". A dotted field is a path from the line, so Doc.Org.Name is the name of the
    // organisation of the line's document.
    BuildMoneyColumns(Grid(), {QStringLiteral("Разноска"), QStringLiteral("Платежка"), QString()},
                      {{"Вал.", "Currency.Kod"},
                       {"Разнесено", "PsumCur"},
                       {"Владелец", "OWNER"},
                       {"Тип", "Doc.TypeOpl.Name", 1},
                       {"№", "Doc.Num", 1},
                       {"Дата", "Doc.DatWire", 1},
                       {"Вал.", "Doc.Currency.Kod", 1},
                       {"Сумма", "Doc.PsumDoc", 1},
                       {"Примечание", "MoneyControlInfo", 1},
                       {"Разноска", "PSumInOut", 1},
                       {"Фин. статья", "FinArticle.Name", 2},
                       {"Организация", "Doc.Org.Name", 2}});
    // Has to follow BuildMoneyColumns, since the fields are taken from the columns the grid
    // already has.
    DeclareMoneyColumnFields(ListController().Dataset(), &TpdFinMoneyLine2Org::staticMetaObject, Grid());
}

QString TFormFinMoneyLine2Org::NumberedCondition(int listNumber, const QVariant &filter)
{
    // List 1 is the one number known here; for another number the empty result tells
    // CreateNumberedList to show nothing.
    if (listNumber != 1)
        return QString();
    // An identifier, never text: a missing or unreadable one shows nothing.
    const TObjectID id = IdOrNone(filter);
    // A null identifier is written as 0 to keep the comparison complete. Filter 57 gives
    // "money_control_id = 57", an unreadable filter "money_control_id = 0".
    return QStringLiteral("money_control_id = ") + (id.isNull() ? QStringLiteral("0") : IDToStr(id));
}

std::unique_ptr<TListBehaviour> TFormFinMoneyLine2Org::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormFinMoneyLine2Org::FormShow()
{
    // Read-only is set first, so the base class's showing step already runs on a read-only list;
    // view-only is set when that step is over.
    SetReadOnly(true);
    TFormBaseDBGrid::FormShow();
    SetViewOnly(true);
}

// --- the bank statement lines ---

class TFormFinMoneyDocContract::TBehaviour : public TFormBehaviour<TFormFinMoneyDocContract, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override
    {
        const TPDClass *lines = &TpdBankSrcContract::Class();
        // The inner select calls the lines l, the outer one a, and a row stays when its identifier
        // is among those found inside. The text of WhereCondition stands right after the inner
        // "where", so it must be a complete condition: "owner = 5" becomes "... l where owner =
        // 5)".
        if (List().ListNumber == 1) {
            // The list's condition (the owner filter among others) speaks of
            // the lines' own columns, which the lines' select shares with
            // their documents: it is applied to the lines alone.
            const QString condition = QStringLiteral("a.money_doc_contract_id in (select l.money_doc_contract_id from "
                                                     "fin_money_doc_contract l where ") +
                                      WhereCondition() + QLatin1Char(')');
            return TpdFinMoneyDocContractList::CreateByFilter(List().Session(), condition, lines);
        }
        if (List().ListNumber == 2) {
            TParamsCxGrid *params = Owner().GridParams();
            // Neither a missing filter nor a short one needs a length check: toList gives an empty
            // list for a value that is not a list, and value(n) past the end gives an invalid
            // QVariant, which IdOrNone turns into no identifier. CreateForAct takes the contract
            // before the organisation, hence index 1 before index 0: the filter (12, 34) asks for
            // contract 34 of organisation 12.
            const QVariantList filter = params ? params->FilterValue.toList() : QVariantList();
            // Identifiers only: a missing or unreadable one matches nothing.
            return TpdFinMoneyDocContractList::CreateForAct(List().Session(), TDateTime(), TDateTime(),
                                                            IdOrNone(filter.value(1)), IdOrNone(filter.value(0)),
                                                            lines);
        }
        // Other numbers go to the base behaviour, unlike in the payment lines, where they give an
        // empty list.
        return TListBehaviour::CreateNumberedList();
    }
};

TFormFinMoneyDocContract::TFormFinMoneyDocContract(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdBankSrcContract::Class());
    ListController().SetListClass(&TpdFinMoneyDocContractList::Class());
    setWindowTitle(QStringLiteral("Линии банковской выписки"));
    // Captions repeat between bands, so a column is identified by its field: "Сумма" is SumSrc in
    // band 2 and PSumCur in band 5. A band inserted in the middle shifts these positions, and the
    // numbers below must follow.
    BuildMoneyColumns(Grid(),
                      {QStringLiteral("Прочее"), QStringLiteral("Документ"), QStringLiteral("Зодолженоость"),
                       QStringLiteral("Договор"), QStringLiteral("Разноска в вал. выписки"),
                       QStringLiteral("Разноска в вал. договора")},
                      {{"Изменен", "CHANGETIME", 0, false},
                       {"Код", "ID", 0, false},
                       {"Владелец", "OWNER", 0, false},
                       {"Организация", "MoneyDoc.Org.Name"},
                       {"Дата", "MoneyDoc.Dat", 1},
                       {"№", "MoneyDoc.Num", 1},
                       {"Процесс", "MoneyDoc.FlowProcessName", 1},
                       {"№, Дата", "MoneyControl.TypeDoc", 2},
                       {"Сумма", "SumSrc", 2},
                       {"Приложение", "ContractName", 3},
                       {"Фин. статья", "FinArticleShortName", 3},
                       {"Валюта", "CurrencyKod", 4},
                       {"Сумма выбытия", "PsumOut", 4},
                       {"Сумма поступления", "PsumIn", 4},
                       {"Курс", "Course", 5},
                       {"Валюта", "MoneyDoc.Currency.Kod", 5},
                       {"Сумма", "PSumCur", 5},
                       {"НДС, %", "RateNDS", 5},
                       {"Сумма НДС", "PSumNDS", 5}});
    DeclareMoneyColumnFields(ListController().Dataset(), &TpdBankSrcContract::staticMetaObject, Grid());
}

std::unique_ptr<TListBehaviour> TFormFinMoneyDocContract::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormFinMoneyDocContract::FormShow()
{
    SetReadOnly(true);
    TFormBaseDBGrid::FormShow();
    SetViewOnly(true);
}

// --- frames ---

TFrameMoneyDoc2::TFrameMoneyDoc2(QWidget *owner) : TFrameBasecxGrid(owner)
{
    BuildMoneyColumns(Grid(), {QStringLiteral("Документы")},
                      {{"Процесс", "FlowProcessIn.Name"},
                       {"№", "Num"},
                       {"Дата", "Dat"},
                       {"Сумма", "PsumDoc"},
                       {"Вал.", "Currency.Kod"},
                       {"Статус", "ProcessStatus.Name"},
                       {"Владелец", "OWNER"},
                       {"Изменен", "CHANGETIME"}});
    // The column is found by its field name, so reordering the columns above keeps the latest
    // documents on top. The columns must exist before this call.
    Grid()->SortBy(MoneyColumnOf(Grid(), QStringLiteral("Dat")), Qt::DescendingOrder);
}

const TPDClass *TFrameMoneyDoc2::GetPDObjectClass() const
{
    return &TpdFinMoneyDoc2::Class();
}

TFrameFinMoneyDoc2Mol::TFrameFinMoneyDoc2Mol(QWidget *owner) : TFrameBasecxGrid(owner)
{
    BuildMoneyColumns(Grid(),
                      {QStringLiteral("Кассовые ордера"), QStringLiteral("Учет по"), QStringLiteral("Операции с …")},
                      {{"Тип", "FlowProcessIn.FlowTypeShortName"},
                       {"Вал.", "Currency.Kod"},
                       {"Дата", "Dat"},
                       {"Номер", "Num"},
                       {"Сумма", "PsumDoc", 0, true, ",0.00####"},
                       {"Примечание", "Rem"},
                       {"Основание", "Foundation"},
                       {"Инфо", "LinesInfo"},
                       {"Кассир", "MolTgt.Name", 1, false},
                       {"Контрагент", "ContrAgentName", 2}});
    // The list is a local copy, so the change reaches the grid through SetBands. Index 1 is "Учет
    // по", whose single column is the cashier; the index must follow the order of the captions
    // above.
    QList<TGridBand> bands = Grid()->Bands();
    bands[1].Visible = false;
    Grid()->SetBands(bands);
    // The cash orders are deleted with their report, never from here.
    SetHandler(QStringLiteral("aDelete"), [] {});
}

const TPDClass *TFrameFinMoneyDoc2Mol::GetPDObjectClass() const
{
    return &TpdFinMoneyDoc2::Class();
}

void RegisterMoneyLineList()
{
    // Each form has its own check, so one that is already registered neither gets registered twice
    // nor keeps the other from being registered.
    if (!FindFormClass(TFormFinMoneyLine2Org::Class().ClassName()))
        RegisterFormClass(TFormFinMoneyLine2Org::Class(), QStringLiteral("Список платежей по операциям"));
    if (!FindFormClass(TFormFinMoneyDocContract::Class().ClassName()))
        RegisterFormClass(TFormFinMoneyDocContract::Class(), QStringLiteral("Линии банковской выписки"));
}
