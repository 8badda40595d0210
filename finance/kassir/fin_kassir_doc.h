#pragma once

// Cashier reports, the sheets of the cash book. A report covers one money
// holder (a cashier for kind 0, a settlement account for kind 1), one
// currency and one period; each line gives a currency's rest at the start,
// what came in, what went out and the rest at the end, and every money
// document of the period points at the line that counted it. Reports of a
// holder follow each other without gaps: a report starts with the closing
// rests of the previous one.

#include "bank/ref_bank_acc.h"
#include "document/flow_pd_doc_numdat.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "staff/ref_employes.h"

class TpdFinKassirDocList;
class TpdFinKassirLine;
class TpdFinMoneyDoc2List;
class TPickObject;

// The scalar report queries of the cashier-report mapper (the lists are
// opened through the mapper's where clause).
class IdmFinKassirDoc
{
public:
    virtual ~IdmFinKassirDoc() = default;
    // The first column of the first row of a whole statement; invalid when
    // there is no row.
    virtual QVariant KassirValue(const QString &sql) = 0;
};

// The report statements; dates go in the session's date format, quoted.
namespace KassirConditions {
// " mol_id= <id> and " for kind 0 with KASSIR_USE_MOL, " bank_acc_org_id=
// <id> and " for kind 1 with KASSIR_USE_ACC, else nothing (and nothing for
// holder 0): without the settings the reports form one sequence per
// currency and kind.
QString Holder(TDMSession *session, int typeOpl, TObjectID holderId);
QString Previous(TDMSession *session, int typeOpl, TDateTime date, TObjectID currencyId, TObjectID holderId,
                 bool closedOnly = false);
QString Next(TDMSession *session, int typeOpl, TDateTime date, TObjectID currencyId, TObjectID holderId,
             bool closedOnly = false);
QString Covering(TDMSession *session, int typeOpl, TDateTime date, TObjectID currencyId, TObjectID holderId);
QString LaterExists(TDMSession *session, int typeOpl, TDateTime date, TObjectID currencyId, TObjectID holderId);
QString NextNumber(TDMSession *session, int typeOpl, TObjectID currencyId, TObjectID holderId, TObjectID ownId);
QString ByPeriodStatus(TDMSession *session, TDateTime first, TDateTime second);
QString TreeNode(int nodeId);
QString LastLineBefore(TDMSession *session, TDateTime date, TObjectID currencyId, TObjectID molId);
} // namespace KassirConditions

class TpdFinKassirDoc : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinKassirDoc, TpdFlowDocDatNum)
    Q_PROPERTY(TObjectID OrgSobstvID READ OrgSobstvID WRITE SetOrgSobstvID)
    Q_PROPERTY(TpdOrg *OrgSobstv READ OrgSobstv)
    Q_PROPERTY(TDateTime DatBeg READ DatBeg WRITE SetDatBeg)
    Q_PROPERTY(double PsumCurrIn READ PsumCurrIn)
    Q_PROPERTY(double PsumCurrOborotIn READ PsumCurrOborotIn)
    Q_PROPERTY(double PsumCurrOborotOut READ PsumCurrOborotOut)
    Q_PROPERTY(double PsumCurrOut READ PsumCurrOut)
    Q_PROPERTY(int TypeOpl READ TypeOpl WRITE SetTypeOpl)
    Q_PROPERTY(TPickObject *TypeOplDataSet READ TypeOplDataSet)
    Q_PROPERTY(TObjectID MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TpdEmployes *Mol READ Mol)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID BankAccOrgId READ BankAccOrgId WRITE SetBankAccOrgId)
    Q_PROPERTY(TpdOrgBankAcc *BankAccOrg READ BankAccOrg)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Отчет кассира"); }
    static QString LaterOpenReportMessage()
    {
        return QStringLiteral("Нельзя закрыть отчет. Есть незакрытый отчет с более поздней датой");
    }

    TObjectID OrgSobstvID() const { return ObjectIDDef(m_orgSobstv, m_orgSobstvId); }
    void SetOrgSobstvID(TObjectID value) { SetRefIDValue(SyncRefID(m_orgSobstvId, m_orgSobstv), m_orgSobstv, value); }
    TpdOrg *OrgSobstv() { return GetRefObject(m_orgSobstv, m_orgSobstvId); }
    TDateTime DatBeg() const { return m_datBeg; }
    void SetDatBeg(TDateTime value) { SetDateTimeValue(m_datBeg, value); }
    double PsumCurrIn() { return SumOfLines(&TpdFinKassirDoc::LineIn); }
    double PsumCurrOborotIn() { return SumOfLines(&TpdFinKassirDoc::LineOborotIn); }
    double PsumCurrOborotOut() { return SumOfLines(&TpdFinKassirDoc::LineOborotOut); }
    double PsumCurrOut() { return SumOfLines(&TpdFinKassirDoc::LineOut); }
    // Reading the kind of an idle report clears the holder that does not
    // apply to it.
    int TypeOpl();
    void SetTypeOpl(int value);
    TPickObject *TypeOplDataSet();
    TObjectID MolId() const { return ObjectIDDef(m_mol, m_molId); }
    void SetMolId(TObjectID value) { SetRefIDValue(SyncRefID(m_molId, m_mol), m_mol, value); }
    TpdEmployes *Mol() { return GetRefObject(m_mol, m_molId); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TObjectID BankAccOrgId() const { return ObjectIDDef(m_bankAccOrg, m_bankAccOrgId); }
    void SetBankAccOrgId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_bankAccOrgId, m_bankAccOrg), m_bankAccOrg, value);
    }
    TpdOrgBankAcc *BankAccOrg() { return GetRefObject(m_bankAccOrg, m_bankAccOrgId); }

    const TPDClass *LineClass() override;
    // The account for kinds other than 0, else the cashier.
    TObjectID HolderId() const { return m_typeOpl != 0 ? BankAccOrgId() : MolId(); }

    // The largest number of the holder's reports in the currency and kind
    // (this one left out) plus 1; 1 when there is none.
    double GetNextNumber() override;
    // Whether another report of the holder, currency and kind has this
    // report's number (or the number given).
    bool NumberExists();
    bool NumberExists(const QVariant &number, TDateTime dat) override;
    // The day after the end of the previous report; KASSIR_DATA when there is
    // none.
    TDateTime NextPeriodStart();
    // Forms DatBeg and Dat around the date by KASSIR_PERIOD.
    void SetPeriod(TDateTime date);
    // Rebuilds the lines: the previous report's non-zero rests carried over,
    // then the money documents of the period counted in date order.
    void FillLines();
    // Unlinks and saves every money document of the report, then deletes the
    // lines.
    void UnloadTurnover();
    // Refills the next report, or refuses when it is already closed.
    bool Close() override;

    // The report's money documents, loaded once until the lines are rebuilt.
    TpdFinMoneyDoc2List *MoneyDocs();
    void DropMoneyDocs();
    void Load(TObjectID id) override;

    // The first report of the previous-report query (closed reports only
    // when asked), as a new object; an empty object when there is none.
    static TpdFinKassirDoc *CreatePrevious(TFWObject *owner, int typeOpl, TDateTime date, TObjectID currencyId,
                                           TObjectID holderId, bool closedOnly = false);
    static TpdFinKassirDoc *CreateNext(TFWObject *owner, int typeOpl, TDateTime date, TObjectID currencyId,
                                       TObjectID holderId);

protected:
    TpdFinKassirDoc() = default;

private:
    static double LineIn(TpdFinKassirLine *line);
    static double LineOborotIn(TpdFinKassirLine *line);
    static double LineOborotOut(TpdFinKassirLine *line);
    static double LineOut(TpdFinKassirLine *line);
    double SumOfLines(double (*field)(TpdFinKassirLine *));
    // Counts one money document into the line of its currency, appending
    // the line when there is none.
    void CountMoneyDoc(class TpdFinMoneyDoc2 *doc);
    TpdFinKassirLine *LineOfCurrency(TObjectID currencyId);
    // Deletes the stored lines (each unlinking its money documents).
    void DeleteStoredLines();
    TpdFinKassirLine *AppendLine(TObjectID currencyId, TObjectID molId, double rest, double num);

    TObjectID m_orgSobstvId;
    TpdOrg *m_orgSobstv = nullptr;
    TDateTime m_datBeg;
    int m_typeOpl = 0;
    TPickObject *m_typeOplDataSet = nullptr;
    TObjectID m_molId;
    TpdEmployes *m_mol = nullptr;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_bankAccOrgId;
    TpdOrgBankAcc *m_bankAccOrg = nullptr;
    TpdFinMoneyDoc2List *m_moneyDocs = nullptr;
};

class TpdFinKassirDocList : public TTypedPDList<TpdFinKassirDoc>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinKassirDocList, TPDList)

public:
    static TpdFinKassirDocList *CreateCovering(TFWObject *owner, int typeOpl, TDateTime date, TObjectID currencyId,
                                               TObjectID holderId);
    // The reports of a period in status 4 or 3.
    static TpdFinKassirDocList *CreateByPeriodStatus(TFWObject *owner, TDateTime first, TDateTime second);
    static TpdFinKassirDocList *CreateWhere(TFWObject *owner, const QString &condition);

protected:
    TpdFinKassirDocList() = default;
};

class TpdFinKassirLine : public TpdFlowLineDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinKassirLine, TpdFlowLineDatNum)
    Q_PROPERTY(TpdFinKassirDoc *Doc READ KassirDoc)
    Q_PROPERTY(double PsumCurrIn READ PsumCurrIn WRITE SetPsumCurrIn)
    Q_PROPERTY(double PsumCurrOborotIn READ PsumCurrOborotIn WRITE SetPsumCurrOborotIn)
    Q_PROPERTY(double PsumCurrOborotOut READ PsumCurrOborotOut WRITE SetPsumCurrOborotOut)
    Q_PROPERTY(double PsumCurrOut READ PsumCurrOut WRITE SetPsumCurrOut)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TpdEmployes *Mol READ Mol)
    Q_PROPERTY(double Num READ Num WRITE SetNum)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия отчета кассира"); }

    TpdFinKassirDoc *KassirDoc() { return static_cast<TpdFinKassirDoc *>(Doc()); }
    double PsumCurrIn() const { return m_psumCurrIn; }
    void SetPsumCurrIn(double value) { SetFloatValue(m_psumCurrIn, value); }
    double PsumCurrOborotIn() const { return m_psumCurrOborotIn; }
    void SetPsumCurrOborotIn(double value) { SetFloatValue(m_psumCurrOborotIn, value); }
    double PsumCurrOborotOut() const { return m_psumCurrOborotOut; }
    void SetPsumCurrOborotOut(double value) { SetFloatValue(m_psumCurrOborotOut, value); }
    double PsumCurrOut() const { return m_psumCurrOut; }
    void SetPsumCurrOut(double value) { SetFloatValue(m_psumCurrOut, value); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TObjectID MolId() const { return ObjectIDDef(m_mol, m_molId); }
    void SetMolId(TObjectID value) { SetRefIDValue(SyncRefID(m_molId, m_mol), m_mol, value); }
    TpdEmployes *Mol() { return GetRefObject(m_mol, m_molId); }
    double Num() const { return m_num; }
    void SetNum(double value) { SetFloatValue(m_num, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }

    const TPDClass *DocClass() override { return &TpdFinKassirDoc::Class(); }
    // The end rest from the start rest and the turnover.
    void UpdateRest() { SetPsumCurrOut(m_psumCurrIn + m_psumCurrOborotIn - m_psumCurrOborotOut); }
    // The money documents of the line are unlinked and saved first.
    void Delete() override;

    // The cashier's latest line in the currency before the date, as a new
    // object (empty when there is none).
    static TpdFinKassirLine *CreateLastBefore(TFWObject *owner, TDateTime date, TObjectID currencyId, TObjectID molId);

protected:
    TpdFinKassirLine() = default;

private:
    double m_psumCurrIn = 0;
    double m_psumCurrOborotIn = 0;
    double m_psumCurrOborotOut = 0;
    double m_psumCurrOut = 0;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_molId;
    TpdEmployes *m_mol = nullptr;
    double m_num = 0;
    TDateTime m_dat;
};

class TpdFinKassirLineList : public TTypedPDList<TpdFinKassirLine>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinKassirLineList, TPDList)

protected:
    TpdFinKassirLineList() = default;
};

// The classes, their mappers and the cash book's task-tree nodes; safe to
// call again.
void RegisterKassirReports();
void RegisterKassirTree();
