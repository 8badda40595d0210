#pragma once

// Debt control: one debt record per document that creates a debt between
// the own organisation and a counterparty. Payments are the lines of money
// documents (table fin_money_doc_contract) that point to a record; a
// record's rest is its invoiced sum plus the signed sum of its payments.
//
// The database keeps money_control.psum_opl, psum_ost and dat_opl equal to
// the paid sum, the rest and the last payment date (triggers, see
// fin_money_schema.cpp). Records read as rows of a list take these three
// from those columns; a record loaded on its own asks the payment lines.

#include "articles/fin_article.h"
#include "model/flow_process.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"

class TpdContract;
class TpdFlowDoc;

// What a document hands to debt control when it puts its debt on the
// balance (SaveMoneyControlOfDocument).
struct TMoneyControlOfDoc
{
    // The document's debt record; null for a new one.
    TObjectID RecordID;
    TObjectID OrgID;
    TObjectID CurrencyID;
    // Signed by side: a receivable is negative.
    double PSum = 0;
    TDateTime DatInvoice;
    QString NumDoc;
    QString Info;
    TDateTime FineDatEnd;
    double Fine = 0;
    double FineMax = 0;
    int X = 0;
    // Null: the session's own organisation.
    TObjectID OrgSobstvID;
    int TypeOpl = 0;
    // 0 keeps the rate the currency gives.
    double Course = 0;
    // The document's process must name a task.
    bool RequireTask = false;
    // The record this one continues (a proforma's for its invoice).
    TObjectID ParentID;
    // False: the contract only checks the counterparty, for a document that
    // moves the contract's invoiced sum itself.
    bool AddToContract = true;
};

class TpdMoneyControl : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdMoneyControl, TPDObject)
    Q_PROPERTY(TObjectID FlowProcessInId READ FlowProcessInId WRITE SetFlowProcessInId)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(double PsumAccount READ PsumAccount WRITE SetPsumAccount)
    Q_PROPERTY(TObjectID IdAccount READ IdAccount WRITE SetIdAccount)
    Q_PROPERTY(TObjectID IdDoc READ IdDoc WRITE SetIdDoc)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TObjectID ParentID READ ParentID WRITE SetParentID)
    Q_PROPERTY(TDateTime DatInvoice READ DatInvoice WRITE SetDatInvoice)
    Q_PROPERTY(int TypeDKFull READ TypeDKFull WRITE SetTypeDKFull)
    Q_PROPERTY(QString NumDoc READ NumDoc WRITE SetNumDoc)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TDateTime FineDatEnd READ FineDatEnd WRITE SetFineDatEnd)
    Q_PROPERTY(double Fine READ Fine WRITE SetFine)
    Q_PROPERTY(double FineMax READ FineMax WRITE SetFineMax)
    Q_PROPERTY(int X READ X WRITE SetX)
    Q_PROPERTY(TObjectID OrgSobstvID READ OrgSobstvID WRITE SetOrgSobstvID)
    Q_PROPERTY(TObjectID ArticleID READ ArticleID WRITE SetArticleID)
    Q_PROPERTY(int TypeOpl READ TypeOpl WRITE SetTypeOpl)
    Q_PROPERTY(TPickObject *TypeOplDataSet READ TypeOplDataSet)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(int DocType READ DocType WRITE SetDocType)
    // computed
    Q_PROPERTY(double PsumOpl READ PsumOpl)
    Q_PROPERTY(double PsumOst READ PsumOst)
    Q_PROPERTY(double PsumOstMinus READ PsumOstMinus)
    Q_PROPERTY(TDateTime DatOpl READ DatOpl)
    Q_PROPERTY(double SaldoD READ SaldoD)
    Q_PROPERTY(double SaldoK READ SaldoK)
    Q_PROPERTY(double SaldoDCur READ SaldoDCur)
    Q_PROPERTY(double SaldoKCur READ SaldoKCur)
    Q_PROPERTY(double KursAccount READ KursAccount)
    Q_PROPERTY(double KursOpl READ KursOpl)
    Q_PROPERTY(double PsumAccountNde READ PsumAccountNde)
    Q_PROPERTY(double PsumOplNde READ PsumOplNde)
    Q_PROPERTY(double SaldoDNde READ SaldoDNde)
    Q_PROPERTY(double SaldoKNde READ SaldoKNde)
    Q_PROPERTY(double CostPrice READ CostPrice)
    Q_PROPERTY(double Paid READ Paid)
    Q_PROPERTY(double PsumProfOst READ PsumProfOst)
    Q_PROPERTY(QString GroupItem READ GroupItem)
    Q_PROPERTY(QString ContractInfo READ ContractInfo)
    // references
    Q_PROPERTY(TpdProcessIn *FlowProcessIn READ FlowProcessIn)
    Q_PROPERTY(TPDObject *Contract READ Contract)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TpdMoneyControl *Parent READ Parent)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TpdOrg *OrgSobstv READ OrgSobstv)
    Q_PROPERTY(TpdArticle *Article READ Article)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.8$"); }
    static QString GetClassCaption() { return QStringLiteral("Контроль задолженности"); }
    // The debts table picks records.
    static int GetTreeNodeID() { return 12032; }

    // The payment ways by their stored index: "касса", "банк", "зачет".
    static const QStringList &TypeOplNames();
    // The class of the contracts' book, found by name in the class registry
    // (null while no module registers it).
    static const TPDClass *ContractClass();

    TObjectID FlowProcessInId() const { return ObjectIDDef(m_flowProcessIn, m_flowProcessInId); }
    void SetFlowProcessInId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_flowProcessInId, m_flowProcessIn), m_flowProcessIn, value);
    }
    TpdProcessIn *FlowProcessIn() { return GetRefObject(m_flowProcessIn, m_flowProcessInId); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    // A new currency on an idle record takes its rate (kind 2) at DatInvoice.
    void SetCurrencyId(TObjectID value);
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    double PsumAccount() const { return m_psumAccount; }
    // Rounded to the record's currency on an idle record.
    void SetPsumAccount(double value);
    TObjectID IdAccount() const { return m_idAccount; }
    void SetIdAccount(TObjectID value) { SetIDValue(m_idAccount, value); }
    TObjectID IdDoc() const { return m_idDoc; }
    void SetIdDoc(TObjectID value) { SetIDValue(m_idDoc, value); }
    TObjectID ContractId() const { return ObjectIDDef(m_contract, m_contractId); }
    void SetContractId(TObjectID value) { SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value); }
    // The contract or appendix; null without one or without the contracts' class.
    TPDObject *Contract();
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TObjectID ParentID() const { return ObjectIDDef(m_parent, m_parentId); }
    void SetParentID(TObjectID value) { SetRefIDValue(SyncRefID(m_parentId, m_parent), m_parent, value); }
    TpdMoneyControl *Parent() { return GetRefObject(m_parent, m_parentId); }
    TDateTime DatInvoice() const { return m_datInvoice; }
    void SetDatInvoice(TDateTime value) { SetDateTimeValue(m_datInvoice, value); }
    // The side as stored: 0 none, 1 debit, 2 credit.
    int TypeDKFull() const { return m_typeDK; }
    void SetTypeDKFull(int value) { SetIntegerValue(m_typeDK, value >= 0 && value <= 2 ? value : 0); }
    bool IsDebet() const { return m_typeDK == 1; }
    bool IsCredit() const { return m_typeDK == 2; }
    QString NumDoc() const { return m_numDoc; }
    void SetNumDoc(const QString &value) { SetStringValue(m_numDoc, value); }
    TObjectID OrgID() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TDateTime FineDatEnd() const { return m_fineDatEnd; }
    void SetFineDatEnd(TDateTime value) { SetDateTimeValue(m_fineDatEnd, value); }
    double Fine() const { return m_fine; }
    void SetFine(double value) { SetFloatValue(m_fine, value); }
    double FineMax() const { return m_fineMax; }
    void SetFineMax(double value) { SetFloatValue(m_fineMax, value); }
    int X() const { return m_x; }
    void SetX(int value) { SetIntegerValue(m_x, value); }
    TObjectID OrgSobstvID() const { return ObjectIDDef(m_orgSobstv, m_orgSobstvId); }
    void SetOrgSobstvID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgSobstvId, m_orgSobstv), m_orgSobstv, value); }
    TpdOrg *OrgSobstv() { return GetRefObject(m_orgSobstv, m_orgSobstvId); }
    TObjectID ArticleID() const { return ObjectIDDef(m_article, m_articleId); }
    void SetArticleID(TObjectID value) { SetRefIDValue(SyncRefID(m_articleId, m_article), m_article, value); }
    TpdArticle *Article() { return GetRefObject(m_article, m_articleId); }
    int TypeOpl() const { return m_typeOpl; }
    void SetTypeOpl(int value);
    TPickObject *TypeOplDataSet();
    double Course() const { return m_course; }
    void SetCourse(double value) { SetFloatValue(m_course, value); }
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &value) { SetStringValue(m_tableName, value); }
    int DocType() const { return m_docType; }
    void SetDocType(int value) { SetIntegerValue(m_docType, value); }

    // --- computed ---
    // The signed payments of this record and, with a parent, of the parent.
    double PsumOpl();
    double PsumOst() { return PsumOpl() + m_psumAccount; }
    double PsumOstMinus() { return -PsumOst(); }
    // The latest date of those payments; 0 without any.
    TDateTime DatOpl();
    double SaldoD();
    double SaldoK();
    double SaldoDCur();
    double SaldoKCur();
    double KursAccount();
    double KursOpl();
    double PsumAccountNde();
    double PsumOplNde();
    double SaldoDNde();
    double SaldoKNde();
    double CostPrice() const;
    double Paid();
    double PsumProfOst() const { return 0; }
    QString GroupItem();
    QString ContractInfo();

    // The first record that continues this one, looked up once and kept.
    TpdMoneyControl *GetChild();

    // Writes the debt record of a document and moves the invoiced total of
    // a stored contract of the counterparty; the id of the record. A
    // counterparty that is neither the contract's nor its parent's, or a
    // process without a task when one is required, stops it before anything
    // is written. Saving a document's record again moves the contract by the
    // change of the sum, or moves the stored sum from the old contract to
    // the new one. Nothing is committed.
    static TObjectID SaveMoneyControlOfDocument(int typeDK, TpdContract *contract, TpdFlowDoc *doc,
                                                const TMoneyControlOfDoc &values);
    // Takes the record off the balance: takes its sum off the contract,
    // marks the record it continues, deletes it. True when the record is
    // gone or was never stored; false, with nothing changed, when a
    // document's record continues it; false, with nothing changed either,
    // when the deletion fails (it never raises for that). Nothing is
    // committed.
    bool DeleteWithContract(TpdContract *contract);

    // A record loaded on its own asks the payment lines for its figures.
    void Load(TObjectID id) override;
    void Save() override;
    // The three figures the database keeps, as read with a list's row.
    void TakeStoredPayments(double psumOpl, TDateTime datOpl);
    bool HasStoredPayments() const { return m_storedPayments; }

protected:
    TpdMoneyControl() = default;

private:
    // Rounds by the record's currency (unchanged without one).
    double RoundCur(double value);
    // Rounds by the accounting currency.
    double RoundNational(double value);
    // The ratio of the debt's rate (Course when set) to the accounting
    // currency's at date; 1 in the accounting currency.
    double KursAt(TDateTime date, bool fixedRate);
    // Reads the payments once for a record loaded on its own.
    void EnsurePayments();

    TObjectID m_flowProcessInId;
    TpdProcessIn *m_flowProcessIn = nullptr;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    double m_psumAccount = 0;
    TObjectID m_idAccount;
    TObjectID m_idDoc;
    TObjectID m_contractId;
    TPDObject *m_contract = nullptr;
    QString m_info;
    TObjectID m_parentId;
    TpdMoneyControl *m_parent = nullptr;
    TDateTime m_datInvoice;
    int m_typeDK = 0;
    QString m_numDoc;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TDateTime m_fineDatEnd;
    double m_fine = 0;
    double m_fineMax = 0;
    int m_x = 0;
    TObjectID m_orgSobstvId;
    TpdOrg *m_orgSobstv = nullptr;
    TObjectID m_articleId;
    TpdArticle *m_article = nullptr;
    int m_typeOpl = 0;
    TPickObject *m_typeOplDataSet = nullptr;
    double m_course = 0;
    QString m_tableName;
    int m_docType = 0;

    // Paid sum and date: from the list row's columns, or asked once.
    bool m_storedPayments = false;
    double m_psumOpl = 0;
    TDateTime m_datOpl;
    // The payments were read for these identifiers.
    TObjectID m_paidFor;
    TObjectID m_paidForParent;

    TpdMoneyControl *m_child = nullptr;
    bool m_childLooked = false;
};

class TpdMoneyControlList : public TTypedPDList<TpdMoneyControl>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdMoneyControlList, TPDList)

public:
    // The records of the counterparty and side, with onlyUninvoiced those
    // with no invoiced sum, leaving out settled invoiced records and those
    // already on the money document.
    static TpdMoneyControlList *CreateOpen(TFWObject *owner, bool onlyUninvoiced, int typeDK, TObjectID orgId,
                                           TObjectID moneyDocId);
    // Open records of the counterparty and side, of one contract unless 0,
    // newest invoice date first; items of itemClass.
    static TpdMoneyControlList *CreateOpenOfOrg(TFWObject *owner, const TPDClass *itemClass, int typeDK,
                                                TObjectID contractId, TObjectID orgId);
    // Sign selector: 1 debts with a negative rest, -1 with a positive one, 0 both.
    static TpdMoneyControlList *CreateMoneyControlListFiltered(TFWObject *owner, int typeDK, int sign, int x,
                                                               TObjectID moneyDocId, TObjectID currencyId,
                                                               TObjectID contractId, TObjectID orgId);
    // The named query "CreateByFlowProcIn"; the texts are bound.
    static TpdMoneyControlList *CreateMoneyControlListByFlowProcIn(TFWObject *owner, int typeDK, int x,
                                                                   const QString &numDoc, const QString &datInvoice,
                                                                   TObjectID flowProcInId, TObjectID currencyId,
                                                                   TObjectID contractId, TObjectID orgId);
    // Dates are bound only when positive; orgId 0 for every counterparty.
    static TpdMoneyControlList *CreateForPeriod(TFWObject *owner, bool onlyOpen, TObjectID orgId, TDateTime datEnd,
                                                TDateTime datBeg);
    // contractIds: identifiers the program listed, "1, 2" (may be empty).
    static TpdMoneyControlList *CreateForContracts(TFWObject *owner, const QString &contractIds, bool onlySettled,
                                                   TObjectID orgId, TDateTime datEnd, TDateTime datBeg);

    // The condition texts the builders select with (for the tests and the
    // callers that log them).
    static QString OpenCondition(bool onlyUninvoiced, int typeDK, TObjectID orgId, TObjectID moneyDocId);
    static QString FilteredCondition(int typeDK, int sign, int x, TObjectID moneyDocId, TObjectID currencyId,
                                     TObjectID contractId, TObjectID orgId);
    static QString PeriodCondition(TDMSession *session, bool onlyOpen, TObjectID orgId, TDateTime datEnd,
                                   TDateTime datBeg);
    static QString ContractsCondition(TDMSession *session, const QString &contractIds, bool onlySettled,
                                      TObjectID orgId, TDateTime datEnd, TDateTime datBeg);

protected:
    TpdMoneyControlList() = default;
};

class IDMMoneyControl
{
public:
    virtual ~IDMMoneyControl() = default;
    // Opens the table's rows satisfying where (empty: all), in order.
    virtual void SelectWhere(const QString &where, const QString &order) = 0;
    // The signed sum and the latest date of the payment lines of the
    // records (a null identifier counts no lines).
    virtual void Payments(TObjectID id, TObjectID parentId, double &sum, TDateTime &lastDate) = 0;
    // The identifier of the first record continuing id; null for none.
    virtual TObjectID ChildOf(TObjectID id) = 0;
};

class TdmMoneyControl : public TSQLObject3, public IDMMoneyControl
{
    Q_GADGET
    FW_DM_CLASS(TdmMoneyControl)

public:
    QString GetTableName() override { return QStringLiteral("money_control"); }
    QString GetIDFieldName() override { return QStringLiteral("money_control_id"); }
    // Also takes the paid sum and date the database keeps.
    void ReadFields(TPDObject *object) override;

    void SelectWhere(const QString &where, const QString &order) override;
    void Payments(TObjectID id, TObjectID parentId, double &sum, TDateTime &lastDate) override;
    TObjectID ChildOf(TObjectID id) override;

protected:
    explicit TdmMoneyControl(TDMSession *session);

    void NewResult() override;

private:
    int m_psumOplColumn = -2;
    int m_datOplColumn = -2;
};

// The parameters by which a document hands its data to debt control; no table.
class TPutDoc : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TPutDoc, TPDObject)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    static TPutDoc *Create(TFWObject *owner, double psum, TObjectID docId, TObjectID currencyId, const QString &numDoc,
                           TDateTime dat, TObjectID contractParentId, TObjectID orgSrcId, TObjectID flowProcessInId);

    double PSum() const { return m_psum; }
    TObjectID DocId() const { return m_docId; }
    TObjectID CurrencyId() const { return m_currencyId; }
    QString NumDoc() const { return m_numDoc; }
    TDateTime Dat() const { return m_dat; }
    TObjectID ContractParentId() const { return m_contractParentId; }
    TObjectID OrgSrcId() const { return m_orgSrcId; }
    TObjectID FlowProcessInId() const { return m_flowProcessInId; }
    TObjectID MoneyControlId() const { return m_moneyControlId; }
    // Another identifier drops the debt record held.
    void SetMoneyControlId(TObjectID value);
    // The debt record of MoneyControlId, loaded on first use (null for none).
    TpdMoneyControl *MoneyControl();

protected:
    TPutDoc() = default;

private:
    double m_psum = 0;
    TObjectID m_docId;
    TObjectID m_currencyId;
    QString m_numDoc;
    TDateTime m_dat;
    TObjectID m_contractParentId;
    TObjectID m_orgSrcId;
    TObjectID m_flowProcessInId;
    TObjectID m_moneyControlId;
    TpdMoneyControl *m_moneyControl = nullptr;
};

// The classes, the mapper, the tables with their triggers; safe to call again.
void RegisterMoneyControl();
// The tables and triggers of debt control and of the money documents' storage.
void RegisterMoneySchema();
