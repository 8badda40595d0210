/*
 * Turns price-list documents into the current price table and finds the prices and lists that hold
 * on a date. Closing a document empties the whole table and writes one entry per line; re-opening
 * the latest document empties it again. Entries and lines share one pricing rule: on an idle
 * object a change of cost or rate recomputes the VAT, and cost and VAT are rounded through a
 * currency object cached per owner. The mappers tie properties to columns and run the date
 * queries.
 */
#include "prices/inv_prices.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "rates/ref_currency.h"
#include "shell_session.h"
#include "sql/sql_session.h"

#include <QDate>

namespace {

// A published price holds until the next price list replaces it.
TDateTime PublishedUntil()
{
    return TDateTime::fromDate(QDate(3000, 1, 1));
}

} // namespace

TpdCurrency *NationalCurrency(TPDObject *owner, TpdCurrency *&cached)
{
    if (!cached) {
        cached = TFWObject::Create<TpdCurrency>(owner);
        const TObjectID id = GetCurrencyId();
        // With no currency ID the blank object is still cached and returned, so later calls do not
        // look the ID up again.
        if (!id.isNull())
            cached->Load(id);
    }
    return cached;
}

double PriceNds(double cost, double percent)
{
    // The rate is in whole percent: 200 at 20 gives 40. Nothing is rounded here; the VAT setters
    // do that.
    return cost * percent / 100;
}

// --- the price table ---

double TpdFinEntPrice::Rounded(double value)
{
    // Outside the idle state the value passes unrounded, so a stored figure is not altered.
    if (!IsIdle())
        return value;
    return NationalCurrency(this, m_national)->RoundSum(value);
}

void TpdFinEntPrice::SetFinEntRabotyId(TObjectID value)
{
    // The unit is fetched only after the new work is in place, because SetEdizId reads it from
    // that work. Clearing the work clears the unit too.
    if (SetRefIDValue(SyncRefID(m_rabotyId, m_raboty), m_raboty, value) && IsIdle())
        SetEdizId(value.isNull() ? TObjectID() : FinEntRaboty()->EdizId());
}

void TpdFinEntPrice::SetEdizId(TObjectID value)
{
    // The argument is replaced here, so on an idle entry a caller cannot give a unit that differs
    // from the work's.
    if (IsIdle())
        value = FinEntRabotyId().isNull() ? TObjectID() : FinEntRaboty()->EdizId();
    SetRefIDValue(SyncRefID(m_edizId, m_ediz), m_ediz, value);
}

void TpdFinEntPrice::SetCostNde(double value)
{
    // The VAT is taken from the already rounded m_costNde, not from the raw argument. Cost 250 at
    // 20 percent gives VAT 50, and PsumSNds then reads 300.
    if (SetFloatValue(m_costNde, Rounded(value)) && IsIdle())
        SetPsumNds(PriceNds(m_costNde, m_percentNds));
}

void TpdFinEntPrice::SetPercentNds(double value)
{
    if (SetFloatValue(m_percentNds, value) && IsIdle())
        SetPsumNds(PriceNds(m_costNde, m_percentNds));
}

void TpdFinEntPrice::SetPsumNds(double value)
{
    // Cost and rate are left alone, so a VAT set last stands until one of them changes.
    SetFloatValue(m_psumNds, Rounded(value));
}

TpdFinEntPriceList *TpdFinEntPriceList::CreateValidFor(TFWObject *owner, TObjectID rabotyId, TDateTime dat)
{
    // The mapper runs the query and its rows become the list; the lambda only passes on the work
    // and the date.
    return CreateListFromMapper<IDMFinEntPrice, TpdFinEntPriceList>(
        owner, &TpdFinEntPrice::Class(), [&](IDMFinEntPrice *dm) { dm->SelectValidFor(rabotyId, dat); });
}

TdmFinEntPrice::TdmFinEntPrice(TDMSession *session) : TSQLObject3(session)
{
    // Property names are given as strings, so renaming a property means changing its string here.
    // PsumSNds has no column, being the sum of cost and VAT.
    const QMetaObject *pd = &TpdFinEntPrice::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("FinEntRabotyId"), 0, 0, QStringLiteral("FIN_ENT_RABOTY"),
                      QStringLiteral("fin_ent_raboty_id"));
    CreateSyncedParam(pd, QStringLiteral("EdizId"), 0, 0, QStringLiteral("EDIZ"), QStringLiteral("ediz_id"));
    CreateSyncedParam(pd, QStringLiteral("CostNde"), 6, 18, none, QStringLiteral("cost_nde"));
    CreateSyncedParam(pd, QStringLiteral("PercentNds"), 6, 18, none, QStringLiteral("percent_nds"));
    CreateSyncedParam(pd, QStringLiteral("PsumNds"), 6, 18, none, QStringLiteral("psum_nds"));
    CreateSyncedParam(pd, QStringLiteral("PsumCurrSprecl"), 6, 18, none, QStringLiteral("psum_curr_sprecl"));
    CreateSyncedParam(pd, QStringLiteral("CostCurr"), 6, 18, none, QStringLiteral("cost_curr"));
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, none, QStringLiteral("dat_end"));
}

void TdmFinEntPrice::SelectValidFor(TObjectID rabotyId, TDateTime dat)
{
    // The end date is inclusive: an entry ending on the given date still matches. No order is set
    // on the rows.
    OpenWhere(QStringLiteral("fin_ent_raboty_id=") + IDToStr(rabotyId) + QStringLiteral(" and dat_end >= '") +
              Session()->DateToStrSession(dat) + QStringLiteral("'"));
}

// --- price-list documents ---

const TPDClass *TpdFinEntPriceDoc::LineClass()
{
    return &TpdFinEntPriceLine::Class();
}

void TpdFinEntPriceDoc::ClearPrices()
{
    // Loads every entry, whichever document published it, and deletes them all; the pointer frees
    // the list afterwards.
    TFWPtr<TpdFinEntPriceList> prices(TPDList::CreateAll<TpdFinEntPriceList>(GetSession(), &TpdFinEntPrice::Class()));
    prices->DeleteAllAndSave();
}

bool TpdFinEntPriceDoc::IsLatest()
{
    return MapperInterface<IDMFinEntPriceDoc>(this)->IsLatest(GetID());
}

bool TpdFinEntPriceDoc::Close()
{
    // The old entries go first, since the new ones are written to the same table and would be
    // deleted with them.
    ClearPrices();
    TpdFlowLineDatNumList *lines = GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdFinEntPriceLine *>(lines->Item(i));
        TFWPtr<TpdFinEntPrice> price(TFWObject::Create<TpdFinEntPrice>(GetSession()));
        // The work comes first and brings its unit on an idle entry; the line itself has no unit
        // to copy. Cost and rate must precede the VAT because each recomputes it: a line with cost
        // 100, rate 20 and VAT 19 passes through 20 before SetPsumNds puts back 19.
        price->SetFinEntRabotyId(line->FinEntRabotyId());
        price->SetCostNde(line->CostNde());
        price->SetPercentNds(line->PercentNds());
        // The line's VAT as it stands, not computed again.
        price->SetPsumNds(line->PsumNds());
        price->SetPsumCurrSprecl(line->PsumCurrSprecl());
        price->SetCostCurr(line->CostCurr());
        price->SetDatEnd(PublishedUntil());
        price->Save();
    }
    return inherited::Close();
}

void TpdFinEntPriceDoc::Open()
{
    // Checked before anything is deleted, so a refused re-opening leaves the published prices in
    // place. After a successful one the table stays empty until a price list is closed.
    if (!IsLatest())
        throw Exception(QStringLiteral("Открытие невозможно, существует более поздний прайс"));
    ClearPrices();
    inherited::Open();
}

void TpdFinEntPriceDoc::CopyFrom(TPDObject *source)
{
    inherited::CopyFrom(source);
    // Follows the inherited copy so that the new number is the one that stands.
    SetNum(GetNextNumber());
    // A source of another class, or none, gives no lines, and the lines already here are kept.
    auto *from = dynamic_cast<TpdFinEntPriceDoc *>(source);
    if (!from)
        return;
    TpdFlowLineDatNumList *lines = GetLines();
    lines->Clear();
    TpdFlowLineDatNumList *sourceLines = from->GetLines();
    for (int i = 0; i < sourceLines->GetCount(); ++i) {
        auto *sourceLine = static_cast<TpdFinEntPriceLine *>(sourceLines->Item(i));
        if (sourceLine->FinEntRabotyId().isNull())
            continue;
        auto *line = static_cast<TpdFinEntPriceLine *>(lines->Append());
        line->Assign(sourceLine);
        // Set after Assign, so the line ends up under this document whatever Assign brought over.
        line->SetDocId(GetID());
        // A stored copy keeps its lines at once; a new one saves them with itself.
        if (HasID())
            line->Save();
    }
}

TpdFinEntPriceDocList *TpdFinEntPriceDocList::CreateEffectiveOn(TFWObject *owner, TDateTime dat)
{
    return CreateListFromMapper<IDMFinEntPriceDoc, TpdFinEntPriceDocList>(
        owner, &TpdFinEntPriceDoc::Class(), [&](IDMFinEntPriceDoc *dm) { dm->SelectEffectiveOn(dat); });
}

void TdmFinEntPriceDoc::DeclareColumns()
{
    TdmFlowDocDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinEntPriceDoc::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("DatBeg"), 0, 0, QString(), QStringLiteral("dat_beg"));
    CreateSyncedParam(pd, QStringLiteral("PdrId"), 0, 0, QStringLiteral("PDR"), QStringLiteral("pdr_id"));
}

bool TdmFinEntPriceDoc::IsLatest(TObjectID id)
{
    // Only start dates count, not whether the later list is closed. With lists from 1 January and
    // 1 March, the January one finds the March row and is not the latest; two lists with the same
    // start date both pass.
    OpenWhere(QStringLiteral("dat_beg > (select dat_beg from ") + GetTableName() + QStringLiteral(" where ") +
              GetIDFieldName() + QStringLiteral("=") + IDToStr(id) + QStringLiteral(")"));
    return !NotEof();
}

void TdmFinEntPriceDoc::SelectEffectiveOn(TDateTime dat)
{
    // Superseded lists are included, so the first row is the one in force: for 15 April, lists
    // from January, March and June give March, then January.
    OpenWhere(QStringLiteral("dat_beg <= '") + Session()->DateToStrSession(dat) +
              QStringLiteral("' order by dat_beg desc"));
}

// --- price-list lines ---

double TpdFinEntPriceLine::Rounded(double value)
{
    if (!IsIdle())
        return value;
    return NationalCurrency(this, m_national)->RoundSum(value);
}

void TpdFinEntPriceLine::SetCostNde(double value)
{
    // A VAT entered by hand lasts only until the cost or rate changes: cost 500 at 10 percent
    // gives 50, and raising the cost to 600 makes it 60.
    if (SetFloatValue(m_costNde, Rounded(value)) && IsIdle())
        SetPsumNds(PriceNds(m_costNde, m_percentNds));
}

void TpdFinEntPriceLine::SetPercentNds(double value)
{
    if (SetFloatValue(m_percentNds, value) && IsIdle())
        SetPsumNds(PriceNds(m_costNde, m_percentNds));
}

void TpdFinEntPriceLine::SetPsumNds(double value)
{
    SetFloatValue(m_psumNds, Rounded(value));
}

void TdmFinEntPriceLine::DeclareColumns()
{
    // The inherited columns come first, then the line's own. Unit and end date have no column
    // here; Close fills them in for the price table.
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinEntPriceLine::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("FinEntRabotyId"), 0, 0, QStringLiteral("FIN_ENT_RABOTY"),
                      QStringLiteral("fin_ent_raboty_id"));
    CreateSyncedParam(pd, QStringLiteral("CostNde"), 6, 18, none, QStringLiteral("cost_nde"));
    CreateSyncedParam(pd, QStringLiteral("PercentNds"), 6, 18, none, QStringLiteral("percent_nds"));
    CreateSyncedParam(pd, QStringLiteral("PsumNds"), 6, 18, none, QStringLiteral("psum_nds"));
    CreateSyncedParam(pd, QStringLiteral("PsumCurrSprecl"), 6, 18, none, QStringLiteral("psum_curr_sprecl"));
    CreateSyncedParam(pd, QStringLiteral("CostCurr"), 6, 18, none, QStringLiteral("cost_curr"));
}

void RegisterPriceClasses()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so a later call returns at once.
    registered = true;
    RegisterPDClass(TpdFinEntPrice::Class(), TpdFinEntPrice::GetClassCaption());
    RegisterPDClass(TpdFinEntPriceDoc::Class(), TpdFinEntPriceDoc::GetClassCaption());
    RegisterPDClass(TpdFinEntPriceLine::Class(), TpdFinEntPriceLine::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFinEntPrice::Class(), TdmFinEntPrice::Class());
    factory->RegisterClasses(TpdFinEntPriceDoc::Class(), TdmFinEntPriceDoc::Class());
    factory->RegisterClasses(TpdFinEntPriceLine::Class(), TdmFinEntPriceLine::Class());
}
