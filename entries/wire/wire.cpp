/*
 * Implements the accounting entry, the queries that list entries, the carry-over of balances into
 * a new period and the mapping to database columns. While a statement entry is being edited its
 * setters cascade: an account fills its side's analytics, a currency fetches the rate, and the
 * rate or the currency sum recomputes the national sum. Outside such editing those setters only
 * store the value. The carry-over reads balances through a named query, nets opposite entries and
 * saves the rest as opening entries.
 */
#include "wire/wire.h"

#include "fw_ptr.h"
#include "model/flow_process.h"
#include "rates/ref_currency.h"
#include "entries_classes.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "wire/wire_period.h"
#include "wire/wire_spravka.h"

#include <array>
#include <map>

namespace {

double Number(TObjectID id)
{
    return id.toDouble();
}

} // namespace

// --- the entry ---

const TPDClass *TpdWire::DocClass()
{
    return &TpdWireSpravkaDoc::Class();
}

TpdCurrency *TpdWire::Currency()
{
    return static_cast<TpdCurrency *>(GetRefObject(TpdCurrency::Class(), m_currency, m_currencyId));
}

TpdCurrency *TpdWire::GetNationalCurrency()
{
    // The national currency is loaded on first use and then kept by this entry, so repeated
    // recalculations do not load it again.
    if (!m_national) {
        m_national = static_cast<TpdCurrency *>(TpdCurrency::Class().Create(this));
        m_national->Load(GetCurrencyId());
    }
    return m_national;
}

TpdWirePeriod *TpdWire::WirePeriod()
{
    return GetRefObject(m_period, m_periodId);
}

TpdProcessIn *TpdWire::FlowProcessIn()
{
    return GetRefObject(m_process, m_processId);
}

// An unchanged account leaves the analytics alone. A changed one first resets the slots of its
// side to the account's own analytics, or to null without an account. CopyPrevAnalytics has to
// come after that, because it replaces those very values.
void TpdWire::SetAccount(TSide side, TObjectID value)
{
    if (!SetRefIDValue(m_accountId[side], m_account[side], value) || !IsEditedStatementEntry())
        return;
    TpdWireBalanceArticle *account = value.isNull() ? nullptr : Account(side);
    for (int slot = 1; slot <= Slots; ++slot)
        SetAnalytic(side, slot, account ? account->AnID(slot) : TObjectID());
    CopyPrevAnalytics(side);
}

void TpdWire::SetCurrencyId(TObjectID value)
{
    if (!SetRefIDValue(m_currencyId, m_currency, value) || !IsEditedStatementEntry())
        return;
    // The rate depends on the entry's date, so without a date or a currency the old rate stays.
    // SetKurs then recomputes the national sum if the rate has changed.
    if (m_dat.value() > 0 && !value.isNull())
        SetKurs(Currency()->GetCourseFromDb(2, m_dat));
}

void TpdWire::SetKurs(double value)
{
    if (SetFloatValue(m_kurs, value) && IsEditedStatementEntry())
        RecalcPSumNde();
}

void TpdWire::SetPsummCurr(double value)
{
    if (SetFloatValue(m_psumCurr, value) && IsEditedStatementEntry())
        RecalcPSumNde();
}

void TpdWire::SetSpravkaDocId(TObjectID value)
{
    // The comparison is made before SetDocId overwrites the old value.
    const bool changed = value != GetDocId();
    SetDocId(value);
    if (changed && IsIdle())
        SetDocInId(value);
}

void TpdWire::RecalcPSumNde()
{
    // The product is rounded by the national currency's own rule: 100 at a rate of 2.5 gives 250.
    SetPSumNde(GetNationalCurrency()->RoundSum(m_psumCurr * m_kurs));
}

// The caller owns the returned list; both callers here wrap it in MakeOwned.
TpdWireList *TpdWire::PreviousEntries()
{
    return TpdWireList::CreateBySQLFile(this, QStringLiteral("PrevWireFromSpravka"),
                                        {{QStringLiteral("SpravkaId"), Number(GetDocId())}});
}

// Carries concrete analytics over from the first entry of the same document. If its slot holds
// record 70 whose parent is 7, then each slot of this entry that still holds 7 gets 70, on the
// debit and the credit side alike. Slots with another value are left as they are.
void TpdWire::CopyPrevAnalytics(TSide side)
{
    auto entries = MakeOwned(PreviousEntries());
    if (entries->GetCount() == 0)
        return;
    TpdWire *previous = entries->GetItem(0);
    for (int slot = 1; slot <= Slots; ++slot) {
        if (previous->Analytic(side, slot).isNull())
            continue;
        TpdWireNsi *record = previous->AnalyticRecord(side, slot);
        const TObjectID placeholder = record->ParentId();
        // A record without a parent is skipped, since a null placeholder would match the empty
        // slots and fill them.
        if (placeholder.isNull())
            continue;
        for (TSide own : {Debit, Credit}) {
            for (int i = 1; i <= Slots; ++i) {
                if (Analytic(own, i) == placeholder)
                    SetAnalytic(own, i, record->GetID());
            }
        }
    }
}

// The first earlier entry of the document decides the currency; without one it is the national
// currency.
TObjectID TpdWire::GetDefaultCurrencyId()
{
    auto entries = MakeOwned(PreviousEntries());
    return entries->GetCount() > 0 ? entries->GetItem(0)->CurrencyId() : GetCurrencyId();
}

// --- lists ---

TpdWireList *TpdWireList::CreateBySQLFile(TFWObject *owner, const QString &queryName, const QVariantMap &vars)
{
    return ListBySQLFile<TpdWireList>(owner, TpdWire::Class(), queryName, vars, true);
}

QVariantMap TpdWireList::OstListParams(TDMSession *session, const QString &analytics, const QString &owner_,
                                       bool breakDown, TObjectID currencyId, TObjectID accountId, TDateTime dat)
{
    TDateTime periodStart;
    auto periods = MakeOwned(TpdWirePeriodList::CreateByDat(session, dat));
    // With no period for the date, the start keeps its default value and is still passed to the
    // query.
    if (periods->GetCount() > 0)
        periodStart = periods->GetItem(0)->DatBeg();
    // The query gets the day before the given date, so the date's own entries stay out of the
    // balance. The Analytics parameter is inverted: 0 asks for the breakdown and 1 goes without
    // it.
    QVariantMap vars{
        {QStringLiteral("Dat"), WireDayBefore(dat).value()}, {QStringLiteral("aCurrency"), Number(currencyId)},
        {QStringLiteral("Period"), periodStart.value()},     {QStringLiteral("Account"), Number(accountId)},
        {QStringLiteral("Analytics"), breakDown ? 0 : 1},    {QStringLiteral("aOwner"), owner_}};
    const QStringList flags = analytics.split(QLatin1Char(';'));
    // The flags are matched by place: "1;0;1" sets ad1 and ad3 to 1 and ad2 to 0. Slots past the
    // end of the text get "0", and surplus flags are ignored.
    for (int i = 0; i < TpdWire::Slots; ++i)
        vars.insert(QStringLiteral("ad%1").arg(i + 1), i < flags.size() ? flags.at(i) : QStringLiteral("0"));
    return vars;
}

TpdWireList *TpdWireList::CreateOstList(TFWObject *owner, const QString &analytics, const QString &owner_,
                                        bool breakDown, TObjectID currencyId, TObjectID accountId, TDateTime dat)
{
    TDMSession *session = FindSession(owner);
    return CreateBySQLFile(owner, QStringLiteral("CreateOstList"),
                           OstListParams(session, analytics, owner_, breakDown, currencyId, accountId, dat));
}

TpdWireList *TpdWireList::CreateByDocId(TFWObject *owner, TObjectID docId, TObjectID processId)
{
    return CreateBySQLFile(
        owner, QStringLiteral("CreateByDocId"),
        {{QStringLiteral("DocInId"), Number(docId)}, {QStringLiteral("FlowProcID"), Number(processId)}});
}

// --- the carry-over ---

namespace {

// Currency, the two accounts and the ten analytics, debit side first.
using TWireKey = std::array<qint64, 3 + 2 * TpdWire::Slots>;

// With five slots, the first side's analytics take elements 3 to 7 and the second side's 8 to 12.
// The mirrored key swaps the sides, so it equals the plain key of an entry with debit and credit
// exchanged.
TWireKey KeyOf(const TpdWire *wire, bool mirrored)
{
    const TpdWire::TSide first = mirrored ? TpdWire::Credit : TpdWire::Debit;
    const TpdWire::TSide second = mirrored ? TpdWire::Debit : TpdWire::Credit;
    TWireKey key{};
    key[0] = wire->CurrencyId().raw();
    key[1] = wire->AccountId(first).raw();
    key[2] = wire->AccountId(second).raw();
    for (int slot = 1; slot <= TpdWire::Slots; ++slot) {
        key[2 + slot] = wire->Analytic(first, slot).raw();
        key[2 + TpdWire::Slots + slot] = wire->Analytic(second, slot).raw();
    }
    return key;
}

} // namespace

// Debit A, credit B for 100 followed by debit B, credit A for 30 leaves the first entry with 70;
// with 130 it would leave -30. The sums are changed in place and the result points into the given
// list, which must therefore outlive it.
QList<TpdWire *> NetMirrorEntries(TpdWireList *balances)
{
    // Each kept entry is found by its own key; a later entry whose mirror
    // key finds one is netted into it, which is what walking the rest of the
    // list for every entry gives.
    std::map<TWireKey, TpdWire *> kept;
    QList<TpdWire *> result;
    for (int i = 0; i < balances->GetCount(); ++i) {
        TpdWire *wire = balances->GetItem(i);
        const auto found = kept.find(KeyOf(wire, true));
        if (found != kept.end()) {
            TpdWire *into = found->second;
            into->SetPsummCurr(into->PsummCurr() - wire->PsummCurr());
            into->SetPSumNde(into->PSumNde() - wire->PSumNde());
            continue;
        }
        // If a key occurs twice, emplace keeps the first entry as the netting target, while both
        // go into the result.
        kept.emplace(KeyOf(wire, false), wire);
        result << wire;
    }
    return result;
}

// Writes the opening entries of a period from the balances of the one before it. A null period
// deletes nothing and leaves the query range and the entry date at their defaults.
void TpdWire::CarryOverBalances(TDMSession *session, TObjectID periodId)
{
    TDateTime rangeBeg;
    TDateTime rangeEnd;
    TDateTime periodBeg;
    if (!periodId.isNull()) {
        auto period = MakeOwned(TPDObject::CreateById<TpdWirePeriod>(session, periodId));
        periodBeg = period->DatBeg();
        // The previous period is the one holding the day before this period begins. If there is
        // none, only the end of the range is set.
        auto previous = MakeOwned(TpdWirePeriodList::CreateByDat(session, WireDayBefore(periodBeg)));
        if (previous->GetCount() > 0) {
            rangeBeg = previous->GetItem(0)->DatBeg();
            rangeEnd = previous->GetItem(0)->DatEnd();
        } else {
            rangeEnd = WireDayBefore(periodBeg);
        }
        // A repeated run replaces the opening entries of an earlier one.
        auto earlier = MakeOwned(TPDList::CreateByFilterValues<TpdWireList>(
            session, {Number(periodId)}, QStringLiteral("WirePeriodID"), &TpdWire::Class()));
        for (int i = 0; i < earlier->GetCount(); ++i)
            earlier->GetItem(i)->Delete();
    }
    // The balances are read after the earlier opening entries are deleted and stay owned here,
    // because the netted list below only points into them.
    auto balances = MakeOwned(TpdWireList::CreateBySQLFile(
        session, QStringLiteral("CreateOstForPeriod"),
        {{QStringLiteral("DatBeg"), rangeBeg.value()}, {QStringLiteral("DatEnd"), rangeEnd.value()}}));
    for (TpdWire *balance : NetMirrorEntries(balances.get())) {
        auto wire = MakeOwned(TFWObject::Create<TpdWire>(session));
        wire->SetCurrencyId(balance->CurrencyId());
        wire->SetdtID(balance->dtID());
        wire->SetktID(balance->ktID());
        // The analytics are set after the accounts, since setting an account can reset the
        // analytics of its side.
        for (TSide side : {Debit, Credit}) {
            for (int slot = 1; slot <= Slots; ++slot)
                wire->SetAnalytic(side, slot, balance->Analytic(side, slot));
        }
        // The national sum comes second because setting the currency sum can recompute it, and the
        // balance's own figure has to stand.
        wire->SetPsummCurr(balance->PsummCurr());
        wire->SetPSumNde(balance->PSumNde());
        wire->SetWirePeriodID(periodId);
        wire->SetDat(periodBeg);
        wire->SetOverview(QStringLiteral("Остатки на дату"));
        // An entry netted to zero in both sums is dropped; one with either sum left is saved.
        if (wire->PsummCurr() != 0 || wire->PSumNde() != 0)
            wire->Save();
    }
}

// --- the mapper ---

void TdmWire::DeclareColumns()
{
    TdmFlowLineCur3::DeclareColumns();
    const QMetaObject *pd = &TpdWire::staticMetaObject;
    // The scale comes before the size: 6, 18 means six decimals in a size of 18.
    const auto column = [&](const QString &property, const QString &name, int scale = 0, int size = 0,
                            const QString &ref = QString()) {
        CreateSyncedParam(pd, property, scale, size, ref, name);
    };
    column(QStringLiteral("Dat"), QStringLiteral("Dat"));
    column(QStringLiteral("dtID"), QStringLiteral("DEBET_ID"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"));
    column(QStringLiteral("ktID"), QStringLiteral("CREDIT_ID"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"));
    column(QStringLiteral("CurrencyId"), QStringLiteral("currency_id"), 0, 0, QStringLiteral("CURRENCY"));
    column(QStringLiteral("Kurs"), QStringLiteral("Kurs"), 6, 18);
    column(QStringLiteral("PsummCurr"), QStringLiteral("psum_cur"), 6, 18);
    column(QStringLiteral("PSumNde"), QStringLiteral("psum_nde"), 6, 18);
    column(QStringLiteral("Overview"), QStringLiteral("Overview"), 0, 250);
    // Each slot has one column per side, adN for debit and akN for credit, so raising the slot
    // count also needs matching properties and table columns.
    for (int slot = 1; slot <= TpdWire::Slots; ++slot) {
        column(QStringLiteral("ad%1").arg(slot), QStringLiteral("ad%1").arg(slot), 0, 0, QStringLiteral("WIRE_NSI"));
        column(QStringLiteral("ak%1").arg(slot), QStringLiteral("ak%1").arg(slot), 0, 0, QStringLiteral("WIRE_NSI"));
    }
    column(QStringLiteral("DocInId"), QStringLiteral("doc_in_id"));
    column(QStringLiteral("DocLineInId"), QStringLiteral("doc_line_in_id"));
    column(QStringLiteral("WirePeriodID"), QStringLiteral("wire_period_id"), 0, 0, QStringLiteral("WIRE_PERIOD"));
    column(QStringLiteral("FlowProcessInID"), QStringLiteral("flow_process_in_id"), 0, 0,
           QStringLiteral("FLOW_PROCESS_IN"));
}

// --- registration ---

void RegisterWires()
{
    RegisterEntryClass(TpdWire::Class(), TdmWire::Class(), TpdWire::GetClassCaption());
}

void UnregisterWires()
{
    UnregisterPDClass(TpdWire::Class());
}
