#pragma once

// The saldo of an account: the sums that the balance table holds on one side
// of one account before a date, grouped by currency and, as asked, by
// organisation with contract and appendix, by financial article, by
// analytics and by responsible person. Computed by one query, never stored.

#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "fw_typed_pdlist.h"
#include "sql/sql_object3.h"

// The parameters of one saldo query; created empty, freed by the caller.
struct TSaldoParam
{
    TDateTime Date;       // only entries dated strictly before it count
    TObjectID ArticleID;  // the account whose side is summed
    TObjectID CurrencyID; // 0: all currencies
    bool ByOrg = false;   // organisation, contract and appendix
    bool ByFinArticle = false;
    bool ByFinAnalitica = false;
    bool ByMol = false;
    QString OrgList;        // "(1,2)" or empty
    QString FinArticleList; // likewise
    QString MolList;        // likewise
    QString Condition;      // an SQL condition on fin_balance, or empty
};

// The side a saldo sums.
enum class TSaldoSide
{
    Debit = 1,
    Credit = 2
};

class TpdSaldo : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdSaldo, TPDObject)
    Q_PROPERTY(int SaldoType READ SaldoType WRITE SetSaldoType)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TObjectID ContractID READ ContractID WRITE SetContractID)
    Q_PROPERTY(TObjectID EnclosureID READ EnclosureID WRITE SetEnclosureID)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(TObjectID FinAnaliticaID READ FinAnaliticaID WRITE SetFinAnaliticaID)
    Q_PROPERTY(TObjectID MolID READ MolID WRITE SetMolID)
    Q_PROPERTY(double Saldo READ Saldo WRITE SetSaldo)
    Q_PROPERTY(double SaldoNde READ SaldoNde WRITE SetSaldoNde)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Сальдо"); }

    int SaldoType() const { return m_saldoType; }
    void SetSaldoType(int value) { SetIntegerValue(m_saldoType, value); }
    TObjectID CurrencyID() const { return m_currencyId; }
    void SetCurrencyID(TObjectID value) { SetIDValue(m_currencyId, value); }
    TObjectID OrgID() const { return m_orgId; }
    void SetOrgID(TObjectID value) { SetIDValue(m_orgId, value); }
    TObjectID ContractID() const { return m_contractId; }
    void SetContractID(TObjectID value) { SetIDValue(m_contractId, value); }
    TObjectID EnclosureID() const { return m_enclosureId; }
    void SetEnclosureID(TObjectID value) { SetIDValue(m_enclosureId, value); }
    TObjectID FinArticleID() const { return m_finArticleId; }
    void SetFinArticleID(TObjectID value) { SetIDValue(m_finArticleId, value); }
    TObjectID FinAnaliticaID() const { return m_finAnaliticaId; }
    void SetFinAnaliticaID(TObjectID value) { SetIDValue(m_finAnaliticaId, value); }
    TObjectID MolID() const { return m_molId; }
    void SetMolID(TObjectID value) { SetIDValue(m_molId, value); }
    double Saldo() const { return m_saldo; }
    void SetSaldo(double value) { SetFloatValue(m_saldo, value); }
    double SaldoNde() const { return m_saldoNde; }
    void SetSaldoNde(double value) { SetFloatValue(m_saldoNde, value); }
    int Tag() const { return m_tag; }
    void SetTag(int value) { m_tag = value; }

protected:
    TpdSaldo() = default;

private:
    int m_saldoType = 0;
    TObjectID m_currencyId;
    TObjectID m_orgId;
    TObjectID m_contractId;
    TObjectID m_enclosureId;
    TObjectID m_finArticleId;
    TObjectID m_finAnaliticaId;
    TObjectID m_molId;
    double m_saldo = 0;
    double m_saldoNde = 0;
    int m_tag = 0;
};

class TpdSaldoList : public TTypedPDList<TpdSaldo>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdSaldoList, TPDList)

public:
    static TpdSaldoList *CreateSrSaldo(TDMSession *session, const TSaldoParam &param);
    static TpdSaldoList *CreateObSaldo(TDMSession *session, const TSaldoParam &param);
    // The debit rows followed by the credit rows, as the queries give them.
    static TpdSaldoList *CreateSaldo(TDMSession *session, const TSaldoParam &param);

protected:
    TpdSaldoList() = default;

private:
    static TpdSaldoList *CreateOfSide(TDMSession *session, const TSaldoParam &param, TSaldoSide side);
};

class IDMSaldo
{
public:
    virtual ~IDMSaldo() = default;
    virtual void SelectSrSaldo(const TSaldoParam &param) = 0;
    virtual void SelectObSaldo(const TSaldoParam &param) = 0;
};

class TdmSaldo : public TSQLObject2, public IDMSaldo
{
    Q_GADGET
    FW_DM_CLASS(TdmSaldo)

public:
    QString GetTableName() override { return QStringLiteral("fin_balance"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;
    void SelectSrSaldo(const TSaldoParam &param) override;
    void SelectObSaldo(const TSaldoParam &param) override;

    // The statement of one side, with the date written in the session's format.
    QString SaldoSQL(const TSaldoParam &param, TSaldoSide side);

protected:
    explicit TdmSaldo(TDMSession *session) : TSQLObject2(session) {}
};

// The classes and the mapper. Safe to call again.
void RegisterSaldo();
