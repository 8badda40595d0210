// Stock lots: their derived values, the stock check on saving, the lists of
// a holder's stock and the rests.

#include "doc/tmc_doc.h"
#include "doc/tmc_doc_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "rates/ref_currency.h"
#include "script/script_functions.h"
#include "sql/sql_session.h"

#include <QLocale>

#include <cmath>

namespace {

QVariant DateValue(TDateTime date)
{
    // The query parameters are passed as QVariant, so the date travels as a QDateTime and needs no
    // text format.
    return QVariant::fromValue(date.toQDateTime());
}

// A "%f" number as the program writes it whatever the machine's locale: two
// decimals after a comma.
QString FixedNumber(double value)
{
    // QString::number ignores the locale and writes a point without group separators, so one
    // replacement is enough: 1234.5 becomes "1234,50".
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString Quoted(TDateTime date)
{
    // Used for conditions that are built as plain SQL text and take no parameters; the date is
    // written in the session's own format.
    return QStringLiteral("'") + ScriptDateToStrSession(date) + QStringLiteral("'");
}

} // namespace

const QStringList &TpdTmcOborot::PrOborotNames()
{
    // The position in this list is the m_prOborot code, and ComputeRests indexes it with okRest,
    // so the order must not change.
    static const QStringList names{QStringLiteral("Остаток"), QStringLiteral("Оборот внешн."),
                                   QStringLiteral("Оборот внутр.")};
    return names;
}

QString TpdTmcOborot::PrOborotName() const
{
    // The range is tested because QStringList::at requires a valid index; an unknown code gives an
    // empty name.
    return m_prOborot >= 0 && m_prOborot < PrOborotNames().size() ? PrOborotNames().at(m_prOborot) : QString();
}

void TpdTmcOborot::SetIsPaid(int value)
{
    // The paid state is kept as a payment date: 1 stamps the present moment, and another value
    // clears the date.
    SetPayDat(value == 1 ? TDateTime::Now() : TDateTime());
}

void TpdTmcOborot::SetSelKol(double value)
{
    // The selection cannot exceed the lot: with 5 in the lot, 8 becomes 5 and 3 stays 3.
    m_selKol = value > m_kol ? m_kol : value;
}

double TpdTmcOborot::RoundedPrice(double sum)
{
    // The price is the sum divided by the quantity, so an empty lot returns 0 before the division.
    if (m_kol == 0)
        return 0;
    int places = 0;
    if (!m_currencyId.isNull())
        places = MakeOwned(TPDObject::CreateById<TpdCurrency>(GetSession(), m_currencyId))->RoundTo();
    // Zero places, whether from a missing currency or from the currency's own RoundTo, means two
    // decimals.
    if (places == 0)
        places = 2;
    const double scale = std::pow(10.0, places);
    // Half up, away from the representation error of the quotient.
    return std::floor(sum / m_kol * scale + 0.5 + 1e-9) / scale;
}

TpdMol *TpdTmcOborot::Mol()
{
    return GetRefObject(m_mol, m_molId);
}

TpdPdr *TpdTmcOborot::Pdr()
{
    return GetRefObject(m_pdr, m_pdrId);
}

QString TpdTmcOborot::PdrName()
{
    return m_pdrId.isNull() ? QString() : Pdr()->Name();
}

QString TpdTmcOborot::MolName()
{
    return m_molId.isNull() ? QString() : Mol()->Name();
}

QString TpdTmcOborot::CurrencyKod()
{
    if (m_currencyId.isNull())
        return QString();
    // The currency is loaded at each call and held just for this statement, unlike the document in
    // TmcDoc, which stays in m_tmcDoc.
    return MakeOwned(TPDObject::CreateById<TpdCurrency>(GetSession(), m_currencyId))->Kod();
}

QString TpdTmcOborot::BalanceArticleKod()
{
    if (m_balanceArticleId.isNull())
        return QString();
    return MakeOwned(TPDObject::CreateById<TpdBalanceArticle>(GetSession(), m_balanceArticleId))->Kod();
}

QString TpdTmcOborot::TmcName()
{
    return TmcId().isNull() ? QString() : Tmc()->Name();
}

QString TpdTmcOborot::TmcNum()
{
    return TmcId().isNull() ? QString() : Tmc()->Num();
}

QString TpdTmcOborot::EdIzName()
{
    return TmcId().isNull() ? QString() : Tmc()->EdizName();
}

TpdTmcDoc *TpdTmcOborot::TmcDoc()
{
    // Loaded on first request with the lot as its owner, so callers must not free it. A lot
    // without a document id keeps returning null, which OrgName and DocTypeName turn into empty
    // text.
    if (!m_tmcDoc && !m_idDoc.isNull())
        m_tmcDoc = TPDObject::CreateById<TpdTmcDoc>(this, m_idDoc);
    return m_tmcDoc;
}

QString TpdTmcOborot::OrgName()
{
    TpdTmcDoc *doc = TmcDoc();
    return doc && !doc->OrgId().isNull() ? doc->Org()->Name() : QString();
}

QString TpdTmcOborot::DocTypeName()
{
    TpdTmcDoc *doc = TmcDoc();
    return doc && !doc->FlowProcessInID().isNull() ? doc->FlowProcessIn()->FlowTypeName() : QString();
}

TpdTmcDocDetailList *TpdTmcOborot::GetLines()
{
    // The lines that name this lot are read once and kept with the lot as owner; later calls
    // return the same list.
    if (!m_lines)
        m_lines = TPDList::CreateByFilter<TpdTmcDocDetailList>(
            this, QStringLiteral("tmc_oborot_id = ") + IDToStr(GetID()), &TpdTmcDocDetail::Class());
    return m_lines;
}

void TpdTmcOborot::RecalcFromLines()
{
    // The database adds up the lot's lines, and the totals replace the lot's own instead of being
    // added to them, so a second call with the same lines gives the same lot.
    const auto sums = RunTmcQuery(GetSession(), TpdTmcDocDetail::Class(), QStringLiteral("GetKolPSumForOborotId"),
                                  {{QStringLiteral("OborotId"), IDValue(GetID())}});
    // Without a result row the lot is left as it is and not saved.
    if (!HasRows(sums.get()))
        return;
    sums->First();
    SetKol(sums->FieldByName(QStringLiteral("Kol"))->AsFloat());
    SetPsum(sums->FieldByName(QStringLiteral("Psum"))->AsFloat());
    SetPsumNde(sums->FieldByName(QStringLiteral("PsumNde"))->AsFloat());
    // This is the lot's own Save, so a total quantity below zero goes through the stock check and
    // may throw.
    Save();
}

int TpdTmcOborot::CheckStock()
{
    // Meant for a lot with negative quantity: -3 means that 3 must be found elsewhere. The result
    // is -1 when the stock falls short on the lot's day, -2 when it sufficed then but falls short
    // today, and 0 when it is enough on both.
    const double need = -m_kol;
    // The holder's other lots of the item with stock up to the day, summed.
    const auto available = [&](TDateTime bound) {
        const auto rows = RunTmcQuery(GetSession(), TpdTmcOborot::Class(), QStringLiteral("CheckAvailability"),
                                      {{QStringLiteral("Dat"), DateValue(bound)},
                                       {QStringLiteral("MolId"), IDValue(m_molId)},
                                       {QStringLiteral("PdrId"), IDValue(m_pdrId)},
                                       {QStringLiteral("TmcId"), IDValue(TmcId())},
                                       {QStringLiteral("ID"), IDValue(GetID())}});
        if (!HasRows(rows.get()))
            return 0.0;
        rows->First();
        return rows->FieldByName(QStringLiteral("Kol"))->AsFloat();
    };
    // The whole part of a TDateTime is the day and the fraction the time. A lot at 45000.75
    // belongs to day 45000 and is checked with the bound 45001, the start of the next day, so the
    // hour does not matter.
    const TDateTime lotDay(std::floor(m_dat.value()));
    if (available(TDateTime(lotDay.value() + 1)) < need)
        return -1;
    const TDateTime today = TDate::Today();
    // On the same day the second query would have the same bound as the first, so it is left out.
    if (today == lotDay)
        return 0;
    // Goods present on the lot's day may have been taken since: with 5 needed, 8 on that day and 3
    // now, the result is -2.
    return available(TDateTime(today.value() + 1)) < need ? -2 : 0;
}

void TpdTmcOborot::Save()
{
    // Only a negative quantity needs cover from other lots. The check comes before the base Save,
    // so a shortage throws with nothing written for this lot.
    if (m_kol < 0) {
        const int result = CheckStock();
        const QString head = QStringLiteral("ТМЦ:") + TmcName() + QStringLiteral(" \r\nКол-во:") + FixedNumber(-m_kol) +
                             QStringLiteral(" ") + EdIzName() + QStringLiteral(" \r\n");
        if (result == -1)
            throw Exception(head + QStringLiteral("На дату ") + DateToStr(m_dat) + QStringLiteral(" нет в наличии"));
        if (result == -2)
            throw Exception(head + QStringLiteral("В настоящий момент нет в наличии"));
    }
    TPDObject::Save();
}

// --- lists ---

QString TpdTmcOborotList::StockAtCondition(bool zeroQtyWithSum, const QString &condition, TDateTime date)
{
    // With zeroQtyWithSum the condition finds lots whose goods are gone but whose sum is not zero;
    // without it, lots that still hold goods.
    QString where = QStringLiteral(" dat <= ") + Quoted(date);
    where += zeroQtyWithSum ? QStringLiteral(" and kol = 0 and psum<>0") : QStringLiteral(" and kol > 0");
    // The extra condition is joined by a bare "and", so one with an "or" at its top level must
    // bring its own brackets.
    if (!condition.isEmpty())
        where += QStringLiteral(" and ") + condition;
    return where;
}

QString TpdTmcOborotList::HolderStockCondition(bool zeroQtyWithSum, const QString &condition, TObjectID tmcId,
                                               TObjectID excludeDocId, TDateTime date, TObjectID molId, TObjectID pdrId,
                                               bool subRepOnly)
{
    QString holder = QStringLiteral(" mol_id = ") + IDToStr(molId);
    // A null pdrId drops this filter, while mol_id is compared in every case.
    if (!pdrId.isNull())
        holder += QStringLiteral(" and pdr_id = ") + IDToStr(pdrId);
    if (!condition.isEmpty())
        holder += QStringLiteral(" and ") + condition;
    QString where = StockAtCondition(zeroQtyWithSum, holder, date);
    where += subRepOnly ? QStringLiteral(" and subrep='T'") : QStringLiteral(" and (subrep<>'T' or subrep is null)");
    if (!excludeDocId.isNull())
        // A line not posted yet names no lot: a null in "not in" would
        // leave out every lot.
        where += QStringLiteral("  and tmc_oborot_id not in (select tmc_oborot_id from tmc_doc_detail where "
                                "tmc_doc_id =") +
                 IDToStr(excludeDocId) + QStringLiteral(" and tmc_oborot_id is not null)");
    // A null item id leaves the list open to every item.
    if (!tmcId.isNull())
        where += QStringLiteral("  and tmc_id = ") + IDToStr(tmcId);
    return where;
}

TpdTmcOborotList *TpdTmcOborotList::CreateStockAt(TFWObject *owner, bool zeroQtyWithSum, const QString &condition,
                                                  TDateTime date)
{
    return CreateByFilter<TpdTmcOborotList>(owner, StockAtCondition(zeroQtyWithSum, condition, date),
                                            &TpdTmcOborot::Class());
}

TpdTmcOborotList *TpdTmcOborotList::CreateHolderStock(TFWObject *owner, bool zeroQtyWithSum, const QString &condition,
                                                      TObjectID tmcId, TObjectID excludeDocId, TDateTime date,
                                                      TObjectID molId, TObjectID pdrId, bool subRepOnly)
{
    return CreateByFilter<TpdTmcOborotList>(
        owner, HolderStockCondition(zeroQtyWithSum, condition, tmcId, excludeDocId, date, molId, pdrId, subRepOnly),
        &TpdTmcOborot::Class());
}

TpdTmcOborotList *TpdTmcOborotList::CreateForPosting(TFWObject *owner, TObjectID tmcId, TObjectID pdrId,
                                                     TObjectID molId, TDateTime date, int x)
{
    // Values and names are matched by position, so the two lists must change together: index 2
    // pairs molId with MolID. The same pairs also go into params by name.
    const QVariantList values{IDValue(tmcId), IDValue(pdrId), IDValue(molId), DateValue(date), x};
    const QVariantList names{QStringLiteral("TmcID"), QStringLiteral("PdrID"), QStringLiteral("MolID"),
                             QStringLiteral("Dat"), QStringLiteral("X")};
    TSQLParams params;
    for (int i = 0; i < names.size(); ++i)
        params.SetValue(names.at(i).toString(), values.at(i));
    return CreateBySQLFile<TpdTmcOborotList>(owner, &TpdTmcOborot::Class(), values, names,
                                             QStringLiteral("CreateForPosting"), &params);
}

// --- rests ---

TDateTime TpdTmcOborotList::GetLastRestDate(TDMSession *session)
{
    const auto last = RunTmcQuery(session, TpdTmcOborot::Class(), QStringLiteral("GetLastRestDate"),
                                  {{QStringLiteral("Dat"), DateValue(TDateTime(700000))}});
    if (!HasRows(last.get()))
        return TDateTime();
    last->First();
    TField *field = last->Field(0);
    // A row holding null means the same as no row: there is no rest date, and the result is empty.
    return field->IsNull() ? TDateTime() : field->AsDateTime();
}

void TpdTmcOborotList::DeleteRests(TDMSession *session, TDateTime date)
{
    RunTmcQuery(session, TpdTmcOborot::Class(), QStringLiteral("DeleteRests"),
                {{QStringLiteral("Dat"), DateValue(date)}});
}

void TpdTmcOborotList::ComputeRests(TDMSession *session, TDateTime date)
{
    // The selection, the deletion and all saves run inside one scope, and Done is reached only
    // when every step has succeeded.
    TSaveScope scope(session);
    // The stock is asked for before the old rests are deleted. Passing false selects lots with kol
    // > 0, so rows without goods are not re-dated.
    TFWPtr<TpdTmcOborotList> stock(TpdTmcOborotList::CreateStockAt(session, false, QString(), date));
    DeleteRests(session, date);
    for (int i = 0; i < stock->GetCount(); ++i) {
        TpdTmcOborot *lot = stock->GetItem(i);
        lot->SetDat(date);
        // The lot is marked as modified so that it is written even when the new date equals the
        // old one.
        lot->SetModified(true);
        lot->Save();
    }
    // The rest row of the date: it carries no goods, only the date the
    // stock was re-dated to.
    TFWPtr<TpdTmcOborot> rest(TFWObject::Create<TpdTmcOborot>(session));
    rest->SetPrOborot(okRest);
    rest->SetDat(date);
    rest->SetRem(TpdTmcOborot::PrOborotNames().at(okRest));
    rest->Save();
    scope.Done();
}
