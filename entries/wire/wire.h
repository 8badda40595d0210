#pragma once

// An accounting entry moves an amount from the debit of one account to the
// credit of another, in one currency and in national currency, with up to
// five analytic values on each side. Entries of an accounting statement are
// typed in by hand and help the user while typed (analytics, rate and
// national sum follow the account, currency and amount); generated entries
// point at their source document and keep what the generator wrote.

#include "accounts/fin_balance_article.h"
#include "accounts/fin_wire_nsi.h"
#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_cur.h"
#include "model/flow_process.h"
#include "wire/wire_period.h"

class TpdCurrency;
class TpdWireList;

class TpdWire : public TpdFlowLineCur
{
    Q_GADGET
    FW_PD_CLASS(TpdWire, TpdFlowLineCur)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TObjectID dtID READ dtID WRITE SetdtID)
    Q_PROPERTY(TpdWireBalanceArticle *Dt READ Dt)
    Q_PROPERTY(TObjectID ktID READ ktID WRITE SetktID)
    Q_PROPERTY(TpdWireBalanceArticle *Kt READ Kt)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(double Kurs READ Kurs WRITE SetKurs)
    Q_PROPERTY(double PsummCurr READ PsummCurr WRITE SetPsummCurr)
    Q_PROPERTY(double PSumNde READ PSumNde WRITE SetPSumNde)
    Q_PROPERTY(QString Overview READ Overview WRITE SetOverview)
    Q_PROPERTY(TObjectID ad1 READ ad1 WRITE Setad1)
    Q_PROPERTY(TObjectID ad2 READ ad2 WRITE Setad2)
    Q_PROPERTY(TObjectID ad3 READ ad3 WRITE Setad3)
    Q_PROPERTY(TObjectID ad4 READ ad4 WRITE Setad4)
    Q_PROPERTY(TObjectID ad5 READ ad5 WRITE Setad5)
    Q_PROPERTY(TObjectID ak1 READ ak1 WRITE Setak1)
    Q_PROPERTY(TObjectID ak2 READ ak2 WRITE Setak2)
    Q_PROPERTY(TObjectID ak3 READ ak3 WRITE Setak3)
    Q_PROPERTY(TObjectID ak4 READ ak4 WRITE Setak4)
    Q_PROPERTY(TObjectID ak5 READ ak5 WRITE Setak5)
    Q_PROPERTY(TpdWireNsi *AnD1 READ AnD1)
    Q_PROPERTY(TpdWireNsi *AnD2 READ AnD2)
    Q_PROPERTY(TpdWireNsi *AnD3 READ AnD3)
    Q_PROPERTY(TpdWireNsi *AnD4 READ AnD4)
    Q_PROPERTY(TpdWireNsi *AnD5 READ AnD5)
    Q_PROPERTY(TpdWireNsi *AnK1 READ AnK1)
    Q_PROPERTY(TpdWireNsi *AnK2 READ AnK2)
    Q_PROPERTY(TpdWireNsi *AnK3 READ AnK3)
    Q_PROPERTY(TpdWireNsi *AnK4 READ AnK4)
    Q_PROPERTY(TpdWireNsi *AnK5 READ AnK5)
    Q_PROPERTY(TObjectID DocInId READ DocInId WRITE SetDocInId)
    Q_PROPERTY(TObjectID DocLineInId READ DocLineInId WRITE SetDocLineInId)
    Q_PROPERTY(TObjectID WirePeriodID READ WirePeriodID WRITE SetWirePeriodID)
    Q_PROPERTY(TpdWirePeriod *WirePeriod READ WirePeriod)
    Q_PROPERTY(TObjectID SpravkaDocId READ SpravkaDocId WRITE SetSpravkaDocId)
    Q_PROPERTY(TObjectID FlowProcessInID READ FlowProcessInID WRITE SetFlowProcessInID)
    Q_PROPERTY(TpdProcessIn *FlowProcessIn READ FlowProcessIn)
    Q_PROPERTY(TDateTime SaldoDateBeg READ SaldoDateBeg WRITE SetSaldoDateBeg)
    Q_PROPERTY(TDateTime SaldoDateEnd READ SaldoDateEnd WRITE SetSaldoDateEnd)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Проводки"); }
    static int GetTreeNodeID() { return 1243; }

    static constexpr int Slots = TpdWireBalanceArticle::SlotCount;
    enum TSide
    {
        Debit,
        Credit
    };

    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }

    TObjectID dtID() const { return m_accountId[Debit]; }
    void SetdtID(TObjectID value) { SetAccount(Debit, value); }
    TpdWireBalanceArticle *Dt() { return Account(Debit); }
    TObjectID ktID() const { return m_accountId[Credit]; }
    void SetktID(TObjectID value) { SetAccount(Credit, value); }
    TpdWireBalanceArticle *Kt() { return Account(Credit); }
    TObjectID AccountId(TSide side) const { return m_accountId[side]; }
    TpdWireBalanceArticle *Account(TSide side) { return GetRefObject(m_account[side], m_accountId[side]); }

    TObjectID CurrencyId() const { return m_currencyId; }
    void SetCurrencyId(TObjectID value);
    TpdCurrency *Currency();
    TpdCurrency *GetCurrency() override { return Currency(); }
    TpdCurrency *GetNationalCurrency() override;
    double Kurs() const { return m_kurs; }
    void SetKurs(double value);
    double PsummCurr() const { return m_psumCurr; }
    void SetPsummCurr(double value);
    double PSumNde() const { return m_psumNde; }
    void SetPSumNde(double value) { SetFloatValue(m_psumNde, value); }
    QString Overview() const { return m_overview; }
    void SetOverview(const QString &value) { SetStringValue(m_overview, value); }

    // Analytic value of a side at slot 1..5.
    TObjectID Analytic(TSide side, int slot) const { return m_anId[side][slot - 1]; }
    void SetAnalytic(TSide side, int slot, TObjectID value)
    {
        SetRefIDValue(m_anId[side][slot - 1], m_an[side][slot - 1], value);
    }
    TpdWireNsi *AnalyticRecord(TSide side, int slot)
    {
        return GetRefObject(m_an[side][slot - 1], m_anId[side][slot - 1]);
    }
#define WIRE_ANALYTIC(n)                                                                                               \
    TObjectID ad##n() const                                                                                            \
    {                                                                                                                  \
        return Analytic(Debit, n);                                                                                     \
    }                                                                                                                  \
    void Setad##n(TObjectID value)                                                                                     \
    {                                                                                                                  \
        SetAnalytic(Debit, n, value);                                                                                  \
    }                                                                                                                  \
    TObjectID ak##n() const                                                                                            \
    {                                                                                                                  \
        return Analytic(Credit, n);                                                                                    \
    }                                                                                                                  \
    void Setak##n(TObjectID value)                                                                                     \
    {                                                                                                                  \
        SetAnalytic(Credit, n, value);                                                                                 \
    }                                                                                                                  \
    TpdWireNsi *AnD##n()                                                                                               \
    {                                                                                                                  \
        return AnalyticRecord(Debit, n);                                                                               \
    }                                                                                                                  \
    TpdWireNsi *AnK##n()                                                                                               \
    {                                                                                                                  \
        return AnalyticRecord(Credit, n);                                                                              \
    }
    WIRE_ANALYTIC(1)
    WIRE_ANALYTIC(2)
    WIRE_ANALYTIC(3)
    WIRE_ANALYTIC(4)
    WIRE_ANALYTIC(5)
#undef WIRE_ANALYTIC

    TObjectID DocInId() const
    {
        return m_docInId;
    }
    void SetDocInId(TObjectID value)
    {
        SetIDValue(m_docInId, value);
    }
    TObjectID DocLineInId() const
    {
        return m_docLineInId;
    }
    void SetDocLineInId(TObjectID value)
    {
        SetIDValue(m_docLineInId, value);
    }
    TObjectID WirePeriodID() const
    {
        return m_periodId;
    }
    void SetWirePeriodID(TObjectID value)
    {
        SetRefIDValue(m_periodId, m_period, value);
    }
    TpdWirePeriod *WirePeriod();
    // The statement the entry is a line of: the line's document column.
    TObjectID SpravkaDocId()
    {
        return GetDocId();
    }
    void SetSpravkaDocId(TObjectID value);
    TObjectID FlowProcessInID() const
    {
        return m_processId;
    }
    void SetFlowProcessInID(TObjectID value)
    {
        SetRefIDValue(m_processId, m_process, value);
    }
    TpdProcessIn *FlowProcessIn();
    TDateTime SaldoDateBeg() const
    {
        return m_saldoBeg;
    }
    void SetSaldoDateBeg(TDateTime value)
    {
        m_saldoBeg = value;
    }
    TDateTime SaldoDateEnd() const
    {
        return m_saldoEnd;
    }
    void SetSaldoDateEnd(TDateTime value)
    {
        m_saldoEnd = value;
    }

    const TPDClass *DocClass() override;

    // Analytics of a side from the statement's previous entry: each of this
    // entry's ten values that is a dictionary placeholder of one of that
    // entry's records of the side becomes the record.
    void CopyPrevAnalytics(TSide side);
    // PSumNde = PsummCurr * Kurs rounded in the national currency.
    void RecalcPSumNde();
    // The currency of the statement's previous entry, else the national one.
    TObjectID GetDefaultCurrencyId();
    // Writes the opening entries of a period from the closing balances of the
    // period before it, replacing those of an earlier run.
    static void CarryOverBalances(TDMSession *session, TObjectID periodId);

protected:
    TpdWire() = default;

private:
    // Whether the typing helpers apply: an idle entry of a statement.
    bool IsEditedStatementEntry()
    {
        return IsIdle() && !GetDocId().isNull();
    }
    void SetAccount(TSide side, TObjectID value);
    // The statement's entries as "PrevWireFromSpravka" gives them.
    TpdWireList *PreviousEntries();

    TDateTime m_dat;
    TObjectID m_accountId[2];
    TpdWireBalanceArticle *m_account[2] = {};
    TObjectID m_currencyId;
    TPDObject *m_currency = nullptr;
    TpdCurrency *m_national = nullptr;
    double m_kurs = 0;
    double m_psumCurr = 0;
    double m_psumNde = 0;
    QString m_overview;
    TObjectID m_anId[2][Slots];
    TpdWireNsi *m_an[2][Slots] = {};
    TObjectID m_docInId;
    TObjectID m_docLineInId;
    TObjectID m_periodId;
    TpdWirePeriod *m_period = nullptr;
    TObjectID m_processId;
    TpdProcessIn *m_process = nullptr;
    TDateTime m_saldoBeg;
    TDateTime m_saldoEnd;
};

class TpdWireList : public TTypedPDList<TpdWire, TpdFlowLineCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdWireList, TpdFlowLineCurList)

public:
    // The entries a named query file of the entry table gives for vars
    // (script variables, bound by the same names).
    static TpdWireList *CreateBySQLFile(TFWObject *owner, const QString &queryName, const QVariantMap &vars);
    // The balances of an account at the end of the day before dat, one
    // entry per currency and analytic combination. analytics: up to five
    // ";"-separated "1"/"0" flags (break down by that position).
    static TpdWireList *CreateOstList(TFWObject *owner, const QString &analytics, const QString &owner_, bool breakDown,
                                      TObjectID currencyId, TObjectID accountId, TDateTime dat);
    // The script variables CreateOstList runs its query with.
    static QVariantMap OstListParams(TDMSession *session, const QString &analytics, const QString &owner_,
                                     bool breakDown, TObjectID currencyId, TObjectID accountId, TDateTime dat);
    // The entries of document docId made under process processId.
    static TpdWireList *CreateByDocId(TFWObject *owner, TObjectID docId, TObjectID processId);

protected:
    TpdWireList() = default;
};

class TdmWire : public TdmFlowLineCur3
{
    Q_GADGET
    FW_DM_CLASS(TdmWire)

public:
    QString GetTableName() override { return QStringLiteral("wire"); }
    QString GetIDFieldName() override { return QStringLiteral("wire_id"); }
    QString GetDocColumn() override { return QStringLiteral("spravka_doc_id"); }
    QString GetDocTable() override { return QStringLiteral("FIN_SPRAVKA_DOC"); }

protected:
    explicit TdmWire(TDMSession *session) : TdmFlowLineCur3(session) {}
    void DeclareColumns() override;
};

// Nets mirror entries (same currency, accounts and the sides' analytics
// swapped) into the earlier one of each pair and drops the later; the order
// of what remains is kept. Returns the entries left, in list order.
QList<TpdWire *> NetMirrorEntries(TpdWireList *balances);

void RegisterWires();
void UnregisterWires();
