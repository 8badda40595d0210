/*
 * Builds a report of money held, by organisation, cashier, currency and payment type, from the
 * money documents selected for a date. The documents are sorted so that those of one holder stand
 * together, and one pass adds each run into a row. A second pass over the rows, sorted by
 * currency, builds the totals, which then join the same list. Both passes compare neighbours only,
 * so the sort before each is essential.
 */
#include "reports/fin_money_rest.h"

#include "document/flow_pd_doc.h"
#include "fw_ptr.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "staff/ref_employes.h"

#include <QHash>

namespace MoneyRest {
namespace {

// The offsets carry no money on hand.
constexpr int OffsetPayment = 2;

QString TypeOplName(int index)
{
    const QStringList &names = TpdMoneyControl::TypeOplNames();
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

QString HolderText(TpdFinMoneyDoc2 *doc)
{
    TpdOrg *org = doc->OrgSobstvID().isNull() ? nullptr : doc->OrgSobstv();
    TpdEmployes *cashier = doc->MolTgtId().isNull() ? nullptr : doc->MolTgt();
    return (org ? org->Name() : QString()) + QLatin1Char(' ') + (cashier ? cashier->Name() : QString());
}

// Compares the same four fields the documents are sorted by; a field added here must join that
// sort too, or one holder would split into several rows.
bool SameRun(TpdFinMoneyDoc2 *a, TpdFinMoneyDoc2 *b)
{
    return a->OrgSobstvID() == b->OrgSobstvID() && a->MolTgtId() == b->MolTgtId() &&
           a->CurrencyId() == b->CurrencyId() && a->TypeOpl() == b->TypeOpl();
}

} // namespace
} // namespace MoneyRest

// --- TpdFinRepMoneyRest ---

TObjectID TpdFinRepMoneyRest::CurrencyID() const
{
    return ObjectIDDef(m_currency, m_currencyId);
}

void TpdFinRepMoneyRest::SetCurrencyID(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value);
}

TpdCurrency *TpdFinRepMoneyRest::Currency()
{
    return GetRefObject(m_currency, m_currencyId);
}

void TpdFinRepMoneyRest::SetPSum(double value)
{
    // Rounding needs the currency, so it has to be set before the amount; without one the value is
    // stored as given.
    if (IsIdle() && value != m_psum && !CurrencyID().isNull())
        value = Currency()->RoundSum(value);
    SetFloatValue(m_psum, value);
}

// --- TpdFinRepMoneyRestList ---

TpdFinRepMoneyRestList *TpdFinRepMoneyRestList::CreateByDate(TDMSession *session, TDateTime date)
{
    using namespace MoneyRest;
    return CreateFilledList<TpdFinRepMoneyRestList>(session, [&](TpdFinRepMoneyRestList *list) {
        // The row class goes with the list, for the datasets that show it.
        list->LoadItems(&TpdFinRepMoneyRest::Class(), nullptr);
        TFWPtr<TpdFinMoneyDoc2List> docs(TpdFinMoneyDoc2List::CreateByDatWireTo(session, date));
        docs->Sort(QStringLiteral("OrgSobstvID;MolTgtId;CurrencyId;TypeOpl"));
        // Rows and totals share this counter: after five rows the first total gets 6, so
        // identifiers stay unique once the lists are merged.
        int lastId = 0;
        const auto newRow = [&](TPDList *owner, TObjectID currencyId) {
            auto *row = static_cast<TpdFinRepMoneyRest *>(TpdFinRepMoneyRest::Class().Create(owner));
            row->SetID(TObjectID::fromInt(++lastId));
            row->SetCurrencyID(currencyId);
            return row;
        };

        TpdFinMoneyDoc2 *runStart = nullptr;
        TpdFinRepMoneyRest *row = nullptr;
        for (int i = 0; i < docs->GetCount(); ++i) {
            TpdFinMoneyDoc2 *doc = docs->Item(i);
            // Skipping comes before the run check, so a holder with nothing but offsets or
            // documents in work gets no row.
            if (doc->TypeOpl() == OffsetPayment || doc->ProcessStatusID() == FlowStatus::InWork)
                continue;
            if (!runStart || !SameRun(runStart, doc)) {
                runStart = doc;
                row = newRow(list, doc->CurrencyId());
                row->SetOrg(HolderText(doc));
                row->SetTypeOpl(TypeOplName(doc->TypeOpl()));
            }
            row->SetPSum(row->PSum() + doc->PsumDoc());
        }

        // One total per currency, numbered after the rows.
        list->Sort(QStringLiteral("CurrencyID"));
        // Totals grow in a list of their own, since the loop re-reads the row count and would
        // otherwise reach them and add them in again.
        TFWPtr<TpdFinRepMoneyRestList> totals(TFWObject::Create<TpdFinRepMoneyRestList>(session));
        TpdFinRepMoneyRest *total = nullptr;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdFinRepMoneyRest *item = list->Item(i);
            if (!total || total->CurrencyID() != item->CurrencyID()) {
                total = newRow(totals.get(), item->CurrencyID());
                total->SetOrg(QStringLiteral(" ИТОГО"));
            }
            total->SetPSum(total->PSum() + item->PSum());
        }
        // Moving an item to the other list shortens this one, so the first item is taken until
        // none remain.
        while (totals->GetCount() > 0)
            totals->Item(0)->SetParent(list);
        list->Sort(QStringLiteral("Org;CurrencyID"));
    });
}
