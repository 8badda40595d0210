#pragma once

// Bank services: each binds a money holder, a bank account of an
// organisation (kind "Банк") or a cashier in one currency (kind "Касса"),
// to the ledger account its money is booked on.

#include "accounts/fin_balance_article.h"
#include "bank/ref_bank_acc.h"
#include "nsi/ref_nsi.h"
#include "staff/ref_employes.h"

class TpdBankServ : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdBankServ, TpdBaseNsi)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID BalanceArticleId READ BalanceArticleId WRITE SetBalanceArticleId)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle WRITE SetBalanceArticle)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod WRITE SetBalanceArticleKod)
    Q_PROPERTY(TObjectID BankAccId READ BankAccId WRITE SetBankAccId)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc WRITE SetBankAcc)
    Q_PROPERTY(int TypeZap READ TypeZap WRITE SetTypeZap)
    Q_PROPERTY(TPickObject *TypeZapDataSet READ TypeZapDataSet)
    Q_PROPERTY(TObjectID MolID READ MolID WRITE SetMolID)
    Q_PROPERTY(TpdMol *Mol READ Mol)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Сервис по задаче банк-касса"); }
    static int GetTreeNodeID() { return 1244; }

    // The kinds by their stored value: 0 "Банк", 1 "Касса".
    enum TKind
    {
        Bank = 0,
        Cash = 1
    };
    static const QStringList &TypeZapNames();

    TObjectID OrgID() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyID(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TObjectID BalanceArticleId() const { return ObjectIDDef(m_balanceArticle, m_balanceArticleId); }
    void SetBalanceArticleId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_balanceArticleId, m_balanceArticle), m_balanceArticle, value);
    }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_balanceArticle, m_balanceArticleId); }
    // Takes the account's identifier (none: 0).
    void SetBalanceArticle(TpdBalanceArticle *value) { SetBalanceArticleId(value ? value->GetID() : TObjectID()); }
    QString BalanceArticleKod();
    // The same code changes nothing, an empty one clears the account, another
    // one takes the account of that code; a code no account has abandons the
    // assignment silently and the old account stays.
    void SetBalanceArticleKod(const QString &value);
    TObjectID BankAccId() const { return ObjectIDDef(m_bankAcc, m_bankAccId); }
    // Another account on an idle object brings that account's currency.
    void SetBankAccId(TObjectID value);
    TpdOrgBankAcc *BankAcc() { return GetRefObject(m_bankAcc, m_bankAccId); }
    void SetBankAcc(TpdOrgBankAcc *value) { SetBankAccId(value ? value->GetID() : TObjectID()); }
    int TypeZap() const { return m_typeZap; }
    void SetTypeZap(int value);
    // The kind as a pick of its two names, made on first use.
    TPickObject *TypeZapDataSet();
    TObjectID MolID() const { return ObjectIDDef(m_mol, m_molId); }
    void SetMolID(TObjectID value) { SetRefIDValue(SyncRefID(m_molId, m_mol), m_mol, value); }
    TpdMol *Mol() { return GetRefObject(m_mol, m_molId); }

protected:
    TpdBankServ() = default;

private:
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_balanceArticleId;
    TpdBalanceArticle *m_balanceArticle = nullptr;
    TObjectID m_bankAccId;
    TpdOrgBankAcc *m_bankAcc = nullptr;
    int m_typeZap = 0;
    TPickObject *m_typeZapDataSet = nullptr;
    TObjectID m_molId;
    TpdMol *m_mol = nullptr;
};

class TpdBankServList : public TTypedPDList<TpdBankServ>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBankServList, TPDList)

protected:
    TpdBankServList() = default;
};

class IDMBankServ
{
public:
    virtual ~IDMBankServ() = default;
    virtual void SelectByBankAcc(TObjectID bankAccId) = 0;
    // The services of kind "Касса" of the cashier in the currency.
    virtual void SelectCashOfMol(TObjectID molId, TObjectID currencyId) = 0;
};

class TdmBankServ : public TdmBaseNsi, public IDMBankServ
{
    Q_GADGET
    FW_DM_CLASS(TdmBankServ)

public:
    void SelectByBankAcc(TObjectID bankAccId) override;
    void SelectCashOfMol(TObjectID molId, TObjectID currencyId) override;

protected:
    explicit TdmBankServ(TDMSession *session);
};

// The bank services of a bank account.
TpdBankServList *CreateBankServListOfAccount(TFWObject *owner, TObjectID bankAccId);
// The services of kind "Касса" of a cashier in a currency: a cash money
// document takes the ledger account of the first one.
TpdBankServList *CreateBankServListOfMol(TFWObject *owner, TObjectID molId, TObjectID currencyId);
// The list's current item.
TpdBankServ *CurrentBankServ(TPDList *list);

// The class, its mapper, the table and the node of the settings form; safe to call again.
void RegisterBankServices();
