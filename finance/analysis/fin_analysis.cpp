/*
 * Builds the rows of an account analysis: for each combination of key identifiers, the opening,
 * closing and turnover sums over a period. CreateByAccount hands the work to TAnalysisBuilder,
 * whose steps depend on each other: the saldo lists give the rows, the balance list then adds
 * turnovers to rows already found by key, and names are filled in before the rows are sorted by
 * them. Rows without sums go last. TpdRepAnalysis keeps its turnovers per corresponding account
 * code and sums them on demand, and caches the texts of its identifiers. The account kind, 1, 2 or
 * other, decides signs and sides throughout.
 */
#include "analysis/fin_analysis.h"

#include "articles/fin_article.h"
#include "balance/fin_balance.h"
#include "contracts/fin_contract.h"
#include "fw_ptr.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "orgs/fin_analytics.h"
#include "rates/ref_currency.h"
#include "saldo/fin_saldo.h"
#include "shell_session.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

#include <algorithm>
#include <cmath>

namespace {

// Stands in a row for a null key part, so that a missing part has an identifier of its own to be
// keyed, compared and named by.
const TObjectID NotSpecified = TObjectID::fromInt(-1);

TObjectID OrNotSpecified(TObjectID id)
{
    return id.isNull() ? NotSpecified : id;
}

// Sums count as zero once rounding to six decimals leaves nothing: 0.0000004 becomes 0.4 and
// rounds to 0, while 0.0000005 becomes 0.5 and rounds to 1. This absorbs the residue of adding
// doubles.
bool IsZero(double value)
{
    return std::round(value * 1e6) == 0;
}

// A text of the object of an identifier; empty when there is no such object
// (the balance rows are written outside the client and may name one that
// has gone).
template<class T, class Text>
QString TextOf(TDMSession *session, TObjectID id, Text text)
{
    // The loaded object lives only for this call, so the text is returned by value.
    TFWPtr<T> object(static_cast<T *>(T::Class().Create(session)));
    object->Load(id);
    return object->HasID() ? (object.get()->*text)() : QString();
}

// The six key parts of a combination and its currency, as raw identifiers.
struct TAnalysisKey
{
    // The currency is the last element; when the analysis is not limited to one currency it is a
    // null identifier in each key, and sums of different currencies meet under one key.
    std::array<qint64, 7> ids{};
    bool operator==(const TAnalysisKey &) const = default;
};

size_t qHash(const TAnalysisKey &key, size_t seed = 0)
{
    return qHashRange(key.ids.begin(), key.ids.end(), seed);
}

// With specified set, null parts become NotSpecified, as the rows are keyed; without it the raw
// identifiers stay, as SumsByKey stores them. A lookup must use the same setting as the map it
// searches. The currency is taken as given in both cases.
template<class T>
TAnalysisKey KeyOf(T *item, TObjectID currency, bool specified)
{
    const auto id = [specified](TObjectID value) { return (specified ? OrNotSpecified(value) : value).raw(); };
    return TAnalysisKey{{id(item->FinArticleID()), id(item->OrgID()), id(item->ContractID()), id(item->EnclosureID()),
                         id(item->FinAnaliticaID()), id(item->MolID()), currency.raw()}};
}

// Always substitutes NotSpecified, so it matches the keys of m_rowByKey, not those of SumsByKey.
// KeyOf can't serve here because the balance row spells one getter FinAnaliticaId. The order of
// the parts must stay the same in both functions.
TAnalysisKey BalanceKey(TpdBalance *row, TObjectID currency)
{
    const auto id = [](TObjectID value) { return OrNotSpecified(value).raw(); };
    return TAnalysisKey{{id(row->FinArticleID()), id(row->OrgID()), id(row->ContractID()), id(row->EnclosureID()),
                         id(row->FinAnaliticaId()), id(row->MolID()), currency.raw()}};
}

// The six parts come before the currency, so equal combinations end up next to each other; AddRows
// relies on that to skip repeats.
const QString KeyOrder = QStringLiteral("FinArticleID;OrgID;ContractID;EnclosureID;FinAnaliticaID;MolID;CurrencyID");

struct TOpenSums
{
    double sum = 0;
    double nde = 0;
};

// The sums of a saldo list by combination (with the currency when one is given).
QHash<TAnalysisKey, TOpenSums> SumsByKey(TpdSaldoList *list, bool byCurrency)
{
    QHash<TAnalysisKey, TOpenSums> sums;
    sums.reserve(list->GetCount());
    for (int i = 0; i < list->GetCount(); ++i) {
        TpdSaldo *saldo = list->Item(i);
        // A combination seen for the first time starts from zero sums, and further saldo rows with
        // the same key add to them.
        TOpenSums &s = sums[KeyOf(saldo, byCurrency ? saldo->CurrencyID() : TObjectID(), false)];
        s.sum += saldo->Saldo();
        s.nde += saldo->SaldoNde();
    }
    return sums;
}

} // namespace

// Kind 1 puts the whole value on the debit side, even a negative one, and kind 2 puts nothing
// there. For other kinds only a value of 0 or more shows: 50 gives 50, -50 gives 0.
double AnalysisDebit(int kind, double value)
{
    if (kind == 1)
        return value;
    if (kind == 2)
        return 0;
    return value >= 0 ? value : 0;
}

double AnalysisCredit(int kind, double value)
{
    if (kind == 1)
        return 0;
    if (kind == 2)
        return value;
    return value >= 0 ? value : 0;
}

// --- TpdRepAnalysisLine ---

bool TpdRepAnalysisLine::HasTurnover() const
{
    return !IsZero(m_od) || !IsZero(m_oc) || !IsZero(m_odNde) || !IsZero(m_ocNde);
}

// --- TpdRepAnalysis ---

void TpdRepAnalysis::SetKeyID(TObjectID &field, TObjectID value)
{
    // A changed identifier drops all the cached names, not just its own, and the next NameOf reads
    // them again.
    if (SetIDValue(field, value))
        m_namesKnown.fill(false);
}

void TpdRepAnalysis::SetOpenSums(double sr, double ob, double srNde, double obNde)
{
    SetFloatValue(m_openSr, sr);
    SetFloatValue(m_openOb, ob);
    SetFloatValue(m_openSrNde, srNde);
    SetFloatValue(m_openObNde, obNde);
}

TpdRepAnalysisLineList *TpdRepAnalysis::Lines()
{
    if (!m_lines)
        m_lines = TFWObject::Create<TpdRepAnalysisLineList>(this);
    return m_lines;
}

// Finds the line of a corresponding account by its code and creates it at the first request, so
// accounts with the same code share one line. New lines are owned by Lines() and appear in the
// order in which their codes were first asked for.
TpdRepAnalysisLine *TpdRepAnalysis::LineOf(const QString &corKod)
{
    // A reference into the map: a new entry holds null and is filled in place below. Nothing may
    // insert into the map while the reference is in use.
    TpdRepAnalysisLine *&line = m_lineByKod[corKod];
    if (!line) {
        line = static_cast<TpdRepAnalysisLine *>(TpdRepAnalysisLine::Class().Create(Lines()));
        line->SetCorArticleKod(corKod);
    }
    return line;
}

// Adds up one getter, chosen by member pointer, over the lines. A row that never had its lines
// created gives 0, and the list is not created just to be summed.
double TpdRepAnalysis::LinesSum(double (TpdRepAnalysisLine::*sum)() const) const
{
    double total = 0;
    if (m_lines)
        for (int i = 0; i < m_lines->GetCount(); ++i)
            total += (m_lines->Item(i)->*sum)();
    return total;
}

double TpdRepAnalysis::OD() const
{
    return LinesSum(&TpdRepAnalysisLine::OD);
}

double TpdRepAnalysis::OC() const
{
    return LinesSum(&TpdRepAnalysisLine::OC);
}

double TpdRepAnalysis::ODNDE() const
{
    return LinesSum(&TpdRepAnalysisLine::ODNDE);
}

double TpdRepAnalysis::OCNDE() const
{
    return LinesSum(&TpdRepAnalysisLine::OCNDE);
}

TObjectID TpdRepAnalysis::PartID(TNamePart part) const
{
    switch (part) {
    case npFinArticle: return m_finArticleId;
    case npOrg: return m_orgId;
    case npContract: return m_contractId;
    case npEnclosure: return m_enclosureId;
    case npFinAnalitica: return m_finAnaliticaId;
    case npMol: return m_molId;
    case npCurrency: return m_currencyId;
    case npArticle:
    case npCount: break;
    }
    return m_articleId;
}

// Reads a text at its first request and keeps it. The separate flag is needed because an empty
// text is also a valid result and must not cause another read.
QString TpdRepAnalysis::NameOf(TNamePart part)
{
    if (!m_namesKnown[part]) {
        m_names[part] = ReadName(part);
        m_namesKnown[part] = true;
    }
    return m_names[part];
}

void TpdRepAnalysis::SetKnownName(TNamePart part, const QString &text)
{
    m_names[part] = text;
    m_namesKnown[part] = true;
}

QString TpdRepAnalysis::ReadName(TNamePart part)
{
    const TObjectID id = PartID(part);
    // The currency is settled before the NotSpecified test, since AddRows leaves a missing
    // currency null instead of replacing it.
    if (part == npCurrency)
        return id.isNull() ? QStringLiteral(" ") : TextOf<TpdCurrency>(GetSession(), id, &TpdCurrency::Kod);
    // Indexed by part, so the entries must keep the order of TNamePart, and a new part needs an
    // entry here.
    static const char *const unspecified[] = {"Фин. статья не указана",
                                              "Организация не указана",
                                              "Договор не указан",
                                              "Приложение не указано",
                                              "Фин. аналитика не указана",
                                              "Мол не указан",
                                              "",
                                              "Счет не указан"};
    if (id == NotSpecified)
        return QString::fromUtf8(unspecified[part]);
    if (id.isNull())
        return QString();
    switch (part) {
    case npFinArticle: return TextOf<TpdArticle>(GetSession(), id, &TpdArticle::ShortName);
    case npOrg: return TextOf<TpdOrg>(GetSession(), id, &TpdOrg::Name);
    case npContract: return TextOf<TpdContract>(GetSession(), id, &TpdContract::ContractInfo);
    case npEnclosure: return TextOf<TpdContract>(GetSession(), id, &TpdContract::EnclosureOnlyInfo);
    case npFinAnalitica: return TextOf<TpdFinAnalitica>(GetSession(), id, &TpdFinAnalitica::Name);
    case npMol: return TextOf<TpdMol>(GetSession(), id, &TpdMol::GetDisplayText);
    case npArticle: return Article()->HasID() ? Article()->Name() : QString();
    case npCurrency:
    case npCount: break;
    }
    return QString();
}

// --- TpdRepAnalysisKart ---

double TpdRepAnalysisKart::Opening(double debit, double credit) const
{
    if (Kind() == 1)
        return debit - credit;
    if (Kind() == 2)
        return credit - debit;
    // With no fixed side the result is the absolute difference: debit 30 and credit 100 give 70,
    // and SNTYPE tells the side. Kinds 1 and 2 keep the sign, so the same sums give -70 and 70.
    return debit - credit >= 0 ? debit - credit : credit - debit;
}

double TpdRepAnalysisKart::Closing(double debit, double credit) const
{
    if (Kind() == 1)
        return debit;
    if (Kind() == 2)
        return credit;
    // With no fixed side the debit wins whenever it is not exactly 0; the credit is used only when
    // there is no debit.
    return debit != 0 ? debit : credit;
}

QString TpdRepAnalysisKart::SNTYPE() const
{
    if (Kind() == 1)
        return QStringLiteral("Д");
    if (Kind() == 2)
        return QStringLiteral("К");
    // The side follows the Nde sums, whichever sums are being displayed; an even balance counts as
    // debit.
    return m_sndNde - m_sncNde >= 0 ? QStringLiteral("Д") : QStringLiteral("К");
}

QString TpdRepAnalysisKart::SKTYPE() const
{
    if (Kind() == 1)
        return QStringLiteral("Д");
    if (Kind() == 2)
        return QStringLiteral("К");
    return SKDNDE() != 0 ? QStringLiteral("Д") : QStringLiteral("К");
}

// --- TpdRepAnalysisList ---

QString TpdRepAnalysisList::RestrictedCondition(TDMSession *session, const QString &condition)
{
    // Without a subdivision the condition passes through unchanged.
    if (GetPdrId().isNull())
        return condition;
    // The primary documents name organisations: the subdivision stands for
    // the organisation it belongs to.
    TObjectID orgId;
    if (auto *pdr = dynamic_cast<TpdPdr *>(GetPdr(session)))
        orgId = pdr->OrgId();
    const QString org = IDToStr(orgId);
    // Keeps the details of primary documents that name the organisation in either of the two
    // columns.
    const QString restriction =
        QStringLiteral("PRIMARY_DOC_DETAIL_ID in(select PRIMARY_DOC_DETAIL_ID from FIN_PRIMARY_DOC_DETAIL where "
                       "primary_doc_id in(select primary_doc_id from fin_primary_doc where org_rec_id =") +
        org + QStringLiteral(" or org_sup_id =") + org + QStringLiteral("))");
    return condition.isEmpty() ? restriction : condition + QStringLiteral(" and ") + restriction;
}

namespace {

// The inputs and the intermediate lists of one analysis; all freed with it.
class TAnalysisBuilder
{
public:
    TAnalysisBuilder(TDMSession *session, TpdRepAnalysisList *rows, const QString &condition, TDateTime dateBegin,
                     TDateTime dateEnd, TObjectID accountId, TObjectID currencyId)
        : m_session(session), m_rows(rows), m_condition(condition), m_dateBegin(dateBegin), m_dateEnd(dateEnd),
          m_accountId(accountId), m_currencyId(currencyId)
    {}

    void Build()
    {
        m_account.reset(TPDObject::CreateById<TpdBalanceArticle>(m_session, m_accountId));
        m_kind = m_account->TypeBal();
        // Replaced before anything is loaded, so that the saldo lists and the turnovers are
        // selected under the same restriction.
        m_condition = TpdRepAnalysisList::RestrictedCondition(m_session, m_condition);
        LoadSaldo();
        AddRows();
        AddTurnovers();
        if (m_keys->GetCount() > 0) {
            // Sorting compares name columns, so the names are shared first; otherwise each row
            // would load its own objects during the sort.
            ShareNames();
            m_rows->Sort(QStringLiteral("FinArticleName;OrgName;ContractInfo;EnclosureInfo;FinAnaliticaName;MolName;"
                                        "CurrencyKod"));
        }
        RemoveEmptyRows();
        // The result holds at least one row: when nothing is left, a blank one is created.
        if (m_rows->GetCount() == 0)
            TpdRepAnalysis::Class().Create(m_rows);
    }

private:
    void LoadSaldo()
    {
        TSaldoParam param;
        param.ArticleID = m_accountId;
        param.CurrencyID = m_currencyId;
        param.ByOrg = param.ByFinArticle = param.ByFinAnalitica = param.ByMol = true;
        param.Condition = m_condition;
        param.Date = m_dateBegin;
        m_srSaldo.reset(TpdSaldoList::CreateSrSaldo(m_session, param));
        m_obSaldo.reset(TpdSaldoList::CreateObSaldo(m_session, param));
        // The closing saldo is asked for the day after the period, so an end date of 31 March
        // gives 1 April. The same param serves all three lists, so this must follow the two
        // opening ones.
        param.Date = TDateTime::fromDate(m_dateEnd.date().addDays(1));
        m_keys.reset(TpdSaldoList::CreateSaldo(m_session, param));
        for (TpdSaldoList *list : {m_srSaldo.get(), m_obSaldo.get(), m_keys.get()})
            list->Sort(KeyOrder);
    }

    // Rows come from the combinations of the closing list; the opening lists only supply sums, and
    // a combination missing there opens with zeros.
    void AddRows()
    {
        const bool byCurrency = !m_currencyId.isNull();
        const QHash<TAnalysisKey, TOpenSums> openSr = SumsByKey(m_srSaldo.get(), byCurrency);
        const QHash<TAnalysisKey, TOpenSums> openOb = SumsByKey(m_obSaldo.get(), byCurrency);
        m_rowByKey.reserve(m_keys->GetCount());
        TAnalysisKey previous;
        for (int i = 0; i < m_keys->GetCount(); ++i) {
            TpdSaldo *key = m_keys->Item(i);
            const TAnalysisKey six = KeyOf(key, TObjectID(), false);
            // Repeats are adjacent after the sort by KeyOrder. The first item is exempt because
            // previous still holds zeros, which a real key might equal.
            if (i > 0 && six == previous)
                continue;
            previous = six;
            const TObjectID currency = byCurrency ? key->CurrencyID() : TObjectID();
            // The reference stays valid for this pass because the map is not touched again until
            // the next one.
            TpdRepAnalysis *&row = m_rowByKey[KeyOf(key, currency, true)];
            if (!row) {
                row = static_cast<TpdRepAnalysis *>(TpdRepAnalysis::Class().Create(m_rows));
                row->SetFinArticleID(OrNotSpecified(key->FinArticleID()));
                row->SetOrgID(OrNotSpecified(key->OrgID()));
                row->SetContractID(OrNotSpecified(key->ContractID()));
                row->SetEnclosureID(OrNotSpecified(key->EnclosureID()));
                row->SetFinAnaliticaID(OrNotSpecified(key->FinAnaliticaID()));
                row->SetMolID(OrNotSpecified(key->MolID()));
                row->SetCurrencyID(currency);
                row->SetArticleID(m_accountId);
                row->SetArticleType(m_kind);
                row->SetDat(m_dateBegin);
            }
            // The opening sums were gathered under raw identifiers, so the lookup must not replace
            // nulls.
            const TAnalysisKey sumKey = KeyOf(key, currency, false);
            const TOpenSums sr = openSr.value(sumKey);
            const TOpenSums ob = openOb.value(sumKey);
            double openSr = sr.sum, openOb = ob.sum, openSrNde = sr.nde, openObNde = ob.nde;
            // Without a chosen currency the plain sums would mix currencies, so only the Nde sums
            // are kept.
            if (currency.isNull())
                openSr = openOb = 0;
            // Kinds 1 and 2 bring both sums to the sign of their own side: for kind 1 an Ob sum of
            // -50 becomes 50, for kind 2 an Sr sum of 50 becomes -50. Other kinds keep the signs
            // as loaded.
            if (m_kind == 1) {
                openOb = -openOb;
                openObNde = -openObNde;
            } else if (m_kind == 2) {
                openSr = -openSr;
                openSrNde = -openSrNde;
            }
            row->SetOpenSums(openSr, openOb, openSrNde, openObNde);
        }
    }

    void AddTurnovers()
    {
        m_balance.reset(TpdBalanceList::CreateForReport(m_session, m_condition, QString(), QString(), m_currencyId,
                                                        m_accountId, m_dateEnd, m_dateBegin));
        // Grouping goes through the hash and doesn't need this order, but it settles the order in
        // which each row's lines are created.
        m_balance->Sort(QStringLiteral(
            "FinArticleID;OrgID;ContractID;EnclosureID;FinAnaliticaId;MolID;CurrencyID;BalanceArticleCorID"));
        const bool byCurrency = !m_currencyId.isNull();
        QHash<qint64, QString> kodOf;
        for (int i = 0; i < m_balance->GetCount(); ++i) {
            TpdBalance *balance = m_balance->Item(i);
            TpdRepAnalysis *row =
                m_rowByKey.value(BalanceKey(balance, byCurrency ? balance->CurrencyID() : TObjectID()));
            // Turnovers never create rows; a balance row whose combination has none is passed
            // over.
            if (!row)
                continue;
            const TObjectID corId = balance->BalanceArticleCorID();
            auto kod = kodOf.find(corId.raw());
            // The code is read once per corresponding account. Balance rows without one get an
            // empty code and so gather on a single line of their row.
            if (kod == kodOf.end())
                kod = kodOf.insert(corId.raw(), corId.isNull() ? QString() : balance->BalanceArticleCor()->Kod());
            TpdRepAnalysisLine *line = row->LineOf(*kod);
            line->SetODNDE(line->ODNDE() + balance->CurrentPsumSrNde());
            line->SetOCNDE(line->OCNDE() + balance->CurrentPsumObNde());
            // As with the opening sums, amounts in currency are added only when one currency was
            // chosen.
            if (byCurrency) {
                line->SetOD(line->OD() + balance->CurrentPsumSr());
                line->SetOC(line->OC() + balance->CurrentPsumOb());
            }
        }
    }

    // Each distinct object's text is read once for all the rows that name it.
    void ShareNames()
    {
        // The first row with an identifier reads the text and the others receive a copy: 500 rows
        // naming 20 organisations cause 20 reads.
        for (int part = 0; part < TpdRepAnalysis::npCount; ++part) {
            const auto p = TpdRepAnalysis::TNamePart(part);
            QHash<qint64, QString> known;
            for (int i = 0; i < m_rows->GetCount(); ++i) {
                TpdRepAnalysis *row = m_rows->Item(i);
                const qint64 id = row->PartID(p).raw();
                auto it = known.find(id);
                if (it == known.end())
                    known.insert(id, row->NameOf(p));
                else
                    row->SetKnownName(p, *it);
            }
        }
    }

    // A row whose twelve sums are all 0 and whose lines carry no turnover
    // tells nothing; any other row stays.
    void RemoveEmptyRows()
    {
        // Goes from the end so that freeing a row doesn't shift those still to be checked.
        // m_rowByKey keeps pointers to the freed rows, so it must not be used after this step.
        for (int i = m_rows->GetCount() - 1; i >= 0; --i) {
            TpdRepAnalysis *row = m_rows->Item(i);
            const double sums[] = {row->SND(),    row->SNC(),    row->SKD(),    row->SKC(),
                                   row->OD(),     row->OC(),     row->SNDNDE(), row->SNCNDE(),
                                   row->SKDNDE(), row->SKCNDE(), row->ODNDE(),  row->OCNDE()};
            if (!std::all_of(std::begin(sums), std::end(sums), IsZero))
                continue;
            TpdRepAnalysisLineList *lines = row->Lines();
            bool turnover = false;
            // Zero totals are not proof of an idle row: lines of 100 and -100 cancel out in OD,
            // yet each carries turnover, and the row must stay.
            for (int l = 0; l < lines->GetCount() && !turnover; ++l)
                turnover = lines->Item(l)->HasTurnover();
            if (!turnover)
                row->Free();
        }
    }

    TDMSession *m_session;
    TpdRepAnalysisList *m_rows;
    QString m_condition;
    TDateTime m_dateBegin;
    TDateTime m_dateEnd;
    TObjectID m_accountId;
    TObjectID m_currencyId;
    int m_kind = 0;
    TFWPtr<TpdBalanceArticle> m_account;
    TFWPtr<TpdSaldoList> m_srSaldo;
    TFWPtr<TpdSaldoList> m_obSaldo;
    TFWPtr<TpdSaldoList> m_keys;
    TFWPtr<TpdBalanceList> m_balance;
    // Borrowed pointers; the rows belong to m_rows.
    QHash<TAnalysisKey, TpdRepAnalysis *> m_rowByKey;
};

} // namespace

TpdRepAnalysisList *TpdRepAnalysisList::CreateByAccount(TDMSession *session, const QString &condition,
                                                        TDateTime dateBegin, TDateTime dateEnd, TObjectID accountId,
                                                        TObjectID currencyId)
{
    return CreateFilledList<TpdRepAnalysisList>(session, [&](TpdRepAnalysisList *list) {
        // The builder is a temporary, so its intermediate lists are gone when this statement ends,
        // while the rows remain in the list they were created in.
        TAnalysisBuilder(session, list, condition, dateBegin, dateEnd, accountId, currencyId).Build();
    });
}

void RegisterAccountAnalysis()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so a nested call returns at once, and repeated calls register
    // nothing twice.
    registered = true;
    RegisterSaldo();
    RegisterPDClass(TpdRepAnalysis::Class(), TpdRepAnalysis::GetClassCaption());
    RegisterPDClass(TpdRepAnalysisLine::Class(), TpdRepAnalysisLine::GetClassCaption());
    RegisterPDClass(TpdRepAnalysisKart::Class(), TpdRepAnalysisKart::GetClassCaption());
}
