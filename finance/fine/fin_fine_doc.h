#pragma once

// Penalty documents. A document charges one counterparty a daily penalty on
// its overdue debts: each line takes one debt record, the days since the
// penalty on it was last charged and the record's daily percentage of its
// open rest. A document marked for presenting becomes, when closed, a new
// debt of the counterparty; re-opening takes that debt off the balance
// again, or is refused while the debt is in use.

#include "document/flow_pd_doc_cur.h"

#include "contracts/fin_contract.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_line.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"

class TpdFinMoneyFineLine;
class TpdFinMoneyFineLineList;
class TPickObject;

// The document's states by their stored index.
enum TFineDocState
{
    fdsPresent = 0, // "Предъявить": closing makes the penalty a debt
    fdsCancel = 1,
    fdsEmpty = 2,
    fdsNotify = 3,
};

class TpdFinMoneyFineDoc : public TpdFlowDocCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyFineDoc, TpdFlowDocCur)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(double PsumFine READ PsumFine WRITE SetPsumFine)
    Q_PROPERTY(double PsumInvoice READ PsumInvoice WRITE SetPsumInvoice)
    Q_PROPERTY(TDateTime DatInvoice READ DatInvoice WRITE SetDatInvoice)
    Q_PROPERTY(double Fine READ Fine WRITE SetFine)
    Q_PROPERTY(TDateTime FineDat READ FineDat WRITE SetFineDat)
    Q_PROPERTY(double FineMax READ FineMax WRITE SetFineMax)
    Q_PROPERTY(double PsumOpl READ PsumOpl WRITE SetPsumOpl)
    Q_PROPERTY(QString NumInvoice READ NumInvoice WRITE SetNumInvoice)
    Q_PROPERTY(TObjectID DocId READ DocId WRITE SetDocId)
    Q_PROPERTY(int PrDocIndex READ PrDocIndex WRITE SetPrDocIndex)
    Q_PROPERTY(TPickObject *PrDoc READ PrDoc)
    Q_PROPERTY(TObjectID MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(double PSumFineCalc READ PSumFineCalc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.2$"); }
    static QString GetClassCaption() { return QStringLiteral("Пеня"); }
    // The state names by their stored index.
    static const QStringList &PrDocNames();

    TObjectID ContractId() const { return ObjectIDDef(m_contract, m_contractId); }
    void SetContractId(TObjectID value) { SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value); }
    TpdContract *Contract() { return GetRefObject(m_contract, m_contractId); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    double PsumFine() const { return m_psumFine; }
    void SetPsumFine(double value) { SetDocSum(m_psumFine, value); }
    double PsumInvoice() const { return m_psumInvoice; }
    void SetPsumInvoice(double value) { SetDocSum(m_psumInvoice, value); }
    TDateTime DatInvoice() const { return m_datInvoice; }
    void SetDatInvoice(TDateTime value) { SetDateTimeValue(m_datInvoice, value); }
    double Fine() const { return m_fine; }
    void SetFine(double value) { SetFloatValue(m_fine, value); }
    TDateTime FineDat() const { return m_fineDat; }
    void SetFineDat(TDateTime value) { SetDateTimeValue(m_fineDat, value); }
    double FineMax() const { return m_fineMax; }
    void SetFineMax(double value) { SetDocSum(m_fineMax, value); }
    double PsumOpl() const { return m_psumOpl; }
    void SetPsumOpl(double value) { SetDocSum(m_psumOpl, value); }
    QString NumInvoice() const { return m_numInvoice; }
    void SetNumInvoice(const QString &value) { SetStringValue(m_numInvoice, value); }
    TObjectID DocId() const { return m_docId; }
    void SetDocId(TObjectID value) { SetIDValue(m_docId, value); }
    int PrDocIndex() const { return m_prDoc; }
    void SetPrDocIndex(int value);
    // The state as a pick of its names; picking a name sets the index.
    TPickObject *PrDoc();
    TObjectID MoneyControlId() const { return ObjectIDDef(m_moneyControl, m_moneyControlId); }
    void SetMoneyControlId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, value);
    }
    TpdMoneyControl *MoneyControl() { return GetRefObject(m_moneyControl, m_moneyControlId); }
    // The penalty on the unpaid invoice from FineDat up to the working date,
    // limited by FineMax when that is above 0; 0 up to FineDat itself.
    double PSumFineCalc();
    // The same at a given date (the working date above).
    double PSumFineCalcAt(TDateTime date);

    const TPDClass *LineClass() override;
    int FineLineCount() { return GetLines()->GetCount(); }
    TpdFinMoneyFineLine *FineLine(int index);
    void DropFineLines() { DropLines(); }
    // PsumFine and PsumOpl become the sums of the lines'.
    void RecalcTotals() override;
    // A presented document becomes a debt of the counterparty first.
    bool Close() override;
    // Takes the debt off the balance, or refuses with a notice while the
    // debt cannot go, leaving the document as it was.
    bool CanReopen() override;
    // The penalty charged on this document's own debt takes over its DocId.
    void Delete() override;

protected:
    TpdFinMoneyFineDoc() = default;

private:
    TObjectID m_contractId;
    TpdContract *m_contract = nullptr;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    QString m_info;
    double m_psumFine = 0;
    double m_psumInvoice = 0;
    TDateTime m_datInvoice;
    double m_fine = 0;
    TDateTime m_fineDat;
    double m_fineMax = 0;
    double m_psumOpl = 0;
    QString m_numInvoice;
    TObjectID m_docId;
    int m_prDoc = 0;
    TPickObject *m_prDocPick = nullptr;
    TObjectID m_moneyControlId;
    TpdMoneyControl *m_moneyControl = nullptr;
};

class TpdFinMoneyFineDocList : public TTypedPDList<TpdFinMoneyFineDoc, TpdFlowDocCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinMoneyFineDocList, TpdFlowDocCurList)

public:
    static TpdFinMoneyFineDocList *CreateWhere(TFWObject *owner, const QString &condition);

protected:
    TpdFinMoneyFineDocList() = default;
};

class TpdFinMoneyFineLine : public TpdFlowLineCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyFineLine, TpdFlowLineCur)
    Q_PROPERTY(TpdFinMoneyFineDoc *DocFine READ DocFine)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID MoneyDocContractId READ MoneyDocContractId WRITE SetMoneyDocContractId)
    Q_PROPERTY(TpdFinMoneyLine2Org *MoneyDocContract READ MoneyDocContract)
    Q_PROPERTY(TObjectID MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(TDateTime DatFineBeg READ DatFineBeg WRITE SetDatFineBeg)
    Q_PROPERTY(double FineDay READ FineDay WRITE SetFineDay)
    Q_PROPERTY(double Fine READ Fine WRITE SetFine)
    Q_PROPERTY(double PsumFine READ PsumFine WRITE SetPsumFine)
    Q_PROPERTY(TDateTime DatOpl READ DatOpl WRITE SetDatOpl)
    Q_PROPERTY(double PsumOpl READ PsumOpl WRITE SetPsumOpl)
    Q_PROPERTY(double PsumFineMax READ PsumFineMax WRITE SetPsumFineMax)
    Q_PROPERTY(double PsumRest READ PsumRest WRITE SetPsumRest)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия пени"); }

    TpdFinMoneyFineDoc *DocFine() { return static_cast<TpdFinMoneyFineDoc *>(Doc()); }
    TObjectID ContractId() const { return ObjectIDDef(m_contract, m_contractId); }
    void SetContractId(TObjectID value) { SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value); }
    TpdContract *Contract() { return GetRefObject(m_contract, m_contractId); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TObjectID MoneyDocContractId() const { return ObjectIDDef(m_moneyDocContract, m_moneyDocContractId); }
    void SetMoneyDocContractId(TObjectID value);
    TpdFinMoneyLine2Org *MoneyDocContract();
    TObjectID MoneyControlId() const { return ObjectIDDef(m_moneyControl, m_moneyControlId); }
    void SetMoneyControlId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, value);
    }
    TpdMoneyControl *MoneyControl() { return GetRefObject(m_moneyControl, m_moneyControlId); }
    TDateTime DatFineBeg() const { return m_datFineBeg; }
    void SetDatFineBeg(TDateTime value) { SetDateTimeValue(m_datFineBeg, value); }
    double FineDay() const { return m_fineDay; }
    void SetFineDay(double value) { SetFloatValue(m_fineDay, value); }
    double Fine() const { return m_fine; }
    void SetFine(double value) { SetFloatValue(m_fine, value); }
    double PsumFine() const { return m_psumFine; }
    void SetPsumFine(double value) { SetOwnSum(m_psumFine, value); }
    TDateTime DatOpl() const { return m_datOpl; }
    void SetDatOpl(TDateTime value) { SetDateTimeValue(m_datOpl, value); }
    double PsumOpl() const { return m_psumOpl; }
    void SetPsumOpl(double value) { SetOwnSum(m_psumOpl, value); }
    double PsumFineMax() const { return m_psumFineMax; }
    void SetPsumFineMax(double value) { SetOwnSum(m_psumFineMax, value); }
    double PsumRest() const { return m_psumRest; }
    void SetPsumRest(double value) { SetOwnSum(m_psumRest, value); }

    const TPDClass *DocClass() override { return &TpdFinMoneyFineDoc::Class(); }
    // A line added to a document takes its currency, counterparty and contract.
    void InitNew() override;
    // Whether the debt's rest has moved since the penalty was computed.
    bool RestChanged();
    // Refused while a newer penalty document has moved the debt's penalty
    // date; otherwise the debt's penalty date goes back to the line's start.
    void Delete() override;

protected:
    TpdFinMoneyFineLine() = default;

private:
    // Money fields round to the line's own currency when edited.
    void SetOwnSum(double &field, double value) { SetSumInCurrency(field, IsIdle() ? Currency() : nullptr, value); }

    TObjectID m_contractId;
    TpdContract *m_contract = nullptr;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_moneyDocContractId;
    TpdFinMoneyLine2Org *m_moneyDocContract = nullptr;
    TObjectID m_moneyControlId;
    TpdMoneyControl *m_moneyControl = nullptr;
    TDateTime m_datFineBeg;
    double m_fineDay = 0;
    double m_fine = 0;
    double m_psumFine = 0;
    TDateTime m_datOpl;
    double m_psumOpl = 0;
    double m_psumFineMax = 0;
    double m_psumRest = 0;
};

class TpdFinMoneyFineLineList : public TTypedPDList<TpdFinMoneyFineLine, TpdFlowLineCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinMoneyFineLineList, TpdFlowLineCurList)

public:
    // The lines of the organisation's penalty documents whose invoice lies
    // in the period, by currency, document and payment date.
    static TpdFinMoneyFineLineList *CreateByOrgPeriod(TFWObject *owner, TObjectID orgId, TDateTime start,
                                                      TDateTime end);
    // The lines that belong to no document.
    static TpdFinMoneyFineLineList *CreateFree(TFWObject *owner);
    // The conditions they select with.
    static QString OrgPeriodCondition(TDMSession *session, TObjectID orgId, TDateTime start, TDateTime end);
    static QString FreeCondition();

protected:
    TpdFinMoneyFineLineList() = default;
};

// The classes, their mappers and the journal's node with its process; safe
// to call again.
void RegisterFineDocuments();
void RegisterFineMappers();
// The tables, the journal's node and its process of a new database.
void RegisterFineTree();
