/*
 * Holds the in-memory result of an account analysis: a list of rows, one for each combination of
 * key parts, where a row keeps its opening sums and owns a set of turnover lines. Nothing computed
 * is stored: turnovers come from the lines, and closing balances from the opening sums plus those
 * turnovers, so they follow a change in either. AnalysisDebit and AnalysisCredit then decide which
 * side shows the net amount, using the account's kind. The kind, the opening sums and the lines
 * must therefore be in place before a balance is read. The account card row applies the same side
 * rule, but to opening sums and turnovers set from outside.
 */
#pragma once

// The account analysis: the balance of one ledger account over a period
// broken down by financial article, organisation, contract, appendix,
// analytics and responsible person, with the opening balance, the turnovers
// by corresponding account and the closing balance of each combination, in
// currency and in national currency. Built in memory from the balance table,
// never stored.

#include "accounts/fin_balance_article.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "fw_typed_pdlist.h"

#include <array>

class TpdArticle;
class TpdContract;
class TpdCurrency;
class TpdFinAnalitica;
class TpdMol;
class TpdOrg;

// The debit and the credit rule: the side of a net amount by the account's
// kind (1 active, 2 passive, any other both, by the amount's sign).
double AnalysisDebit(int kind, double value);
// Both functions expect the net as seen from their own side: callers pass debit minus credit to
// AnalysisDebit and credit minus debit here. An opening of 100 against 30 goes in as 70 there and
// as -70 here.
double AnalysisCredit(int kind, double value);

// One turnover line of an analysis row: the sums posted against one
// corresponding account.
class TpdRepAnalysisLine : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdRepAnalysisLine, TPDObject)
    Q_PROPERTY(QString CorArticleKod READ CorArticleKod WRITE SetCorArticleKod)
    Q_PROPERTY(double OD READ OD WRITE SetOD)
    Q_PROPERTY(double OC READ OC WRITE SetOC)
    Q_PROPERTY(double ODNDE READ ODNDE WRITE SetODNDE)
    Q_PROPERTY(double OCNDE READ OCNDE WRITE SetOCNDE)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линии анализа счета"); }

    QString CorArticleKod() const { return m_corKod; }
    // Only the line's own text is handed to the setter. The row also indexes its lines by code in
    // m_lineByKod, so a code changed after the line was indexed would no longer match its key
    // there.
    void SetCorArticleKod(const QString &value) { SetStringValue(m_corKod, value); }
    double OD() const { return m_od; }
    void SetOD(double value) { SetFloatValue(m_od, value); }
    double OC() const { return m_oc; }
    void SetOC(double value) { SetFloatValue(m_oc, value); }
    double ODNDE() const { return m_odNde; }
    void SetODNDE(double value) { SetFloatValue(m_odNde, value); }
    double OCNDE() const { return m_ocNde; }
    void SetOCNDE(double value) { SetFloatValue(m_ocNde, value); }
    bool HasTurnover() const;

protected:
    // Keeps ordinary outside code from creating a line directly; within a row, lines are obtained
    // through LineOf, which keeps one line for a corresponding account.
    TpdRepAnalysisLine() = default;

private:
    QString m_corKod;
    // The sums start at zero, so a line that was just appended leaves the row's totals unchanged
    // until postings are added to it.
    double m_od = 0;
    double m_oc = 0;
    // Kept beside the first pair and set separately: no conversion links the two, so whoever fills
    // a line has to supply both.
    double m_odNde = 0;
    double m_ocNde = 0;
};

class TpdRepAnalysisLineList : public TTypedPDList<TpdRepAnalysisLine>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdRepAnalysisLineList, TPDList)

protected:
    TpdRepAnalysisLineList() = default;
};

// One row of the analysis. A key part that the balance lacks is held as -1
// ("not specified"); the currency alone uses 0 for none.
class TpdRepAnalysis : public TPDObject
{
    // The sums below have no WRITE accessor because they are derived. To change them, set the
    // opening sums, the lines or ArticleType, which selects the side the balances appear on.
    Q_GADGET
    FW_PD_CLASS(TpdRepAnalysis, TPDObject)
    Q_PROPERTY(TObjectID ArticleID READ ArticleID WRITE SetArticleID)
    Q_PROPERTY(TpdBalanceArticle *Article READ Article)
    Q_PROPERTY(QString ArticleName READ ArticleName)
    Q_PROPERTY(double ArticleType READ ArticleType WRITE SetArticleType)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(QString FinArticleName READ FinArticleName)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(TObjectID ContractID READ ContractID WRITE SetContractID)
    Q_PROPERTY(QString ContractInfo READ ContractInfo)
    Q_PROPERTY(TObjectID EnclosureID READ EnclosureID WRITE SetEnclosureID)
    Q_PROPERTY(QString EnclosureInfo READ EnclosureInfo)
    Q_PROPERTY(TObjectID FinAnaliticaID READ FinAnaliticaID WRITE SetFinAnaliticaID)
    Q_PROPERTY(QString FinAnaliticaName READ FinAnaliticaName)
    Q_PROPERTY(TObjectID MolID READ MolID WRITE SetMolID)
    Q_PROPERTY(QString MolName READ MolName)
    Q_PROPERTY(double SND READ SND)
    Q_PROPERTY(double SNC READ SNC)
    Q_PROPERTY(double SNDNDE READ SNDNDE)
    Q_PROPERTY(double SNCNDE READ SNCNDE)
    Q_PROPERTY(double OD READ OD)
    Q_PROPERTY(double OC READ OC)
    Q_PROPERTY(double ODNDE READ ODNDE)
    Q_PROPERTY(double OCNDE READ OCNDE)
    Q_PROPERTY(double SKD READ SKD)
    Q_PROPERTY(double SKC READ SKC)
    Q_PROPERTY(double SKDNDE READ SKDNDE)
    Q_PROPERTY(double SKCNDE READ SKCNDE)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Анализ счета"); }

    // The texts of the key parts, in the order of the name sort.
    enum TNamePart
    {
        // The order is significant: moving a value changes which text the name sort compares
        // first. The currency and the ledger account stand last and so decide only between rows
        // whose other texts are equal.
        npFinArticle,
        npOrg,
        npContract,
        npEnclosure,
        npFinAnalitica,
        npMol,
        npCurrency,
        npArticle,
        // Not a key part but the size of m_names and m_namesKnown, so it must stay last; a new
        // part goes before it and needs its identifier in PartID and its text in ReadName.
        npCount
    };

    TObjectID ArticleID() const { return m_articleId; }
    // The identifier setters share SetKeyID, so the way a key part is stored is decided in one
    // place. A new key part should use it too, or its missing values would not compare equal to
    // those of the other rows.
    void SetArticleID(TObjectID value) { SetKeyID(m_articleId, value); }
    TpdBalanceArticle *Article() { return GetRefObject(m_article, m_articleId); }
    // The text getters are not const because NameOf keeps what it has read in the row. Code that
    // holds a const row can read identifiers and sums but not texts.
    QString ArticleName() { return NameOf(npArticle); }
    double ArticleType() const { return m_articleType; }
    void SetArticleType(double value) { SetFloatValue(m_articleType, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    TObjectID CurrencyID() const { return m_currencyId; }
    void SetCurrencyID(TObjectID value) { SetKeyID(m_currencyId, value); }
    QString CurrencyKod() { return NameOf(npCurrency); }
    TObjectID FinArticleID() const { return m_finArticleId; }
    void SetFinArticleID(TObjectID value) { SetKeyID(m_finArticleId, value); }
    QString FinArticleName() { return NameOf(npFinArticle); }
    TObjectID OrgID() const { return m_orgId; }
    void SetOrgID(TObjectID value) { SetKeyID(m_orgId, value); }
    QString OrgName() { return NameOf(npOrg); }
    TObjectID ContractID() const { return m_contractId; }
    void SetContractID(TObjectID value) { SetKeyID(m_contractId, value); }
    QString ContractInfo() { return NameOf(npContract); }
    TObjectID EnclosureID() const { return m_enclosureId; }
    void SetEnclosureID(TObjectID value) { SetKeyID(m_enclosureId, value); }
    QString EnclosureInfo() { return NameOf(npEnclosure); }
    TObjectID FinAnaliticaID() const { return m_finAnaliticaId; }
    void SetFinAnaliticaID(TObjectID value) { SetKeyID(m_finAnaliticaId, value); }
    QString FinAnaliticaName() { return NameOf(npFinAnalitica); }
    TObjectID MolID() const { return m_molId; }
    void SetMolID(TObjectID value) { SetKeyID(m_molId, value); }
    QString MolName() { return NameOf(npMol); }

    // The opening sums as the analysis set them (signs already changed).
    double OpenSr() const { return m_openSr; }
    double OpenOb() const { return m_openOb; }
    double OpenSrNde() const { return m_openSrNde; }
    double OpenObNde() const { return m_openObNde; }
    // The way to set the opening sums, as they have no single setters. All four arguments are
    // doubles, so a swapped pair still compiles: the order is sr and ob first, then the same two
    // for the NDE sums.
    void SetOpenSums(double sr, double ob, double srNde, double obNde);

    // With opening sums of 100 (sr) and 30 (ob) the amount passed on is 70. Netting happens here,
    // on each read, while the two fields keep their full values.
    double SND() const { return AnalysisDebit(Kind(), m_openSr - m_openOb); }
    // The operands are reversed against SND, so the same 100 and 30 give -70. Both getters must
    // keep opposite signs, or an account shown on either side would have its balance on both or on
    // neither.
    double SNC() const { return AnalysisCredit(Kind(), m_openOb - m_openSr); }
    double SNDNDE() const { return AnalysisDebit(Kind(), m_openSrNde - m_openObNde); }
    double SNCNDE() const { return AnalysisCredit(Kind(), m_openObNde - m_openSrNde); }
    double OD() const;
    double OC() const;
    double ODNDE() const;
    double OCNDE() const;
    // Opening net plus debit turnover less credit turnover. With an opening of 100 against 30 and
    // turnovers of 20 debit and 50 credit, 20 + 100 - 30 - 50 passes 40 to the debit rule.
    double SKD() const { return AnalysisDebit(Kind(), OD() + m_openSr - m_openOb - OC()); }
    // The exact negative of the amount in SKD: for the same figures 50 + 30 - 100 - 20 gives -40.
    // A change to one formula has to be mirrored in the other.
    double SKC() const { return AnalysisCredit(Kind(), OC() + m_openOb - m_openSr - OD()); }
    // Same formula over the NDE fields alone. The side is chosen by the sign of this net, so for
    // an account of the two-sided kind it can differ from the side SKD and SKC show.
    double SKDNDE() const { return AnalysisDebit(Kind(), ODNDE() + m_openSrNde - m_openObNde - OCNDE()); }
    double SKCNDE() const { return AnalysisCredit(Kind(), OCNDE() + m_openObNde - m_openSrNde - ODNDE()); }

    TpdRepAnalysisLineList *Lines();
    // The line of a corresponding account, appended when there is none.
    TpdRepAnalysisLine *LineOf(const QString &corKod);

    // The key part's text as shown (read once); the list hands over texts it
    // already read for another row with the same identifier.
    QString NameOf(TNamePart part);
    void SetKnownName(TNamePart part, const QString &text);
    // Tells whether two rows may share a text: SetKnownName should pass one on only where this
    // identifier is equal for the same part in both rows.
    TObjectID PartID(TNamePart part) const;

protected:
    TpdRepAnalysis() = default;

private:
    // The cast drops the fraction, so a stored 1.9 counts as 1.
    int Kind() const { return int(m_articleType); }
    void SetKeyID(TObjectID &field, TObjectID value);
    // The argument is a pointer to one of the line's const getters, which lets one summing routine
    // serve debit, credit and both NDE turnovers. Being const, it cannot call Lines() and has to
    // work from m_lines itself.
    double LinesSum(double (TpdRepAnalysisLine::*sum)() const) const;
    QString ReadName(TNamePart part);

    TObjectID m_articleId;
    TObjectID m_currencyId;
    TObjectID m_finArticleId;
    TObjectID m_orgId;
    TObjectID m_contractId;
    TObjectID m_enclosureId;
    TObjectID m_finAnaliticaId;
    TObjectID m_molId;
    // Zero is neither 1 nor 2, so until the kind is set the row follows the two-sided rule and the
    // sign of the net picks the side.
    double m_articleType = 0;
    TDateTime m_dat;
    double m_openSr = 0;
    double m_openOb = 0;
    double m_openSrNde = 0;
    double m_openObNde = 0;
    // Null in a new row, for example one with an opening balance and no turnover yet, so code that
    // uses the member directly has to allow for null.
    TpdRepAnalysisLineList *m_lines = nullptr;
    // A second route to the lines, by corresponding account code, which spares a search through
    // the list for each posting. A line taken out of the list must leave the index as well, or a
    // stale pointer stays behind.
    QHash<QString, TpdRepAnalysisLine *> m_lineByKod;
    std::array<QString, npCount> m_names;
    // Separate flags are needed because an empty text can be a valid result and must not cause
    // another read. The braces matter: without them the array of bool would start with
    // indeterminate values and an unread text could pass as known.
    std::array<bool, npCount> m_namesKnown{};

    TpdBalanceArticle *m_article = nullptr;
};

// One row of an account card, filled by whoever lists it.
class TpdRepAnalysisKart : public TPDObject
{
    // Unlike in TpdRepAnalysis, the opening balance and the turnovers are writable here and the
    // texts are plain strings, so a card row needs neither lines nor referenced objects. Only the
    // closing figures and the SN and SK groups are derived.
    Q_GADGET
    FW_PD_CLASS(TpdRepAnalysisKart, TPDObject)
    Q_PROPERTY(double ArticleType READ ArticleType WRITE SetArticleType)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double Kurs READ Kurs WRITE SetKurs)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod WRITE SetCurrencyKod)
    Q_PROPERTY(QString DebetKod READ DebetKod WRITE SetDebetKod)
    Q_PROPERTY(QString CreditKod READ CreditKod WRITE SetCreditKod)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(double SND READ SND WRITE SetSND)
    Q_PROPERTY(double SNC READ SNC WRITE SetSNC)
    Q_PROPERTY(double SNDNDE READ SNDNDE WRITE SetSNDNDE)
    Q_PROPERTY(double SNCNDE READ SNCNDE WRITE SetSNCNDE)
    Q_PROPERTY(double OD READ OD WRITE SetOD)
    Q_PROPERTY(double OC READ OC WRITE SetOC)
    Q_PROPERTY(double ODNDE READ ODNDE WRITE SetODNDE)
    Q_PROPERTY(double OCNDE READ OCNDE WRITE SetOCNDE)
    Q_PROPERTY(double SKD READ SKD)
    Q_PROPERTY(double SKC READ SKC)
    Q_PROPERTY(double SKDNDE READ SKDNDE)
    Q_PROPERTY(double SKCNDE READ SKCNDE)
    Q_PROPERTY(double SN READ SN)
    Q_PROPERTY(double SNNDE READ SNNDE)
    Q_PROPERTY(QString SNTYPE READ SNTYPE)
    Q_PROPERTY(double SK READ SK)
    Q_PROPERTY(double SKNDE READ SKNDE)
    Q_PROPERTY(QString SKTYPE READ SKTYPE)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Анализ счета"); }

    double ArticleType() const { return m_articleType; }
    void SetArticleType(double value) { SetFloatValue(m_articleType, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    double Kurs() const { return m_kurs; }
    void SetKurs(double value) { SetFloatValue(m_kurs, value); }
    QString CurrencyKod() const { return m_currencyKod; }
    void SetCurrencyKod(const QString &value) { SetStringValue(m_currencyKod, value); }
    QString DebetKod() const { return m_debetKod; }
    void SetDebetKod(const QString &value) { SetStringValue(m_debetKod, value); }
    QString CreditKod() const { return m_creditKod; }
    void SetCreditKod(const QString &value) { SetStringValue(m_creditKod, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    double SND() const { return m_snd; }
    void SetSND(double value) { SetFloatValue(m_snd, value); }
    double SNC() const { return m_snc; }
    void SetSNC(double value) { SetFloatValue(m_snc, value); }
    double SNDNDE() const { return m_sndNde; }
    void SetSNDNDE(double value) { SetFloatValue(m_sndNde, value); }
    double SNCNDE() const { return m_sncNde; }
    void SetSNCNDE(double value) { SetFloatValue(m_sncNde, value); }
    double OD() const { return m_od; }
    void SetOD(double value) { SetFloatValue(m_od, value); }
    double OC() const { return m_oc; }
    void SetOC(double value) { SetFloatValue(m_oc, value); }
    double ODNDE() const { return m_odNde; }
    void SetODNDE(double value) { SetFloatValue(m_odNde, value); }
    double OCNDE() const { return m_ocNde; }
    void SetOCNDE(double value) { SetFloatValue(m_ocNde, value); }

    // Takes the opening already split into sides. With SND 70, SNC 0, OD 20 and OC 50 the net is
    // 70 - 0 + 20 - 50 = 40.
    double SKD() const { return AnalysisDebit(Kind(), m_snd - m_snc + m_od - m_oc); }
    // The negative of the SKD net, -40 for the same figures; the two have to be changed together.
    double SKC() const { return AnalysisCredit(Kind(), m_snc - m_snd + m_oc - m_od); }
    double SKDNDE() const { return AnalysisDebit(Kind(), m_sndNde - m_sncNde + m_odNde - m_ocNde); }
    double SKCNDE() const { return AnalysisCredit(Kind(), m_sncNde - m_sndNde + m_ocNde - m_odNde); }
    // Reduces the stored debit and credit opening to one figure; SNTYPE is the text that goes with
    // it.
    double SN() const { return Opening(m_snd, m_snc); }
    double SNNDE() const { return Opening(m_sndNde, m_sncNde); }
    QString SNTYPE() const;
    // Works on the computed sides, after the kind's rule has been applied, so it follows later
    // changes to the turnovers or to ArticleType without being set again.
    double SK() const { return Closing(SKD(), SKC()); }
    double SKNDE() const { return Closing(SKDNDE(), SKCNDE()); }
    QString SKTYPE() const;

protected:
    TpdRepAnalysisKart() = default;

private:
    int Kind() const { return int(m_articleType); }
    double Opening(double debit, double credit) const;
    double Closing(double debit, double credit) const;

    double m_articleType = 0;
    TDateTime m_dat;
    // The balance formulas above do not use the rate, so changing it recalculates nothing: the NDE
    // sums have to be set to match.
    double m_kurs = 0;
    QString m_currencyKod;
    QString m_debetKod;
    QString m_creditKod;
    QString m_info;
    double m_snd = 0;
    double m_snc = 0;
    double m_sndNde = 0;
    double m_sncNde = 0;
    double m_od = 0;
    double m_oc = 0;
    double m_odNde = 0;
    double m_ocNde = 0;
};

// The same organisation or contract can occur in many rows, each with another combination of the
// remaining parts, which is why a text read for one row is worth handing to the others.
class TpdRepAnalysisList : public TTypedPDList<TpdRepAnalysis>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdRepAnalysisList, TPDList)

public:
    // The analysis of an account between two dates (currency 0: all
    // currencies together, national sums only). The condition is an SQL
    // condition on the balance table, or empty. The caller frees the list.
    static TpdRepAnalysisList *CreateByAccount(TDMSession *session, const QString &condition, TDateTime dateBegin,
                                               TDateTime dateEnd, TObjectID accountId, TObjectID currencyId);

    // The caller's condition with the restriction to the primary documents
    // of the user's subdivision's organisation (none without a subdivision).
    static QString RestrictedCondition(TDMSession *session, const QString &condition);

protected:
    TpdRepAnalysisList() = default;
};

// The saldo and the analysis classes. Safe to call again.
void RegisterAccountAnalysis();
