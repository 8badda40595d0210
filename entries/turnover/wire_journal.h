#pragma once

// The turnover sheet of one account over a period, built in memory from the
// entries and never stored: per combination of the chosen analytic values
// (and per date when asked) the opening balance, the debit and credit
// turnovers split by correspondent account and the closing balance, in
// national currency and in the entries' currency.

#include "accounts/fin_balance_article.h"
#include "accounts/fin_wire_nsi.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "fw_typed_pdlist.h"

class TpdCurrency;
class TpdWire;

// The turnover with one correspondent account.
class TpdWireJournalLine : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdWireJournalLine, TPDObject)
    Q_PROPERTY(TObjectID BalanceArticleID READ BalanceArticleID WRITE SetBalanceArticleID)
    Q_PROPERTY(TpdWireBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(double PSumNde READ PSumNde WRITE SetPSumNde)
    Q_PROPERTY(double PSumCur READ PSumCur WRITE SetPSumCur)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    TObjectID BalanceArticleID() const { return m_accountId; }
    void SetBalanceArticleID(TObjectID value) { SetRefIDValue(m_accountId, m_account, value); }
    TpdWireBalanceArticle *BalanceArticle() { return GetRefObject(m_account, m_accountId); }
    double PSumNde() const { return m_psumNde; }
    void SetPSumNde(double value) { SetFloatValue(m_psumNde, value); }
    double PSumCur() const { return m_psumCur; }
    void SetPSumCur(double value) { SetFloatValue(m_psumCur, value); }

    void Save() override {}

protected:
    TpdWireJournalLine() = default;

private:
    TObjectID m_accountId;
    TpdWireBalanceArticle *m_account = nullptr;
    double m_psumNde = 0;
    double m_psumCur = 0;
};

class TpdWireJournalLineList : public TTypedPDList<TpdWireJournalLine>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdWireJournalLineList, TPDList)

public:
    // The line of the account, or null.
    TpdWireJournalLine *Find(TObjectID accountId);
    // A new line of the account at the end.
    TpdWireJournalLine *Add(TObjectID accountId);

protected:
    TpdWireJournalLineList() = default;
};

// One record of the sheet; it owns its two lists of correspondent lines.
class TpdWireJournal : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdWireJournal, TPDObject)
    Q_PROPERTY(TObjectID BalanceArticleID READ BalanceArticleID WRITE SetBalanceArticleID)
    Q_PROPERTY(TpdWireBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(TObjectID An1ID READ An1ID WRITE SetAn1ID)
    Q_PROPERTY(TObjectID An2ID READ An2ID WRITE SetAn2ID)
    Q_PROPERTY(TObjectID An3ID READ An3ID WRITE SetAn3ID)
    Q_PROPERTY(TObjectID An4ID READ An4ID WRITE SetAn4ID)
    Q_PROPERTY(TObjectID An5ID READ An5ID WRITE SetAn5ID)
    Q_PROPERTY(TpdWireNsi *An1 READ An1)
    Q_PROPERTY(TpdWireNsi *An2 READ An2)
    Q_PROPERTY(TpdWireNsi *An3 READ An3)
    Q_PROPERTY(TpdWireNsi *An4 READ An4)
    Q_PROPERTY(TpdWireNsi *An5 READ An5)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double SaldoBegDebNde READ SaldoBegDebNde WRITE SetSaldoBegDebNde)
    Q_PROPERTY(double SaldoBegKrtNde READ SaldoBegKrtNde WRITE SetSaldoBegKrtNde)
    Q_PROPERTY(double SaldoBegDebCur READ SaldoBegDebCur WRITE SetSaldoBegDebCur)
    Q_PROPERTY(double SaldoBegKrtCur READ SaldoBegKrtCur WRITE SetSaldoBegKrtCur)
    Q_PROPERTY(double OborotDebNde READ OborotDebNde WRITE SetOborotDebNde)
    Q_PROPERTY(double OborotKrtNde READ OborotKrtNde WRITE SetOborotKrtNde)
    Q_PROPERTY(double OborotDebCur READ OborotDebCur WRITE SetOborotDebCur)
    Q_PROPERTY(double OborotKrtCur READ OborotKrtCur WRITE SetOborotKrtCur)
    Q_PROPERTY(double SaldoEndDebNde READ SaldoEndDebNde)
    Q_PROPERTY(double SaldoEndKrtNde READ SaldoEndKrtNde)
    Q_PROPERTY(double SaldoEndDebCur READ SaldoEndDebCur)
    Q_PROPERTY(double SaldoEndKrtCur READ SaldoEndKrtCur)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static constexpr int Slots = TpdWireBalanceArticle::SlotCount;

    // The sums of the record by name, for the setters below.
    enum TSum
    {
        BegDebNde,
        BegKrtNde,
        BegDebCur,
        BegKrtCur,
        DebNde,
        KrtNde,
        DebCur,
        KrtCur,
        SumCount
    };

    TObjectID BalanceArticleID() const { return m_accountId; }
    void SetBalanceArticleID(TObjectID value);
    TpdWireBalanceArticle *BalanceArticle() { return GetRefObject(m_account, m_accountId); }
    TObjectID AnID(int slot) const { return m_anId[slot - 1]; }
    void SetAnID(int slot, TObjectID value) { SetRefIDValue(m_anId[slot - 1], m_an[slot - 1], value); }
    TpdWireNsi *An(int slot) { return GetRefObject(m_an[slot - 1], m_anId[slot - 1]); }
#define JOURNAL_ANALYTIC(n)                                                                                            \
    TObjectID An##n##ID() const                                                                                        \
    {                                                                                                                  \
        return AnID(n);                                                                                                \
    }                                                                                                                  \
    void SetAn##n##ID(TObjectID value)                                                                                 \
    {                                                                                                                  \
        SetAnID(n, value);                                                                                             \
    }                                                                                                                  \
    TpdWireNsi *An##n()                                                                                                \
    {                                                                                                                  \
        return An(n);                                                                                                  \
    }
    JOURNAL_ANALYTIC(1)
    JOURNAL_ANALYTIC(2)
    JOURNAL_ANALYTIC(3)
    JOURNAL_ANALYTIC(4)
    JOURNAL_ANALYTIC(5)
#undef JOURNAL_ANALYTIC

    TObjectID CurrencyId() const
    {
        return m_currencyId;
    }
    void SetCurrencyId(TObjectID value)
    {
        SetRefIDValue(m_currencyId, m_currency, value);
    }
    TpdCurrency *Currency();
    TDateTime Dat() const
    {
        return m_dat;
    }
    void SetDat(TDateTime value)
    {
        SetDateTimeValue(m_dat, value);
    }

    double Sum(TSum which) const
    {
        return m_sum[which];
    }
    // Setting an opening balance or a turnover of an idle record recomputes
    // the closing balance.
    void SetSum(TSum which, double value);
    void AddSum(TSum which, double value)
    {
        SetSum(which, m_sum[which] + value);
    }
    double SaldoBegDebNde() const
    {
        return Sum(BegDebNde);
    }
    void SetSaldoBegDebNde(double value)
    {
        SetSum(BegDebNde, value);
    }
    double SaldoBegKrtNde() const
    {
        return Sum(BegKrtNde);
    }
    void SetSaldoBegKrtNde(double value)
    {
        SetSum(BegKrtNde, value);
    }
    double SaldoBegDebCur() const
    {
        return Sum(BegDebCur);
    }
    void SetSaldoBegDebCur(double value)
    {
        SetSum(BegDebCur, value);
    }
    double SaldoBegKrtCur() const
    {
        return Sum(BegKrtCur);
    }
    void SetSaldoBegKrtCur(double value)
    {
        SetSum(BegKrtCur, value);
    }
    double OborotDebNde() const
    {
        return Sum(DebNde);
    }
    void SetOborotDebNde(double value)
    {
        SetSum(DebNde, value);
    }
    double OborotKrtNde() const
    {
        return Sum(KrtNde);
    }
    void SetOborotKrtNde(double value)
    {
        SetSum(KrtNde, value);
    }
    double OborotDebCur() const
    {
        return Sum(DebCur);
    }
    void SetOborotDebCur(double value)
    {
        SetSum(DebCur, value);
    }
    double OborotKrtCur() const
    {
        return Sum(KrtCur);
    }
    void SetOborotKrtCur(double value)
    {
        SetSum(KrtCur, value);
    }
    double SaldoEndDebNde() const
    {
        return m_endDebNde;
    }
    double SaldoEndKrtNde() const
    {
        return m_endKrtNde;
    }
    double SaldoEndDebCur() const
    {
        return m_endDebCur;
    }
    double SaldoEndKrtCur() const
    {
        return m_endKrtCur;
    }

    // The closing balance by the account's balance type: 1 active (debit),
    // 2 passive (credit, negated), 0 by the sign of the national balance.
    void RecalcSaldoEnd();
    // Places an opening balance (debit positive) by the balance type.
    void PlaceSaldoBeg(double nde, double cur);
    // The account's balance type; the builder of a journal gives it once for
    // all its records instead of each record loading the account.
    int TypeBal();
    void AssumeTypeBal(int value)
    {
        m_typeBal = value;
    }

    // The correspondent credit accounts of the debit turnover and the
    // correspondent debit accounts of the credit turnover.
    TpdWireJournalLineList *DebetLines();
    TpdWireJournalLineList *CreditLines();
    bool IsEmpty();

    void Save() override {}

protected:
    TpdWireJournal() = default;

private:
    TObjectID m_accountId;
    TpdWireBalanceArticle *m_account = nullptr;
    TObjectID m_anId[Slots];
    TpdWireNsi *m_an[Slots] = {};
    TObjectID m_currencyId;
    TPDObject *m_currency = nullptr;
    TDateTime m_dat;
    double m_sum[SumCount] = {};
    double m_endDebNde = 0;
    double m_endKrtNde = 0;
    double m_endDebCur = 0;
    double m_endKrtCur = 0;
    int m_typeBal = -1;
    TpdWireJournalLineList *m_debetLines = nullptr;
    TpdWireJournalLineList *m_creditLines = nullptr;
};

class TpdWireJournalList : public TTypedPDList<TpdWireJournal>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdWireJournalList, TPDList)

public:
    // The journal of an account over dates datBeg..datEnd. keyFields: the
    // ";"-separated properties that break the journal down ("CurrencyId",
    // "Dat", "An1ID".."An5ID"); currencyId and analyticId 0 (null) for all;
    // owner_ empty for every owner. Failures of the scripts propagate.
    static TpdWireJournalList *CreateJournalDebet(TFWObject *owner, const QString &keyFields, TObjectID accountId,
                                                  TObjectID currencyId, TObjectID analyticId, TDateTime datBeg,
                                                  TDateTime datEnd, const QString &owner_, bool byDat,
                                                  bool withoutSpravka);
    // The script variables "CreateJournalDebet" runs with.
    static QVariantMap JournalParams(TObjectID accountId, TObjectID currencyId, TObjectID analyticId, TDateTime datBeg,
                                     TDateTime datEnd, const QString &owner_, bool byDat, bool withoutSpravka);

protected:
    TpdWireJournalList() = default;
};

void RegisterWireJournals();
void UnregisterWireJournals();
