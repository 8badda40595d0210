#pragma once

// The accounts that organisations (the own one included) hold at banks.

#include "bank/ref_banks.h"
#include "org/ref_org.h"

class TpdOrgBankAcc : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdOrgBankAcc, TpdBaseNsi)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(QString BankAcc READ BankAcc WRITE SetBankAcc)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(QString BankAccKor READ BankAccKor WRITE SetBankAccKor)
    Q_PROPERTY(TObjectID BankId READ BankId WRITE SetBankId)
    Q_PROPERTY(TpdBanks *Bank READ Bank)
    Q_PROPERTY(TObjectID BankKorrId READ BankKorrId WRITE SetBankKorrId)
    Q_PROPERTY(TpdBanks *BankKorr READ BankKorr)

public:
    static QString GetClassCaption() { return QStringLiteral("Банковские счета организации"); }

    // An account filled from the first account of the organisation in the
    // currency (identifier 0 when there is none).
    static TpdOrgBankAcc *CreateByOrgCurrency(TDMSession *session, TObjectID orgId, TObjectID currencyId);
    // Whether an account of any organisation, in any state (hidden ones
    // too), has exactly this number.
    static bool NumberExists(TDMSession *session, const QString &bankAcc);

    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    QString BankAcc() const { return m_bankAcc; }
    // While idle the code follows the number; an account held as another
    // object's reference takes the number as a look-up instead.
    void SetBankAcc(const QString &value);
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    QString BankAccKor() const { return m_bankAccKor; }
    void SetBankAccKor(const QString &value) { SetStringValue(m_bankAccKor, value); }
    TObjectID BankId() const { return ObjectIDDef(m_bank, m_bankId); }
    void SetBankId(TObjectID value);
    TpdBanks *Bank() { return GetRefObject(m_bank, m_bankId); }
    TObjectID BankKorrId() const { return ObjectIDDef(m_bankKorr, m_bankKorrId); }
    void SetBankKorrId(TObjectID value) { SetRefIDValue(SyncRefID(m_bankKorrId, m_bankKorr), m_bankKorr, value); }
    TpdBanks *BankKorr() { return GetRefObject(m_bankKorr, m_bankKorrId); }

    // [BankAcc, CurrencyId].
    QVariant GetKeyValue() const override;
    void SetKeyValue(const QVariant &value) override;
    // An array (number, currency) or a number alone.
    bool LoadByKeyValue(const QVariant &value) override;
    // The number exactly as stored.
    bool LoadByBankAcc(const QString &bankAcc);
    // The number without outer blanks and letter case, the bank's code and the currency.
    bool LoadByBankAccAndBankKod(const QString &bankAcc, const QString &bankKod, TObjectID currencyId);

protected:
    TpdOrgBankAcc() = default;

private:
    // The number, "/" and the bank's code.
    QString DerivedKod(const QString &bankAcc);

    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    QString m_bankAcc;
    QString m_name;
    QString m_bankAccKor;
    TObjectID m_bankId;
    TpdBanks *m_bank = nullptr;
    TObjectID m_bankKorrId;
    TpdBanks *m_bankKorr = nullptr;
};

class TpdOrgBankAccList : public TTypedPDList<TpdOrgBankAcc>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdOrgBankAccList, TPDList)

public:
    static TpdOrgBankAccList *CreateByOrg(TFWObject *owner, TObjectID orgId);
    // With a currency: its accounts and those without a currency.
    static TpdOrgBankAccList *CreateByOrgCurrency(TFWObject *owner, TObjectID orgId, TObjectID currencyId);
    static TpdOrgBankAccList *CreateByBank(TFWObject *owner, TObjectID bankId);
    static TpdOrgBankAccList *CreateByBankKodCurrency(TFWObject *owner, const QString &bankKod, TObjectID currencyId,
                                                      TObjectID orgId);
    // The first account of CreateByOrgCurrency, 0 when there is none.
    static TObjectID GetFirstIdByOrgCurrency(TFWObject *owner, TObjectID orgId, TObjectID currencyId);

protected:
    TpdOrgBankAccList() = default;
};

// The selections of the accounts; each one leaves out the records whose
// state hides them from the reference books.
class IDMOrgBankAcc
{
public:
    virtual ~IDMOrgBankAcc() = default;
    virtual void SelectByOrg(TObjectID orgId) = 0;
    virtual void SelectByBank(TObjectID bankId) = 0;
    virtual void SelectByBankAcc(const QString &bankAcc) = 0;
    virtual void SelectByOrgCurrency(TObjectID orgId, TObjectID currencyId) = 0;
    virtual void SelectByBankAccCurrency(const QString &bankAcc, TObjectID currencyId) = 0;
    virtual void SelectByBankAccBankKod(const QString &bankAcc, const QString &bankKod, TObjectID currencyId) = 0;
    virtual void SelectByCurrencyBankKod(const QString &bankKod, TObjectID currencyId, TObjectID orgId) = 0;
    // Not a selection: the status filter does not apply.
    virtual bool BankAccExists(const QString &bankAcc) = 0;
};

class TdmOrgBankAcc : public TdmBaseNsi, public IDMOrgBankAcc
{
    Q_GADGET
    FW_DM_CLASS(TdmOrgBankAcc)

public:
    void SelectByOrg(TObjectID orgId) override;
    void SelectByBank(TObjectID bankId) override;
    void SelectByBankAcc(const QString &bankAcc) override;
    void SelectByOrgCurrency(TObjectID orgId, TObjectID currencyId) override;
    void SelectByBankAccCurrency(const QString &bankAcc, TObjectID currencyId) override;
    void SelectByBankAccBankKod(const QString &bankAcc, const QString &bankKod, TObjectID currencyId) override;
    void SelectByCurrencyBankKod(const QString &bankKod, TObjectID currencyId, TObjectID orgId) override;
    bool BankAccExists(const QString &bankAcc) override;

protected:
    explicit TdmOrgBankAcc(TDMSession *session);

private:
    // The rows meeting the condition, without the hidden ones.
    void SelectWhere(const QString &condition, const QVariantMap &values);
};

void RegisterOrgBankAccounts();
