/*
 * Holds the money rules of work invoices: how price, quantity, tax rate and discount become a
 * line's sums, how an invoice gathers totals and debt, and how lines stay in step with the orders
 * they came from. The setters drive it: on an idle object a changed value recalculates what
 * depends on it, otherwise it is only stored. Lines reach their order through a replaceable set of
 * callbacks shared by the whole process. Payments, contract, price documents and debts are read on
 * first use and kept. The mappers and the table script at the end describe the storage.
 */
#include "workinvoices/inv_work_invoice.h"

#include <algorithm>

#include "db/db_schema.h"
#include "discounts/inv_discounts.h"
#include "entcontracts/fin_ent_contract.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "invoices_schema.h"
#include "model/flow_books.h"
#include "orders/fin_order.h"
#include "prices/inv_prices.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_session.h"
#include "sql/sql_checked_mapper.h"
#include "sql/sql_params.h"

namespace {

// A line that came from an order: the order's status when it is back to be
// settled again.
constexpr int OrderReadyStatus = 2;

// Without work orders registered an order is a plain order: no mark-up,
// its sums kept as they are.
TWorkOrderLinks PlainOrderLinks()
{
    // These callbacks serve until SetWorkOrderLinks replaces them. Terms are read from the order
    // itself, changed lines are ignored, and a returned order gets its status set back and is
    // saved at once. The extra flag is not assigned here and keeps its default.
    TWorkOrderLinks links;
    links.terms = [](TDMSession *session, TObjectID id) {
        TWorkOrderTerms terms;
        // Each call loads the order into a temporary object, so code that needs several terms
        // should ask once and keep the result, as DetermineDiscount does.
        TFWPtr<TpdFinOrder> order(TFWObject::Create<TpdFinOrder>(session));
        order->Load(id);
        // Tells the line code that an order stands behind the terms. It is tested before the
        // order's date, subdivision or organisation is used in place of the invoice's.
        terms.found = true;
        terms.discount = order->Discount();
        terms.orgId = order->OrgID();
        terms.dat = order->Dat();
        terms.pdrId = order->PdrId();
        return terms;
    };
    links.linesChanged = [](TDMSession *, TObjectID) {};
    links.returned = [](TDMSession *session, TObjectID id) {
        TFWPtr<TpdFinOrder> order(TFWObject::Create<TpdFinOrder>(session));
        order->Load(id);
        order->SetProcessStatusID(TObjectID::fromInt(OrderReadyStatus));
        order->Save();
    };
    return links;
}

TWorkOrderLinks &Links()
{
    // A local static is built on the first call, so the links can be set or read during start-up
    // whatever the order of static initialisation. There is one set for all sessions, which is why
    // the callbacks are given the session.
    static TWorkOrderLinks links = PlainOrderLinks();
    return links;
}

} // namespace

void RunAccountsLineQuery(TDMSession *session, const QString &name, const QVariantMap &vars)
{
    QVariantList names;
    QVariantList values;
    TSQLParams params;
    // Names and values are filled in the same pass and must stay parallel, the value at one index
    // belonging to the name at the same index. The params object carries the same pairs.
    for (auto it = vars.begin(); it != vars.end(); ++it) {
        names << it.key();
        values << it.value();
        params.SetValue(it.key(), it.value());
    }
    // The query lives only until the function returns and no rows are handed back, so this suits
    // statements run for their effect, such as DeleteDocID.
    std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinEntAccountsLine::Class(), query.get(), values, names, name, &params);
}

void SetWorkOrderLinks(const TWorkOrderLinks &links)
{
    // Replaces the whole set at once. The lines call the callbacks without testing them first, so
    // terms, linesChanged and returned all have to be filled in.
    Links() = links;
}

const TWorkOrderLinks &WorkOrderLinks()
{
    return Links();
}

// --- TpdFinEntAccountsDoc ---

TpdFinEntAccountsDoc *TpdFinEntAccountsDoc::CreateByParam(TFWObject *owner, const TFinEntAccountsDocParam &param)
{
    // The query sorts by ID downwards, so the first row is the matching invoice with the highest
    // ID.
    return CreateFromFirstRow<TpdFinEntAccountsDoc, TdmFinEntAccountsDoc>(
        owner, [&](TdmFinEntAccountsDoc *dm) { dm->OpenPreviousBlank(param); });
}

void TpdFinEntAccountsDoc::SetOrgId(TObjectID value)
{
    // A value that is unchanged, or set while the object is not idle, must not touch contract or
    // discount; otherwise figures already held by the invoice would be overwritten.
    if (!SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value) || !IsIdle())
        return;
    // The contract was chosen for the former organisation, so it is dropped with it, also when the
    // organisation is only cleared.
    SetContractId(TObjectID());
    double discount = 0;
    if (!value.isNull()) {
        TFWPtr<TPDList> discounts(TPDList::CreateByFilterValues<TPDList>(
            GetSession(), {IDValue(value)}, QStringLiteral("OrgId"), &TpdFinEntOrgDiscount::Class()));
        // The percents of all the organisation's discount rows add up: rows of 3 and 5 give 8. No
        // rows, or no organisation, gives 0.
        for (int i = 0; i < discounts->GetCount(); ++i)
            discount += static_cast<TpdFinEntOrgDiscount *>(discounts->GetItem(i))->Percent();
    }
    SetDiscount(discount);
    // SetContractId above drops the debt only if a contract was really cleared. This call covers
    // an invoice that had none.
    InvalidateDebt();
}

void TpdFinEntAccountsDoc::SetContractId(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value) && IsIdle())
        InvalidateDebt();
}

TPDList *TpdFinEntAccountsDoc::LinesOplata()
{
    // An invoice without an ID cannot have stored payments, so it starts with an empty list
    // instead of a query. The same list stays in use once the invoice has an ID, which keeps
    // payments added before the first save.
    if (!m_linesOplata) {
        m_linesOplata = HasID()
                            ? TPDList::CreateByFilterValues<TPDList>(this, {IDValue(GetID())}, QStringLiteral("DocId"),
                                                                     &TpdFinEntAccountsDocOpl::Class())
                            : TFWObject::Create<TPDList>(this);
    }
    return m_linesOplata;
}

TpdCurrency *TpdFinEntAccountsDoc::GetNationalCurrency()
{
    return NationalCurrency(this, m_national);
}

void TpdFinEntAccountsDoc::Delete()
{
    // Payments and lines go before the invoice because both tables have a foreign key to it.
    LinesOplata()->DeleteAllAndSave();
    GetLines()->DeleteAllAndSave();
    inherited::Delete();
}

bool TpdFinEntAccountsDoc::Close()
{
    // Line edits still held in memory are written before the base class closes the invoice.
    GetLines()->SaveAll();
    return inherited::Close();
}

void TpdFinEntAccountsDoc::CopyFrom(TPDObject *source)
{
    // The base copy has to come first, since the next three steps replace what it may have brought
    // along. The copy starts in status 1 with a number of its own. It must not share the source's
    // money record: deleting a cashless copy would then clear the amount that belongs to the
    // source.
    inherited::CopyFrom(source);
    SetProcessStatusID(TObjectID::fromInt(1));
    SetNum(GetNextNumber());
    SetMoneyControlId(TObjectID());
}

const TPDClass *TpdFinEntAccountsDoc::LineClass()
{
    return &TpdFinEntAccountsLine::Class();
}

// --- TpdFinEntAccountsDocBn ---

TpdOrg *TpdFinEntAccountsDocBn::CurrentOrg()
{
    // Gives null when the session's organisation is of another class, so callers have to allow for
    // that.
    return dynamic_cast<TpdOrg *>(GetOrg(GetSession()));
}

TpdFinEntContract *TpdFinEntAccountsDocBn::FinEntContract()
{
    // The flag, not the pointer, records that the lookup was done. An invoice whose contract has
    // no such record therefore does not repeat the query on each call.
    if (!m_finEntContractRead) {
        m_finEntContractRead = true;
        if (!ContractId().isNull()) {
            // The holder frees the object if no record was found. When one was, the invoice
            // becomes its parent and release() stops the holder from deleting it.
            TFWPtr<TpdFinEntContract> contract(TPDObject::CreateByFilterValues<TpdFinEntContract>(
                GetSession(), QStringLiteral("ContractId"), {IDValue(ContractId())}));
            if (contract->HasID()) {
                contract->SetParent(this);
                m_finEntContract = contract.release();
            }
        }
    }
    return m_finEntContract;
}

TpdFinEntPriceDocList *TpdFinEntAccountsDocBn::FinEntPriceDoc()
{
    // Read once, with the subdivision and date the invoice has at the first call; later calls
    // return the same list.
    if (!m_priceDocs)
        m_priceDocs = ListBySQLFile<TpdFinEntPriceDocList>(
            this, TpdFinEntPriceDoc::Class(), QStringLiteral("CreateByDatPdr"),
            {{QStringLiteral("PdrID"), IDValue(PdrId())}, {QStringLiteral("Dat"), QVariant::fromValue(Dat())}}, true);
    return m_priceDocs;
}

void TpdFinEntAccountsDocBn::Delete()
{
    // The check comes before anything is changed, so a refused deletion leaves the money record as
    // it was.
    if (GetLines()->GetCount() > 0)
        throw Exception(QStringLiteral("Документ содержит линии, удаление невозможно"));
    // The money record outlives the invoice. Its invoice sum, ID and date are cleared and saved
    // first, so that it does not go on pointing to a deleted invoice.
    if (!MoneyControlId().isNull()) {
        TpdMoneyControl *record = MoneyControl();
        record->SetPsumAccount(0);
        record->SetIdAccount(TObjectID());
        record->SetDatInvoice(TDateTime());
        record->Save();
    }
    inherited::Delete();
}

void TpdFinEntAccountsDocBn::RecalcTotals()
{
    // Adds up what the lines hold and does no rounding of its own. Lines of 100 and 50 with taxes
    // of 20 and 10 give 150 and 30, and the total with tax is summed from the lines too, not
    // derived from the other two. The line setters here do not call this themselves, so it has to
    // be run after lines have changed.
    double psum = 0;
    double nds = 0;
    double total = 0;
    TpdFlowLineDatNumList *lines = GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdFinEntAccountsLine *>(lines->Item(i));
        psum += line->Psum();
        nds += line->PsumNds();
        total += line->PsumSNds();
    }
    SetPsum(psum);
    SetPsumNds(nds);
    SetPsumSNds(total);
    InvalidateDebt();
}

double TpdFinEntAccountsDocBn::GetDolg()
{
    // Without an organisation there is nobody to owe anything, and no query is made.
    if (OrgId().isNull())
        return 0;
    if (!m_debts)
        m_debts = TpdMoneyControlList::CreateMoneyControlListFiltered(
            this, 0, 0, 0, TObjectID(), GetNationalCurrency()->GetID(), TObjectID(), OrgId());
    // The remainders of the organisation's records in the national currency are added unrounded
    // and rounded once at the end, which keeps small rounding differences from piling up. The list
    // itself stays until InvalidateDebt drops it.
    double rest = 0;
    for (int i = 0; i < m_debts->GetCount(); ++i)
        rest += m_debts->Item(i)->PsumOst();
    return GetNationalCurrency()->RoundSum(rest);
}

void TpdFinEntAccountsDocBn::InvalidateDebt()
{
    if (!IsIdle() || !m_debts)
        return;
    // GetDolg reads the list again only when the pointer is null, so deleting and clearing belong
    // together.
    delete m_debts;
    m_debts = nullptr;
}

// --- TpdFinEntAccountsLine ---

TpdFinEntAccountsDoc *TpdFinEntAccountsLine::AccountsDoc()
{
    // Null for a line that stands outside an invoice or under a document of another class; the
    // callers here test for it.
    return dynamic_cast<TpdFinEntAccountsDoc *>(Doc());
}

TWorkOrderTerms TpdFinEntAccountsLine::OrderTerms()
{
    // No callback runs for a line without an order. The default terms come back, and
    // RecalcWithDiscount uses their discount as it is.
    if (FinOrderId().isNull())
        return TWorkOrderTerms();
    return Links().terms(GetSession(), FinOrderId());
}

double TpdFinEntAccountsLine::Rounded(double value)
{
    // Values set while the line is not idle pass through untouched, so stored figures are not
    // rounded a second time.
    if (!IsIdle())
        return value;
    TpdFinEntAccountsDoc *doc = AccountsDoc();
    // The invoice's currency object is preferred, so that its lines share one. A line on its own
    // keeps its own in m_national.
    TpdCurrency *national = doc ? doc->GetNationalCurrency() : NationalCurrency(this, m_national);
    return national->RoundSumByStep(false, value);
}

void TpdFinEntAccountsLine::SetPsum(double value)
{
    // Telling the order costs a save and a callback, so it happens only for a real change on an
    // idle line that has an order.
    if (!SetFloatValue(m_psum, Rounded(value)) || !IsIdle() || FinOrderId().isNull())
        return;
    // The order's sums follow its lines: it reads the stored ones.
    if (HasID()) {
        SaveKeepingModified();
        Links().linesChanged(GetSession(), FinOrderId());
    }
}

void TpdFinEntAccountsLine::SetPsumNds(double value)
{
    // Sets off no further calculation, unlike SetPsum: no other value of the line is derived from
    // the tax.
    SetFloatValue(m_psumNds, Rounded(value));
}

void TpdFinEntAccountsLine::SetCost(double value)
{
    // The sums follow the new price. Unless m_costModified is 1, the next RecalcWithDiscount
    // replaces a price entered here with one worked out from m_costPrice.
    if (SetFloatValue(m_cost, Rounded(value)) && IsIdle())
        RecalcSum();
}

void TpdFinEntAccountsLine::SetKol(double value)
{
    if (!SetFloatValue(m_kol, value) || !IsIdle())
        return;
    // The discount may depend on the quantity, so it is settled first. If it changes, SetDiscount
    // already recalculates; the explicit call is for the case where it stays the same and only the
    // quantity is new.
    DetermineDiscount();
    RecalcWithDiscount();
}

void TpdFinEntAccountsLine::SetPercentNds(double value)
{
    if (SetFloatValue(m_percentNds, value) && IsIdle())
        RecalcWithDiscount();
}

void TpdFinEntAccountsLine::SetDiscount(double value)
{
    if (SetFloatValue(m_discount, value) && IsIdle())
        RecalcWithDiscount();
}

void TpdFinEntAccountsLine::RecalcSum()
{
    // The order matters: the tax is taken from m_psum as SetPsum has just stored it, after
    // rounding. It comes on top of the sum: a quantity of 3 at 50 with 20 percent gives a sum of
    // 150 and a tax of 30.
    SetPsum(m_kol * m_cost);
    SetPsumNds(m_psum * m_percentNds / 100);
}

void TpdFinEntAccountsLine::RecalcWithDiscount()
{
    // Needed although SetCost below recalculates too: SetCost does so only if the price changes,
    // and after a new quantity or tax rate it often does not.
    RecalcSum();
    // A price marked as modified is kept; only the sums above follow the quantity and tax rate.
    if (m_costModified == 1)
        return;
    // The line's own discount replaces the order's and is not added to it; 0 means the line has
    // none. With a base price of 200 and an order discount of 10 the price is 180, and a line
    // discount of 5 makes it 190.
    const double discount = m_discount != 0 ? m_discount : OrderTerms().discount;
    SetCost(m_costPrice - discount * m_costPrice / 100);
}

void TpdFinEntAccountsLine::DetermineDiscount()
{
    // Finds two candidates, one by the organisation and one by the quantity, and sets the larger.
    // Without a work there is nothing to look up and the present discount stays.
    if (FinEntRabotyId().isNull())
        return;
    TpdFinEntTypeRaboty *type =
        FinEntRaboty()->FinEntTypeRabotyId().isNull() ? nullptr : FinEntRaboty()->FinEntTypeRaboty();
    const TWorkOrderTerms order = OrderTerms();
    double byOrg = 0;
    double byKol = 0;
    if (order.found) {
        // For such an order the line keeps the discount it has, for example the one
        // SetFinEntRabotyId took from the order.
        if (order.extra)
            return;
        // The organisation's discount counts only for a line with an order, and only if the work's
        // type names a discount type whose value index is 1. The query uses the organisation and
        // date of the order, not those of the invoice.
        if (!order.orgId.isNull() && type && !type->FinDiscountTypeId().isNull() &&
            type->FinDiscountType()->DiscountType()->ValueIndex() == 1) {
            TFWPtr<TPDList> discounts(ListBySQLFile<TPDList>(GetSession(), TpdFinEntOrgDiscount::Class(),
                                                             QStringLiteral("CreateDiscountbyOrgIDDat"),
                                                             {{QStringLiteral("OrgID"), IDValue(order.orgId)},
                                                              {QStringLiteral("Dat"), QVariant::fromValue(order.dat)}},
                                                             true));
            // Only the first row returned is used, so the query's own sorting decides which
            // discount applies.
            if (discounts->GetCount() > 0) {
                auto *first = static_cast<TpdFinEntOrgDiscount *>(discounts->GetItem(0));
                if (!first->FinDiscountTypeId().isNull())
                    byOrg = first->FinDiscountType()->Percent();
            }
        }
    }
    if (type && type->Discount2() == 1) {
        TFWPtr<TPDList> refs(ListBySQLFile<TPDList>(
            GetSession(), TpdFinEntDiscountRef::Class(), QStringLiteral("CreatebyRabotyIDKol"),
            {{QStringLiteral("RabotyID"), IDValue(FinEntRabotyId())}, {QStringLiteral("Kol"), m_kol}}, true));
        if (refs->GetCount() > 0) {
            auto *first = static_cast<TpdFinEntDiscountRef *>(refs->GetItem(0));
            const double percent = first->FinDiscountTypeId().isNull() ? 0 : first->FinDiscountType()->Percent();
            // A quantity discount counts only when it beats the order's. With an order discount of
            // 10, a percent of 7 is ignored and 15 is taken.
            if (order.discount < percent)
                byKol = percent;
        }
    }
    // With 12 by organisation and 15 by quantity the line gets 15. If both are 0 the line's
    // discount becomes 0, and RecalcWithDiscount then falls back to the order's.
    SetDiscount(std::max(byOrg, byKol));
}

QString TpdFinEntAccountsLine::RabotyName()
{
    return FinEntRabotyId().isNull() ? QString() : FinEntRaboty()->Name();
}

QString TpdFinEntAccountsLine::RabotyUnit()
{
    // Both references are tested before they are followed; a line without a work, or a work
    // without a unit, shows an empty text.
    if (FinEntRabotyId().isNull() || FinEntRaboty()->EdizId().isNull())
        return QString();
    return FinEntRaboty()->Ediz()->NameShort();
}

void TpdFinEntAccountsLine::SetFinEntRabotyId(TObjectID value)
{
    // Choosing a work on an idle line looks up its price and settles the discount. Clearing the
    // work leaves price and sums as they were.
    if (!SetRefIDValue(SyncRefID(m_rabotyId, m_raboty), m_raboty, value) || !IsIdle() || value.isNull())
        return;
    TDateTime dat;
    TObjectID pdr;
    if (TpdFinEntAccountsDoc *doc = AccountsDoc()) {
        dat = doc->Dat();
        pdr = doc->PdrId();
    }
    const TWorkOrderTerms order = OrderTerms();
    // The order's date and subdivision take the place of the invoice's, so the line gets the price
    // that held for the order even if the invoice is dated later.
    if (order.found) {
        dat = order.dat;
        pdr = order.pdrId;
        TpdFinEntTypeRaboty *type =
            FinEntRaboty()->FinEntTypeRabotyId().isNull() ? nullptr : FinEntRaboty()->FinEntTypeRaboty();
        // The order's discount is taken over for types marked extra and for types with Discount1
        // set and a discount type given. DetermineDiscount below may still replace it.
        if (type && (type->Extra() != 0 || (type->Discount1() != 0 && !type->FinDiscountTypeId().isNull())))
            SetDiscount(order.discount);
    }
    TFWPtr<TPDList> prices(ListBySQLFile<TPDList>(GetSession(), TpdFinEntPriceLine::Class(),
                                                  QStringLiteral("CreateByRabotyDatEnd"),
                                                  {{QStringLiteral("FinEntRabotyId"), IDValue(value)},
                                                   {QStringLiteral("Dat"), QVariant::fromValue(dat)},
                                                   {QStringLiteral("PdrID"), IDValue(pdr)}},
                                                  true));
    // Without a price for that date and subdivision the line keeps its former price and tax rate.
    if (prices->GetCount() == 0)
        return;
    auto *price = static_cast<TpdFinEntPriceLine *>(prices->GetItem(0));
    // The base price has to be in place before the steps below, because the final price is worked
    // out from it. The closing recalculation also covers a new work whose tax rate and discount
    // equal the old ones.
    SetCostPrice(price->CostNde());
    SetPercentNds(price->PercentNds());
    DetermineDiscount();
    RecalcWithDiscount();
}

void TpdFinEntAccountsLine::Delete()
{
    // The row is really deleted only if the line is in no invoice, has no order or was never
    // saved. In the other case it has to survive, since the order still owns it.
    if (GetDocId().isNull() || FinOrderId().isNull() || !HasID()) {
        inherited::Delete();
        return;
    }
    // The line goes back to its order, which may be settled again.
    Links().returned(GetSession(), FinOrderId());
    RunAccountsLineQuery(GetSession(), QStringLiteral("DeleteDocID"), {{QStringLiteral("ID"), IDValue(GetID())}});
    // The invoice has lost a line although none of its own fields changed, so it is marked by
    // hand.
    if (TpdFinEntAccountsDoc *doc = AccountsDoc())
        doc->SetModified(true);
    // The database has been updated directly, so this object must have nothing left for a later
    // SaveAll to write.
    SetModified(false);
}

// --- TpdFinEntAccountsDocOpl ---

void TpdFinEntAccountsDocOpl::SetCurrencyId(TObjectID value)
{
    // A new currency brings its own course, which SetCourse then carries into the amount in base
    // currency. Clearing the currency keeps the last course.
    if (!SetIDValue(m_currencyId, value) || !IsIdle() || value.isNull())
        return;
    TFWPtr<TpdCurrency> currency(TPDObject::CreateById<TpdCurrency>(GetSession(), value));
    TFWPtr<TpdCurrency> base(TPDObject::CreateById<TpdCurrency>(GetSession(), GetBaseCurrencyId()));
    // The course is the one for the invoice's date; a payment without an invoice uses the working
    // date.
    const TDateTime dat = Doc() ? Doc()->Dat() : GetDateWork();
    SetCourse(currency->GetCrossCourse(base.get(), 2, dat));
}

void TpdFinEntAccountsDocOpl::SetPsumOplCurr(double value)
{
    if (SetFloatValue(m_psumOplCurr, value) && IsIdle())
        RecalcNde();
}

void TpdFinEntAccountsDocOpl::SetCourse(double value)
{
    if (SetFloatValue(m_course, value) && IsIdle())
        RecalcNde();
}

void TpdFinEntAccountsDocOpl::RecalcNde()
{
    TFWPtr<TpdCurrency> base(TPDObject::CreateById<TpdCurrency>(GetSession(), GetBaseCurrencyId()));
    // The course multiplies: 100 at a course of 2.5 gives 250, rounded by the rules of the base
    // currency.
    SetPsumOplNde(base->RoundSum(m_psumOplCurr * m_course));
}

// --- lists ---

TpdFinEntAccountsDocList *TpdFinEntAccountsDocList::CreateByTmc(TFWObject *owner, const TPDClass &itemClass,
                                                                const QString &condition)
{
    // The condition is the journal's own, built by the program.
    return ListBySQLFile<TpdFinEntAccountsDocList>(owner, itemClass, QStringLiteral("CreateByTmc"),
                                                   {{QStringLiteral("GetFilterStr"), condition}});
}

TpdFinEntAccountsDocList *TpdFinEntAccountsDocList::CreateOpenedByOrg(TFWObject *owner, const TPDClass &itemClass,
                                                                      TObjectID orgId)
{
    return ListBySQLFile<TpdFinEntAccountsDocList>(owner, itemClass, QStringLiteral("CreateOpenedByOrg"),
                                                   {{QStringLiteral("OrgID"), IDValue(orgId)}}, true);
}

TpdFinEntAccountsLineList *TpdFinEntAccountsLineList::CreateByOrder(TFWObject *owner, TObjectID orderId)
{
    // Selects by the order alone, in ascending order of ID, so lines that belong to the order but
    // to no invoice are found as well.
    return CreateListFromMapper<IDMFinEntAccountsLine, TpdFinEntAccountsLineList>(
        owner, &TpdFinEntAccountsLine::Class(), [&](IDMFinEntAccountsLine *dm) { dm->OpenByOrder(orderId); });
}

// --- mappers ---

void TdmFinEntAccountsDoc::DeclareColumns()
{
    // This mapper serves both the invoice class and its Bn descendant, so both live in one table
    // and a column added here concerns both.
    TdmFlowDocDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinEntAccountsDoc::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("BlankSerie"), 0, 50, none, QStringLiteral("blank_serie"));
    CreateSyncedParam(pd, QStringLiteral("BlankNum"), 0, 50, none, QStringLiteral("blank_num"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("ContractId"), 0, 0, QStringLiteral("FIN_CONTRACT"),
                      QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("Discount"), 0, 0, none, QStringLiteral("Discount"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, none, QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("Psum"), 0, 0, none, QStringLiteral("Psum"));
    CreateSyncedParam(pd, QStringLiteral("PsumNds"), 0, 0, none, QStringLiteral("psum_nds"));
    CreateSyncedParam(pd, QStringLiteral("PsumSNds"), 0, 0, none, QStringLiteral("psum_s_nds"));
    CreateSyncedParam(pd, QStringLiteral("MoneyControlId"), 0, 0, QStringLiteral("MONEY_CONTROL"),
                      QStringLiteral("money_control_id"));
    CreateSyncedParam(pd, QStringLiteral("PsumNal"), 0, 0, none, QStringLiteral("psum_nal"));
    CreateSyncedParam(pd, QStringLiteral("X"), 0, 1, none, QStringLiteral("X"));
    CreateSyncedParam(pd, QStringLiteral("DatReg"), 0, 0, none, QStringLiteral("dat_reg"));
    CreateSyncedParam(pd, QStringLiteral("PayDat"), 0, 0, none, QStringLiteral("pay_dat"));
    CreateSyncedParam(pd, QStringLiteral("PdrId"), 0, 0, QStringLiteral("PDR"), QStringLiteral("pdr_id"));
    CreateSyncedParam(pd, QStringLiteral("WarrantyDoc"), 0, 250, none, QStringLiteral("warranty_doc"));
    CreateSyncedParam(pd, QStringLiteral("WarrantyFio"), 0, 250, none, QStringLiteral("warranty_fio"));
    CreateSyncedParam(pd, QStringLiteral("BaseNsiPurposeID"), 0, 0, QStringLiteral("BASE_NSI"),
                      QStringLiteral("base_nsi_purpose_id"));
}

void TdmFinEntAccountsDoc::OpenPreviousBlank(const TFinEntAccountsDocParam &param)
{
    // Series and number are bound; an empty one asks for any non-empty
    // value, which holds whether the database reads '' as NULL or not.
    TSQLParams params;
    // The invoice being edited is left out, so it cannot turn up as its own predecessor. With ID
    // 17, series AB and an empty number the conditions are: ID not 17, series equal to the bound
    // AB, number not empty.
    QString sql =
        GetSelectAllSQL() + QStringLiteral(" where ") + GetIDFieldName() + QStringLiteral(" <> ") + IDToStr(param.ID);
    if (param.BlankSerie.isEmpty()) {
        sql += QStringLiteral(" and blank_serie is not null and blank_serie <> '' ");
    } else {
        sql += QStringLiteral(" and blank_serie = :BlankSerie");
        params.SetValue(QStringLiteral("BlankSerie"), param.BlankSerie);
    }
    if (param.BlankNum.isEmpty()) {
        sql += QStringLiteral(" and blank_num is not null and blank_num <> '' ");
    } else {
        sql += QStringLiteral(" and blank_num = :BlankNum");
        params.SetValue(QStringLiteral("BlankNum"), param.BlankNum);
    }
    // CreateByParam takes the first row, so this sorting is what makes the result the latest one.
    sql += QStringLiteral(" order by ") + GetIDFieldName() + QStringLiteral(" desc");
    SyncStructure(nullptr, nullptr);
    RunSQLParams(sql, QString(), &params, nullptr);
}

void TdmFinEntAccountsLine::DeclareColumns()
{
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinEntAccountsLine::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("FinEntRabotyId"), 0, 0, QStringLiteral("FIN_ENT_RABOTY"),
                      QStringLiteral("fin_ent_raboty_id"));
    CreateSyncedParam(pd, QStringLiteral("RegNum"), 0, 50, none, QStringLiteral("reg_num"));
    CreateSyncedParam(pd, QStringLiteral("RegDat"), 0, 0, none, QStringLiteral("reg_dat"));
    CreateSyncedParam(pd, QStringLiteral("EmployesId"), 0, 0, QStringLiteral("EMPLOYES"),
                      QStringLiteral("employes_id"));
    CreateSyncedParam(pd, QStringLiteral("Employes2Id"), 0, 0, QStringLiteral("EMPLOYES"),
                      QStringLiteral("employes2_id"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, none, QStringLiteral("Info"));
    // The sum before the order: a line read anew leaves its order alone.
    CreateSyncedParam(pd, QStringLiteral("Psum"), 0, 0, none, QStringLiteral("Psum"));
    CreateSyncedParam(pd, QStringLiteral("Cost"), 0, 0, none, QStringLiteral("Cost"));
    CreateSyncedParam(pd, QStringLiteral("Kol"), 0, 0, none, QStringLiteral("Kol"));
    CreateSyncedParam(pd, QStringLiteral("PercentNds"), 0, 0, none, QStringLiteral("percent_nds"));
    CreateSyncedParam(pd, QStringLiteral("PsumNds"), 0, 0, none, QStringLiteral("psum_nds"));
    CreateSyncedParam(pd, QStringLiteral("PayDat"), 0, 0, none, QStringLiteral("pay_dat"));
    CreateSyncedParam(pd, QStringLiteral("ProizvLineId"), 0, 0, none, QStringLiteral("proizv_line_id"));
    // While a row is read SetPsum still meets an empty order here and returns early, without
    // saving the line or calling linesChanged.
    CreateSyncedParam(pd, QStringLiteral("FinOrderId"), 0, 0, QStringLiteral("FIN_ORDER"),
                      QStringLiteral("fin_order_id"));
    CreateSyncedParam(pd, QStringLiteral("Discount"), 0, 0, none, QStringLiteral("Discount"));
    CreateSyncedParam(pd, QStringLiteral("CostPrice"), 0, 0, none, QStringLiteral("cost_price"));
    CreateSyncedParam(pd, QStringLiteral("CostModified"), 0, 0, none, QStringLiteral("CostModified"));
}

void TdmFinEntAccountsLine::OpenByOrder(TObjectID orderId)
{
    OpenWhere(QStringLiteral("fin_order_id = ") + IDToStr(orderId) + QStringLiteral(" order by ") + GetIDFieldName());
}

void TdmFinEntAccountsDocOpl::DeclareColumns()
{
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinEntAccountsDocOpl::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("PsumOplCurr"), 0, 0, none, QStringLiteral("psum_opl_curr"));
    CreateSyncedParam(pd, QStringLiteral("PsumOplNde"), 0, 0, none, QStringLiteral("psum_opl_nde"));
    CreateSyncedParam(pd, QStringLiteral("Course"), 0, 0, none, QStringLiteral("Course"));
}

// --- settings ---

TpdFlowType *GetFinEntAccountsNal(TDMSession *session)
{
    // The invoice type is kept as a named constant. The result is null if the constant holds an
    // object of another class.
    return dynamic_cast<TpdFlowType *>(
        GetConstObject(session, QStringLiteral("FIN_ENT_ACCOUNTS_NAL"), TpdFlowType::Class()));
}

void SetFinEntAccountsNal(TDMSession *session, TpdFlowType *value)
{
    SetConstObject(session, QStringLiteral("FIN_ENT_ACCOUNTS_NAL"), value);
}

TpdFlowType *GetFinEntAccountsBn(TDMSession *session)
{
    // Works like the getter above, under a constant of its own, so the two invoice types can be
    // set independently.
    return dynamic_cast<TpdFlowType *>(
        GetConstObject(session, QStringLiteral("FIN_ENT_ACCOUNTS_BN"), TpdFlowType::Class()));
}

void SetFinEntAccountsBn(TDMSession *session, TpdFlowType *value)
{
    SetConstObject(session, QStringLiteral("FIN_ENT_ACCOUNTS_BN"), value);
}

QString GetFinEntLicense()
{
    // Plain text, not an object, and so read without a session.
    return GetConstValue(QStringLiteral("FIN_ENT_LICENSE"));
}

void SetFinEntLicense(const QString &value)
{
    SetConstValue(QStringLiteral("FIN_ENT_LICENSE"), value);
}

// --- registration ---

namespace {

// The invoice table has to come first, as the line and payment tables refer to it. The invoice
// column of a line may be null, which lets a line exist with only its order. The two line indexes
// serve the loading of lines by invoice and by order.
const char WorkInvoiceTables[] = R"sql(
CREATE TABLE fin_ent_accounts_doc (
  fin_ent_accounts_doc_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  Dat TIMESTAMP,
  Num NUMERIC(18,6),
  blank_serie VARCHAR(50),
  blank_num VARCHAR(50),
  org_id NUMERIC(18,0),
  contract_id NUMERIC(18,0),
  Discount NUMERIC(18,6),
  Info VARCHAR(250),
  Psum NUMERIC(18,6),
  psum_nds NUMERIC(18,6),
  psum_s_nds NUMERIC(18,6),
  money_control_id NUMERIC(18,0),
  psum_nal NUMERIC(18,6),
  X NUMERIC(1,0),
  dat_reg TIMESTAMP,
  pay_dat TIMESTAMP,
  pdr_id NUMERIC(18,0),
  warranty_doc VARCHAR(250),
  warranty_fio VARCHAR(250),
  base_nsi_purpose_id NUMERIC(18,0),
  PRIMARY KEY (fin_ent_accounts_doc_id));
ALTER TABLE fin_ent_accounts_doc ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_ent_accounts_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_ent_accounts_doc ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_ent_accounts_doc ADD FOREIGN KEY (contract_id) REFERENCES fin_contract;
ALTER TABLE fin_ent_accounts_doc ADD FOREIGN KEY (money_control_id) REFERENCES money_control;
ALTER TABLE fin_ent_accounts_doc ADD FOREIGN KEY (pdr_id) REFERENCES pdr;
CREATE INDEX fin_ent_accounts_doc_dat ON fin_ent_accounts_doc (dat);
CREATE INDEX fin_ent_accounts_doc_org ON fin_ent_accounts_doc (org_id);
CREATE TABLE fin_ent_accounts_line (
  fin_ent_accounts_line_id NUMERIC(18,0) NOT NULL,
  fin_ent_accounts_doc_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(250),
  line_condition_id NUMERIC(18,0),
  fin_ent_raboty_id NUMERIC(18,0),
  reg_num VARCHAR(50),
  reg_dat TIMESTAMP,
  employes_id NUMERIC(18,0),
  employes2_id NUMERIC(18,0),
  Info VARCHAR(250),
  Psum NUMERIC(18,6),
  Cost NUMERIC(18,6),
  Kol NUMERIC(18,6),
  percent_nds NUMERIC(18,6),
  psum_nds NUMERIC(18,6),
  pay_dat TIMESTAMP,
  proizv_line_id NUMERIC(18,0),
  fin_order_id NUMERIC(18,0),
  Discount NUMERIC(18,6),
  cost_price NUMERIC(18,6),
  CostModified NUMERIC(9,0),
  PRIMARY KEY (fin_ent_accounts_line_id));
ALTER TABLE fin_ent_accounts_line ADD FOREIGN KEY (fin_ent_accounts_doc_id) REFERENCES fin_ent_accounts_doc;
ALTER TABLE fin_ent_accounts_line ADD FOREIGN KEY (fin_ent_raboty_id) REFERENCES fin_ent_raboty;
ALTER TABLE fin_ent_accounts_line ADD FOREIGN KEY (employes_id) REFERENCES employes;
ALTER TABLE fin_ent_accounts_line ADD FOREIGN KEY (employes2_id) REFERENCES employes;
ALTER TABLE fin_ent_accounts_line ADD FOREIGN KEY (fin_order_id) REFERENCES fin_order;
CREATE INDEX fin_ent_accounts_line_doc ON fin_ent_accounts_line (fin_ent_accounts_doc_id);
CREATE INDEX fin_ent_accounts_line_order ON fin_ent_accounts_line (fin_order_id);
CREATE TABLE fin_ent_accounts_doc_opl (
  fin_ent_accounts_doc_opl_id NUMERIC(18,0) NOT NULL,
  fin_ent_accounts_doc_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(250),
  line_condition_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  psum_opl_curr NUMERIC(18,6),
  psum_opl_nde NUMERIC(18,6),
  Course NUMERIC(18,6),
  PRIMARY KEY (fin_ent_accounts_doc_opl_id));
ALTER TABLE fin_ent_accounts_doc_opl ADD FOREIGN KEY (fin_ent_accounts_doc_id) REFERENCES fin_ent_accounts_doc;
ALTER TABLE fin_ent_accounts_doc_opl ADD FOREIGN KEY (currency_id) REFERENCES currency;
)sql";

} // namespace

void RegisterWorkInvoiceClasses()
{
    static bool registered = false;
    // Later calls do nothing, so several modules may ask for the registration without classes or
    // script being registered twice.
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinEntAccountsDoc::Class(), TpdFinEntAccountsDoc::GetClassCaption());
    RegisterPDClass(TpdFinEntAccountsDocBn::Class(), TpdFinEntAccountsDocBn::GetClassCaption());
    RegisterPDClass(TpdFinEntAccountsLine::Class(), TpdFinEntAccountsLine::GetClassCaption());
    RegisterPDClass(TpdFinEntAccountsDocOpl::Class(), TpdFinEntAccountsDocOpl::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFinEntAccountsDoc::Class(), TdmFinEntAccountsDoc::Class());
    factory->RegisterClasses(TpdFinEntAccountsDocBn::Class(), TdmFinEntAccountsDoc::Class());
    factory->RegisterClasses(TpdFinEntAccountsLine::Class(), TdmFinEntAccountsLine::Class());
    factory->RegisterClasses(TpdFinEntAccountsDocOpl::Class(), TdmFinEntAccountsDocOpl::Class());
    RegisterSchemaScript(QStringLiteral("invoices.workinvoices.tables"), InvoicesOrder + 20,
                         QString::fromUtf8(WorkInvoiceTables));
}
