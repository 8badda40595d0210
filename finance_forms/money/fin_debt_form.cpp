/*
 * Builds a banded grid of debt records and decides which query fills it. The opener passes a
 * filter value, single or an array; the behaviour class turns it into a QVariantList and gives it,
 * with the list number, to CreateDebtList, which reads the positions through the typed readers at
 * the top. What a position means depends on the list number, so the opener and the matching case
 * have to agree on the order. New rows are stopped in the behaviour through CanInsert, and editing
 * is switched off when the form is shown.
 */
#include "money/fin_debt_form.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_grid_fields.h"
#include "list/list_params.h"
#include "money/fin_money_control.h"
#include "sql/sql_params.h"

namespace {

// Value k of the opener's array; a single value is element 0.
QVariant Element(const QVariantList &values, int index)
{
    // QList::value gives a default QVariant for an index outside the list, so a short array reads
    // as missing values: element 5 of a two-element array comes back invalid instead of failing.
    return values.value(index);
}

TObjectID IdAt(const QVariantList &values, int index)
{
    const QVariant value = Element(values, index);
    // A value that already holds an identifier is returned untouched; anything else goes through
    // text, trimmed so that " 15 " reaches StrToID as "15".
    if (value.metaType() == QMetaType::fromType<TObjectID>())
        return value.value<TObjectID>();
    return StrToID(Variant::ToString(value).trimmed());
}

int IntAt(const QVariantList &values, int index)
{
    // Rounds to the nearest whole number instead of cutting, so a 2 that arrives as 1.9999999
    // stays 2 and does not become 1.
    return int(std::lround(Variant::ToFloat(Element(values, index))));
}

bool BoolAt(const QVariantList &values, int index)
{
    const QVariant value = Element(values, index);
    // A real bool is answered at once. Otherwise the number is tried first and the text only when
    // that number is zero, so 1 counts as true and so does "TRUE".
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return Variant::ToFloat(value) != 0 ||
           Variant::ToString(value).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

QString TextAt(const QVariantList &values, int index)
{
    return Variant::ToString(Element(values, index));
}

// The reconciliation act's debts: the shared parameters bound, the same
// values as the script's variables.
TpdMoneyControlList *DebtsToAct(TDMSession *session, const QVariantList &values)
{
    // Elements 0, 1, 3, 4 and 5 of the array are used for the act; element 2 is not read. The
    // period is not taken from the opener either: both dates are the default TDateTime.
    const double orgId = IdAt(values, 0).toDouble();
    const double contractId = IdAt(values, 1).toDouble();
    const double orgTreeId = IdAt(values, 3).toDouble();
    const bool notUsePrevious = BoolAt(values, 4);
    const QVariant zeroDate = QVariant::fromValue(TDateTime());
    // The bound parameters carry three values that the script variables below do not: DocID,
    // ChangeTime and Owner. The other seven must stay equal in both sets.
    TSQLParams params;
    params.SetValue(QStringLiteral("DocID"), IdAt(values, 5).toDouble());
    params.SetValue(QStringLiteral("OrgId"), orgId);
    params.SetValue(QStringLiteral("ContractId"), contractId);
    params.SetValue(QStringLiteral("DatBeg"), zeroDate);
    params.SetValue(QStringLiteral("DatEnd"), zeroDate);
    params.SetValue(QStringLiteral("TaskID"), 0.0);
    params.SetValue(QStringLiteral("OrgTreeId"), orgTreeId);
    params.SetValue(QStringLiteral("NotUsePrevious"), notUsePrevious);
    params.SetValue(QStringLiteral("ChangeTime"), QVariant::fromValue(TDateTime::Now()));
    params.SetValue(QStringLiteral("Owner"), CurrentUserName());
    // Names and values are paired by position: the fourth name, DatEnd, belongs to the fourth
    // value, the second zeroDate. A new variable has to go in at the same index of both lists.
    const QVariantList names{QStringLiteral("OrgId"),         QStringLiteral("ContractId"), QStringLiteral("DatBeg"),
                             QStringLiteral("DatEnd"),        QStringLiteral("TaskID"),     QStringLiteral("OrgTreeId"),
                             QStringLiteral("NotUsePrevious")};
    const QVariantList scriptValues{orgId, contractId, zeroDate, zeroDate, 0.0, orgTreeId, notUsePrevious};
    return TPDList::CreateBySQLFile<TpdMoneyControlList>(session, &TpdMoneyControl::Class(), scriptValues, names,
                                                         QStringLiteral("CreateToAct"), &params);
}

} // namespace

TpdMoneyControlList *TFormFinDebt::CreateDebtList(TDMSession *session, int listNumber, const QVariantList &values)
{
    switch (listNumber) {
    // Lists 1 and 2 read the same three elements, but this call takes element 1 before element 0
    // and CreateOpen takes 0 before 1. Both are TObjectID, so the compiler would not notice a
    // swap.
    case 1:
        return TpdMoneyControlList::CreateOpenOfOrg(session, &TpdMoneyControl::Class(), IntAt(values, 2),
                                                    IdAt(values, 1), IdAt(values, 0));
    case 2: return TpdMoneyControlList::CreateOpen(session, false, IntAt(values, 2), IdAt(values, 0), IdAt(values, 1));
    // Same as list 2, except that the leading flag comes from element 3 instead of being fixed to
    // false.
    case 3:
        return TpdMoneyControlList::CreateOpen(session, BoolAt(values, 3), IntAt(values, 2), IdAt(values, 0),
                                               IdAt(values, 1));
    case 4: return DebtsToAct(session, values);
    // Element 5 is passed ahead of element 4: the array {org, contract, currency, 1, 0, 2} gives
    // the call 1, 2, 0, a null document, then currency, contract and org.
    case 5:
        // Counterparty, contract, currency; side, separation mark, sign.
        return TpdMoneyControlList::CreateMoneyControlListFiltered(session, IntAt(values, 3), IntAt(values, 5),
                                                                   IntAt(values, 4), TObjectID(), IdAt(values, 2),
                                                                   IdAt(values, 1), IdAt(values, 0));
    // Uses all of elements 0 to 7, in the order in which PickDebts of the money card builds its
    // array. The two texts are passed crosswise, element 6 before element 5.
    case 7:
        return TpdMoneyControlList::CreateMoneyControlListByFlowProcIn(
            session, IntAt(values, 4), IntAt(values, 7), TextAt(values, 6), TextAt(values, 5), IdAt(values, 3),
            IdAt(values, 2), IdAt(values, 1), IdAt(values, 0));
    case 8:
        // Counterparty, contract, currency, side and the money document.
        return TpdMoneyControlList::CreateMoneyControlListFiltered(session, IntAt(values, 3), 0, 0, IdAt(values, 4),
                                                                   IdAt(values, 2), IdAt(values, 1), IdAt(values, 0));
    // Number 6 and every other unlisted number end here. The result is an empty list and not null,
    // so the caller can treat it like the others.
    default: return TFWObject::Create<TpdMoneyControlList>(session);
    }
}

TFormFinDebt::TFormFinDebt(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdMoneyControl::Class());
    ListController().SetListClass(&TpdMoneyControlList::Class());
    setWindowTitle(QStringLiteral("Таблица баланса"));
    // These four fields lie in linked records and are reached by a dotted path, so they are
    // declared one by one; each is shown by a column below.
    DeclareListFields(ListController().Dataset(), &TpdMoneyControl::staticMetaObject,
                      {QStringLiteral("FlowProcessIn.Name"), QStringLiteral("Currency.Kod"), QStringLiteral("Org.Name"),
                       QStringLiteral("Contract.ContractInfo")});

    TGridView *grid = Grid();
    TGridBand saldo;
    saldo.Caption = QStringLiteral("Сальдо");
    saldo.Fixed = TGridFixedKind::Left;
    TGridBand other;
    // The whole last band starts hidden, and with it the ID, owner and change time columns that
    // are put into it.
    other.Caption = QStringLiteral("Прочее");
    other.Visible = false;
    grid->SetBands({saldo, TGridBand{QStringLiteral("Бизнес операция")}, TGridBand{QStringLiteral("Оплачено")},
                    TGridBand{QStringLiteral("Основание")}, TGridBand{QStringLiteral("Пеня")}, other});
    // The enumerators are used as band indexes and must follow the order given to SetBands:
    // SaldoBand is 0, the first band, and OtherBand is 5, the last. A new band has to be inserted
    // in both places.
    enum
    {
        SaldoBand,
        OperationBand,
        PaidBand,
        ContractBand,
        FineBand,
        OtherBand
    };

    const QString saldoFormat = QStringLiteral(",0.##");
    const QString moneyFormat = QStringLiteral(",0.######");
    const auto column = [&](int band, const QString &caption, const QString &field, TGridColumnKind kind,
                            const QString &format = QString(), bool visible = true) {
        const int index = AddDesignedColumn(caption, field);
        // This is a copy of the column, so the settings reach the grid only through UpdateColumn.
        TGridColumn value = grid->Column(index);
        value.Kind = kind;
        value.Format = format;
        value.ReadOnly = true;
        value.Visible = visible;
        grid->UpdateColumn(index, value);
        grid->MoveColumn(index, band);
        return index;
    };
    const auto text = TGridColumnKind::Text;
    const auto number = TGridColumnKind::Number;
    const auto date = TGridColumnKind::Date;
    column(SaldoBand, QStringLiteral("Д-т"), QStringLiteral("SaldoDCur"), number, saldoFormat);
    column(SaldoBand, QStringLiteral("К-т"), QStringLiteral("SaldoKCur"), number, saldoFormat);
    column(OperationBand, QStringLiteral("Бизнес операция"), QStringLiteral("FlowProcessIn.Name"), text);
    column(OperationBand, QStringLiteral("№"), QStringLiteral("NumDoc"), text);
    column(OperationBand, QStringLiteral("Дата"), QStringLiteral("DatInvoice"), date);
    column(OperationBand, QStringLiteral("Валюта"), QStringLiteral("Currency.Kod"), text);
    const int sum = column(OperationBand, QStringLiteral("Сумма"), QStringLiteral("PsumAccount"), number, moneyFormat);
    column(OperationBand, QStringLiteral("Контрагент"), QStringLiteral("Org.Name"), text);
    column(OperationBand, QStringLiteral("Примечание"), QStringLiteral("Info"), text);
    column(PaidBand, QStringLiteral("Дата"), QStringLiteral("DatOpl"), date);
    column(PaidBand, QStringLiteral("Сумма"), QStringLiteral("PsumOpl"), number, moneyFormat);
    column(PaidBand, QStringLiteral("Остаток"), QStringLiteral("PsumOst"), number, moneyFormat, false);
    column(ContractBand, QStringLiteral("Договор"), QStringLiteral("Contract.ContractInfo"), text);
    column(FineBand, QStringLiteral("%"), QStringLiteral("Fine"), number, moneyFormat);
    column(FineBand, QStringLiteral("Дата"), QStringLiteral("FineDatEnd"), date);
    column(FineBand, QStringLiteral("Огран., %"), QStringLiteral("FineMax"), number, moneyFormat);
    column(OtherBand, QStringLiteral("ID"), QStringLiteral("ID"), text);
    column(OtherBand, QStringLiteral("Вдаделец"), QStringLiteral("Owner"), text);
    column(OtherBand, QStringLiteral("Время изменения"), QStringLiteral("ChangeTime"), TGridColumnKind::DateTime);
    grid->SetShowFooter(true);
    // The total uses the shorter saldoFormat while the cells use moneyFormat, so the footer can
    // show fewer decimals than the sums it adds up.
    grid->SetFooterSummary(sum, TGridSummaryKind::Sum, saldoFormat);
}

class TFormFinDebt::TBehaviour : public TFormBehaviour<TFormFinDebt, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override
    {
        const TParamsCxGrid *params = List().Params();
        QVariantList values;
        // Without parameters the array stays empty and CreateDebtList sees each element as
        // missing.
        if (params) {
            const QVariant filter = params->FilterValue;
            values = Variant::IsArray(filter) ? filter.toList() : QVariantList{filter};
        }
        return CreateDebtList(List().Session(), List().ListNumber, values);
    }
    bool HasInsertRight() override { return Owner().CanInsert() && TListBehaviour::HasInsertRight(); }
    // Checked again here, besides HasInsertRight, so that a direct call adds nothing either. A
    // derived form whose CanInsert returns true gets the ordinary insertion back.
    void InsertRecord(bool copy) override
    {
        if (Owner().CanInsert())
            TListBehaviour::InsertRecord(copy);
    }
};

std::unique_ptr<TListBehaviour> TFormFinDebt::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// The read-only state is applied here and not in the constructor, because a virtual GetReadOnly
// called there would not reach a derived form's override.
void TFormFinDebt::FormShow()
{
    TFormBaseCxGrid::FormShow();
    if (GetReadOnly()) {
        SetReadOnly(true);
        SetCxGridReadOnly(true);
    }
}

void RegisterMoneyForms()
{
    // The lookup by class name is what keeps a second call from registering the form twice.
    if (!FindFormClass(TFormFinDebt::Class().ClassName()))
        RegisterFormClass(TFormFinDebt::Class(), QStringLiteral("Таблица баланса"));
}
