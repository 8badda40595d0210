#pragma once

// Contracts with counterparties and their appendices: a two-level tree in
// which an appendix is a contract whose parent is the contract. Debt
// records and money-document lines point to either; invoices and debt
// records move the contract's invoiced total.

#include "articles/fin_article.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"

class TpdContractList;

class TpdContract : public TpdObjectParent
{
    Q_GADGET
    FW_PD_CLASS(TpdContract, TpdObjectParent)
    Q_PROPERTY(double Num READ Num WRITE SetNum)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(TObjectID OrgKontrID READ OrgKontrID WRITE SetOrgKontrID)
    Q_PROPERTY(TpdOrg *OrgKontr READ OrgKontr)
    Q_PROPERTY(QString OrgKontrName READ OrgKontrName)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString Content READ Text WRITE SetText)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)
    Q_PROPERTY(double ConditionPay READ ConditionPay WRITE SetConditionPay)
    Q_PROPERTY(QString ConditionPayName READ ConditionPayName WRITE SetConditionPayName)
    Q_PROPERTY(double DayPay READ DayPay WRITE SetDayPay)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)
    Q_PROPERTY(TDateTime DatClose READ DatClose WRITE SetDatClose)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(QString NumContract READ NumContract WRITE SetNumContract)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName WRITE SetFinArticleShortName)
    Q_PROPERTY(QString FormulaOrg READ FormulaOrg WRITE SetFormulaOrg)
    Q_PROPERTY(QStringList FormulaOrgList READ FormulaOrgList)
    Q_PROPERTY(TDateTime DatBeg READ DatBeg WRITE SetDatBeg)
    Q_PROPERTY(TDateTime DeliveDat READ DeliveDat WRITE SetDeliveDat)
    Q_PROPERTY(int DelivePeriod READ DelivePeriod WRITE SetDelivePeriod)
    Q_PROPERTY(QString DelivePeriodText READ DelivePeriodText WRITE SetDelivePeriodText)
    Q_PROPERTY(int DeliveDayAfterPay READ DeliveDayAfterPay WRITE SetDeliveDayAfterPay)
    Q_PROPERTY(double DeliveShtraf READ DeliveShtraf WRITE SetDeliveShtraf)
    Q_PROPERTY(TDateTime PayDat READ PayDat WRITE SetPayDat)
    Q_PROPERTY(int PayPeriod READ PayPeriod WRITE SetPayPeriod)
    Q_PROPERTY(QString PayPeriodText READ PayPeriodText WRITE SetPayPeriodText)
    Q_PROPERTY(QStringList PeriodTextList READ PeriodTextList)
    Q_PROPERTY(int PayDayAfterDelive READ PayDayAfterDelive WRITE SetPayDayAfterDelive)
    Q_PROPERTY(double PayShtraf READ PayShtraf WRITE SetPayShtraf)
    Q_PROPERTY(double PSumAccount READ PSumAccount WRITE SetPSumAccount)
    Q_PROPERTY(double PSumOpl READ PSumOpl WRITE SetPSumOpl)
    Q_PROPERTY(double PSumOst READ PSumOst)
    Q_PROPERTY(double PSumNds READ PSumNds WRITE SetPSumNds)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    Q_PROPERTY(double PSumAccountPodtv READ PSumAccountPodtv WRITE SetPSumAccountPodtv)
    Q_PROPERTY(int TypeOpl READ TypeOpl WRITE SetTypeOpl)
    Q_PROPERTY(TPickObject *TypeOplDataSet READ TypeOplDataSet)
    Q_PROPERTY(QString Kod READ Kod)
    Q_PROPERTY(QString ContractInfo READ ContractInfo)
    Q_PROPERTY(QString EnclosureOnlyInfo READ EnclosureOnlyInfo)
    Q_PROPERTY(QString ContractEnclosureName READ ContractEnclosureName)
    Q_PROPERTY(QString ContractName READ ContractName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Договор"); }
    static int GetTreeNodeID() { return 12003; }

    // The fixed lists, by stored index.
    static const QStringList &ConditionPayNames();
    static const QStringList &FormulaOrgNames();
    static const QStringList &PeriodNames();
    static const QStringList &TypeOplNames();

    double Num() const { return m_num; }
    void SetNum(double value) { SetFloatValue(m_num, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    TObjectID OrgID() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    QString OrgName();
    TObjectID OrgKontrID() const { return ObjectIDDef(m_orgKontr, m_orgKontrId); }
    void SetOrgKontrID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgKontrId, m_orgKontr), m_orgKontr, value); }
    TpdOrg *OrgKontr() { return GetRefObject(m_orgKontr, m_orgKontrId); }
    QString OrgKontrName();
    QString Text() const { return m_text; }
    void SetText(const QString &value) { SetStringValue(m_text, value); }
    TDateTime DatEnd() const { return m_datEnd; }
    // Stored first; on an idle contract a positive end before the start
    // raises "Конечная дата должна быть больше начальной".
    void SetDatEnd(TDateTime value);
    double ConditionPay() const { return m_conditionPay; }
    void SetConditionPay(double value) { SetFloatValue(m_conditionPay, value); }
    QString ConditionPayName() const;
    // An unknown text keeps the condition as it was.
    void SetConditionPayName(const QString &value);
    double DayPay() const { return m_dayPay; }
    // Another day of payment clears the paid total.
    void SetDayPay(double value);
    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyID(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    QString CurrencyKod();
    double PSum() const { return m_psum; }
    // On an idle contract the VAT follows at the rate, and the invoiced total
    // moves by the change of the sum and its VAT.
    void SetPSum(double value);
    TDateTime DatClose() const { return m_datClose; }
    void SetDatClose(TDateTime value);
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    QString NumContract() const { return m_numContract; }
    void SetNumContract(const QString &value) { SetStringValue(m_numContract, value); }
    TObjectID FinArticleID() const { return ObjectIDDef(m_finArticle, m_finArticleId); }
    void SetFinArticleID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finArticleId, m_finArticle), m_finArticle, value);
    }
    TpdArticle *FinArticle() { return GetRefObject(m_finArticle, m_finArticleId); }
    QString FinArticleShortName();
    // Another text is an article code: the article of that code becomes the
    // contract's (none found: nothing changes); empty text clears it.
    void SetFinArticleShortName(const QString &value);
    QString FormulaOrg() const { return m_formulaOrg; }
    void SetFormulaOrg(const QString &value) { SetStringValue(m_formulaOrg, value); }
    QStringList FormulaOrgList() const { return FormulaOrgNames(); }
    TDateTime DatBeg() const { return m_datBeg; }
    // Stored first; on an idle contract a start after a positive end raises
    // "Начальная дата должна быть меньше конечной".
    void SetDatBeg(TDateTime value);
    TDateTime DeliveDat() const { return m_deliveDat; }
    void SetDeliveDat(TDateTime value) { SetDateTimeValue(m_deliveDat, value); }
    int DelivePeriod() const { return m_delivePeriod; }
    void SetDelivePeriod(int value) { SetIntegerValue(m_delivePeriod, value); }
    QString DelivePeriodText() const { return PeriodNames().value(m_delivePeriod); }
    // An unknown text stores -1.
    void SetDelivePeriodText(const QString &value) { SetDelivePeriod(int(PeriodNames().indexOf(value))); }
    int DeliveDayAfterPay() const { return m_deliveDayAfterPay; }
    void SetDeliveDayAfterPay(int value) { SetIntegerValue(m_deliveDayAfterPay, value); }
    double DeliveShtraf() const { return m_deliveShtraf; }
    void SetDeliveShtraf(double value) { SetFloatValue(m_deliveShtraf, value); }
    TDateTime PayDat() const { return m_payDat; }
    void SetPayDat(TDateTime value) { SetDateTimeValue(m_payDat, value); }
    int PayPeriod() const { return m_payPeriod; }
    void SetPayPeriod(int value) { SetIntegerValue(m_payPeriod, value); }
    QString PayPeriodText() const { return PeriodNames().value(m_payPeriod); }
    void SetPayPeriodText(const QString &value) { SetPayPeriod(int(PeriodNames().indexOf(value))); }
    QStringList PeriodTextList() const { return PeriodNames(); }
    int PayDayAfterDelive() const { return m_payDayAfterDelive; }
    void SetPayDayAfterDelive(int value) { SetIntegerValue(m_payDayAfterDelive, value); }
    double PayShtraf() const { return m_payShtraf; }
    void SetPayShtraf(double value) { SetFloatValue(m_payShtraf, value); }
    // The total invoiced against the contract: invoices and debt records move it.
    double PSumAccount() const { return m_psumAccount; }
    void SetPSumAccount(double value) { SetFloatValue(m_psumAccount, value); }
    double PSumOpl() const { return m_psumOpl; }
    void SetPSumOpl(double value) { SetFloatValue(m_psumOpl, value); }
    double PSumOst() const { return m_psumOpl - m_psumAccount; }
    double PSumNds() const { return m_psumNds; }
    // On an idle contract the invoiced total moves by the change.
    void SetPSumNds(double value);
    double PercentNds() const { return m_percentNds; }
    // On an idle contract the VAT follows.
    void SetPercentNds(double value);
    double PSumAccountPodtv() const { return m_psumAccountPodtv; }
    void SetPSumAccountPodtv(double value) { SetFloatValue(m_psumAccountPodtv, value); }
    int TypeOpl() const { return m_typeOpl; }
    void SetTypeOpl(int value);
    TPickObject *TypeOplDataSet();

    // The parent as a contract (an empty one without parent).
    TpdContract *ParentContract() { return static_cast<TpdContract *>(GetParent()); }
    // Without parent the next root number; under a parent the next number of
    // its appendices. A stored contract moved under a contract of another
    // counterparty keeps its old parent and raises "Не совпадает организация.".
    void SetParentId(TObjectID value) override;
    // An appendix takes its contract's counterparty; a contract without a
    // number takes the next root number.
    void InitNew() override;
    // Saving an appendix makes its contract a group; deleting the last one
    // makes it a plain contract again (the list forms' own calls of the
    // steps change nothing further).
    void Save() override;
    void Delete() override;

    // --- texts ---
    // "12" for a contract, "12.3" for its third appendix.
    QString Kod();
    QString ContractInfo() const;
    QString EnclosureOnlyInfo() const;
    QString GetInfoText() const;
    QString ContractName();
    QString ContractEnclosureName();
    QString GetParentNumberInfo();
    QString GetParentInfoText();
    QString GetContractNumberPath();
    QString GetDisplayText() const override;

    // --- numbering ---
    int GetNextRootNum();
    int GetNextChildNum(TObjectID parentId);

    // The key is the internal number; loading by a key looks the text up
    // among the appendix-free records' printed numbers, letter case aside.
    QVariant GetKeyValue() const override { return m_num; }
    void SetKeyValue(const QVariant &value) override { SetNum(value.toDouble()); }
    bool LoadByKeyValue(const QVariant &value) override;

    // The contracts and appendices of an organisation on either side.
    static TpdContractList *CreateContractListOfOrg(TFWObject *owner, TObjectID orgId);

protected:
    TpdContract() = default;

private:
    // The parent when it is stored, else null.
    TpdContract *StoredParentContract();

    double m_num = 0;
    TDateTime m_dat;
    QString m_name;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_orgKontrId;
    TpdOrg *m_orgKontr = nullptr;
    QString m_text;
    TDateTime m_datEnd;
    double m_conditionPay = 0;
    double m_dayPay = 0;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    double m_psum = 0;
    TDateTime m_datClose;
    QString m_rem;
    QString m_numContract;
    TObjectID m_finArticleId;
    TpdArticle *m_finArticle = nullptr;
    QString m_formulaOrg;
    TDateTime m_datBeg;
    TDateTime m_deliveDat;
    int m_delivePeriod = 0;
    int m_deliveDayAfterPay = 0;
    double m_deliveShtraf = 0;
    TDateTime m_payDat;
    int m_payPeriod = 0;
    int m_payDayAfterDelive = 0;
    double m_payShtraf = 0;
    double m_psumAccount = 0;
    double m_psumOpl = 0;
    double m_psumNds = 0;
    double m_percentNds = 0;
    double m_psumAccountPodtv = 0;
    int m_typeOpl = 0;
    TPickObject *m_typeOplDataSet = nullptr;
};

class TpdContractList : public TTypedPDList<TpdContract, TpdObjectParentList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdContractList, TpdObjectParentList)

public:
    // Lists of the mapper's finders.
    static TpdContractList *CreateByOrg(TFWObject *owner, TObjectID orgId);
    static TpdContractList *CreateLatestEnclosuresOfOrg(TFWObject *owner, TObjectID orgId);
    static TpdContractList *CreateGroupsOfKontr(TFWObject *owner, TObjectID kontrId);
    static TpdContractList *CreateEnclosuresOfKontrInCurrency(TFWObject *owner, TObjectID kontrId,
                                                              TObjectID currencyId);
    // No parents: every appendix-free record.
    static TpdContractList *CreateEnclosuresOfParents(TFWObject *owner, const QList<TObjectID> &parents);
    static TpdContractList *CreateRoots(TFWObject *owner);

protected:
    TpdContractList() = default;
};

class IDMContract
{
public:
    virtual ~IDMContract() = default;
    virtual void SelectByOrg(TObjectID orgId) = 0;
    virtual void SelectByNumContract(const QString &number) = 0;
    virtual int NextRootNum() = 0;
    virtual int NextChildNum(TObjectID parentId) = 0;
    virtual bool HasNoEnclosures(TObjectID contractId) = 0;
    virtual void SelectLatestEnclosuresOfOrg(TObjectID orgId) = 0;
    // typeZap < 0: any kind of record.
    virtual bool NumExists(double num, TObjectID exceptId, int typeZap) = 0;
    virtual int NextGroupNum() = 0;
    virtual void SelectGroupsOfKontr(TObjectID kontrId) = 0;
    virtual void SelectEnclosuresOfKontrInCurrency(TObjectID kontrId, TObjectID currencyId) = 0;
    virtual void SelectEnclosuresOfParents(const QList<TObjectID> &parents) = 0;
    virtual void SelectRoots() = 0;
};

class TSQLContract : public TdmObjectParent, public IDMContract
{
    Q_GADGET
    FW_DM_CLASS(TSQLContract)

public:
    void SelectByOrg(TObjectID orgId) override;
    void SelectByNumContract(const QString &number) override;
    int NextRootNum() override;
    int NextChildNum(TObjectID parentId) override;
    bool HasNoEnclosures(TObjectID contractId) override;
    void SelectLatestEnclosuresOfOrg(TObjectID orgId) override;
    bool NumExists(double num, TObjectID exceptId, int typeZap) override;
    int NextGroupNum() override;
    void SelectGroupsOfKontr(TObjectID kontrId) override;
    void SelectEnclosuresOfKontrInCurrency(TObjectID kontrId, TObjectID currencyId) override;
    void SelectEnclosuresOfParents(const QList<TObjectID> &parents) override;
    void SelectRoots() override;

protected:
    explicit TSQLContract(TDMSession *session);

private:
    void SelectWhere(const QString &condition, const QVariantMap &values);
};

// The class, its mapper, the table and the node of the list; safe to call again.
void RegisterContractBooks();
