#pragma once

// The turnover-balance sheet of settlements: per counterparty the opening
// balance before a period, the debit and credit turnovers of the period and
// the closing balance, in one currency. Built in memory in three passes from
// the debt records and the payment lines that settle them; nothing is stored.

#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "fw_typed_pdlist.h"
#include "sql/sql_object3.h"

class TpdCurrency;
class TpdOrg;
class TSQLDialect;

// The parameters of the sheet, as its report form edits them.
class TpdFinRepMCOSVWork : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinRepMCOSVWork, TPDObject)
    Q_PROPERTY(TDateTime DatBeg READ DatBeg WRITE SetDatBeg)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(int Debitor READ Debitor WRITE SetDebitor)
    Q_PROPERTY(QString OrgFilter READ OrgFilter WRITE SetOrgFilter)
    Q_PROPERTY(QString OrgTrees READ OrgTrees WRITE SetOrgTrees)
    Q_PROPERTY(QString Owner READ Owner WRITE SetOwner)
    Q_PROPERTY(int OrgShow READ OrgShow WRITE SetOrgShow)
    Q_PROPERTY(int TypeContract READ TypeContract WRITE SetTypeContract)
    Q_PROPERTY(int TypeX READ TypeX WRITE SetTypeX)
    Q_PROPERTY(TObjectID TaskID READ TaskID WRITE SetTaskID)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Оборотно-сальдовая ведомость"); }

    TDateTime DatBeg() const { return m_datBeg; }
    void SetDatBeg(TDateTime value) { SetDateTimeValue(m_datBeg, value); }
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }
    TObjectID CurrencyID() const;
    void SetCurrencyID(TObjectID value);
    TpdCurrency *Currency();
    // 1: only counterparties whose closing balance is above 0.
    int Debitor() const { return m_debitor; }
    void SetDebitor(int value) { SetIntegerValue(m_debitor, value); }
    // "(1,2)" or empty.
    QString OrgFilter() const { return m_orgFilter; }
    void SetOrgFilter(const QString &value) { SetStringValue(m_orgFilter, value); }
    // The organisations of a group (OrgTreesOfGroup) or a list "(1,2)"; empty for none.
    QString OrgTrees() const { return m_orgTrees; }
    void SetOrgTrees(const QString &value) { SetStringValue(m_orgTrees, value); }
    QString Owner() const { return m_owner; }
    void SetOwner(const QString &value) { SetStringValue(m_owner, value); }
    // 0 all records, 1 those without an organisation, 2 those with one.
    int OrgShow() const { return m_orgShow; }
    void SetOrgShow(int value) { SetIntegerValue(m_orgShow, value); }
    // 0 all, 1 client debts, 2 supplier debts.
    int TypeContract() const { return m_typeContract; }
    void SetTypeContract(int value) { SetIntegerValue(m_typeContract, value); }
    // 0 "white" records (x 0 or empty), 1 "grey" ones (x 1), 2 all.
    int TypeX() const { return m_typeX; }
    void SetTypeX(int value) { SetIntegerValue(m_typeX, value); }
    TObjectID TaskID() const { return m_taskId; }
    void SetTaskID(TObjectID value) { SetIDValue(m_taskId, value); }

    // The parameters are never stored.
    void Save() override {}

protected:
    TpdFinRepMCOSVWork() = default;

private:
    TDateTime m_datBeg;
    TDateTime m_datEnd;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    int m_debitor = 0;
    QString m_orgFilter;
    QString m_orgTrees;
    QString m_owner;
    int m_orgShow = 0;
    int m_typeContract = 0;
    int m_typeX = 0;
    TObjectID m_taskId;
};

// The organisations of an organisation group, as OrgTrees holds them.
QString OrgTreesOfGroup(TObjectID groupId);

namespace FinRepMCOSV {

// The passes of the sheet.
enum TPass : quint8
{
    Opening = 0,
    Debit = 1,
    Credit = 2
};

// The parameters of one query of one pass: the work object's settings and
// the pass. (Distinct from the account saldo's parameters of the same name.)
struct TSaldoParam
{
    TDateTime DatBeg;
    TDateTime DatEnd;
    TObjectID CurrencyID;
    quint8 Pass = Opening;
    QString OrgFilter;
    QString OrgTrees;
    QString Owner;
    int OrgShow = 0;
    int TypeContract = 0;
    int TypeX = 0;
    TObjectID TaskID;

    static TSaldoParam FromWork(const TpdFinRepMCOSVWork &work, quint8 pass);
};

// The debt-control statement and the money-document statement of one pass,
// in the dialect's form; the owner, when given, is the parameter :owner.
QString ControlSQL(const TSQLDialect &dialect, const TSaldoParam &param);
QString MoneyDocSQL(const TSQLDialect &dialect, const TSaldoParam &param);
// The amount a pass sums over the payment lines.
QString MoneyDocAmount(const TSQLDialect &dialect, quint8 pass);

} // namespace FinRepMCOSV

// One result row of a sheet statement.
class TpdFinRepMCOSVSaldo : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinRepMCOSVSaldo, TPDObject)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return TpdFinRepMCOSVWork::GetClassCaption(); }

    TObjectID OrgId() const;
    void SetOrgId(TObjectID value);
    TpdOrg *Org();
    double Psum() const { return m_psum; }
    void SetPsum(double value) { SetFloatValue(m_psum, value); }

    void Save() override {}

protected:
    TpdFinRepMCOSVSaldo() = default;

private:
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    double m_psum = 0;
};

class TpdFinRepMCOSVSaldoList : public TTypedPDList<TpdFinRepMCOSVSaldo>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinRepMCOSVSaldoList, TPDList)

public:
    // The rows of the debt-control statement of the pass.
    static TpdFinRepMCOSVSaldoList *CreateByControl(TDMSession *session, const FinRepMCOSV::TSaldoParam &param);
    // The rows of the money-document statement of the pass.
    static TpdFinRepMCOSVSaldoList *CreateByMoneyDoc(TDMSession *session, const FinRepMCOSV::TSaldoParam &param);

protected:
    TpdFinRepMCOSVSaldoList() = default;
};

class IDMFinRepMcosvSaldo
{
public:
    virtual ~IDMFinRepMcosvSaldo() = default;
    virtual void SelectControl(const FinRepMCOSV::TSaldoParam &param) = 0;
    virtual void SelectMoneyDoc(const FinRepMCOSV::TSaldoParam &param) = 0;
};

// Reads the statements' rows; it has no table of its own.
class TdmFinRepMcosvSaldo : public TSQLObject3, public IDMFinRepMcosvSaldo
{
    Q_GADGET
    FW_DM_CLASS(TdmFinRepMcosvSaldo)

public:
    QString GetTableName() override { return QString(); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }
    void WriteFields(TPDObject *) override {}
    void SelectControl(const FinRepMCOSV::TSaldoParam &param) override;
    void SelectMoneyDoc(const FinRepMCOSV::TSaldoParam &param) override;

protected:
    explicit TdmFinRepMcosvSaldo(TDMSession *session);

private:
    void Open(const QString &sql, const QString &owner);
};

// One row of the sheet.
class TpdFinRepMCOSV : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinRepMCOSV, TPDObject)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(double PSumBeg READ PSumBeg WRITE SetPSumBeg)
    Q_PROPERTY(double PSumDebet READ PSumDebet WRITE SetPSumDebet)
    Q_PROPERTY(double PSumCredit READ PSumCredit WRITE SetPSumCredit)
    Q_PROPERTY(double PSumEnd READ PSumEnd)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return TpdFinRepMCOSVWork::GetClassCaption(); }

    TObjectID OrgID() const;
    void SetOrgID(TObjectID value);
    TpdOrg *Org();
    // Empty for the records without a counterparty.
    QString OrgName();
    double PSumBeg() const { return m_psumBeg; }
    void SetPSumBeg(double value) { SetFloatValue(m_psumBeg, value); }
    double PSumDebet() const { return m_psumDebet; }
    void SetPSumDebet(double value) { SetFloatValue(m_psumDebet, value); }
    double PSumCredit() const { return m_psumCredit; }
    void SetPSumCredit(double value) { SetFloatValue(m_psumCredit, value); }
    double PSumEnd() const { return m_psumBeg + m_psumDebet - m_psumCredit; }

    void Save() override {}

protected:
    TpdFinRepMCOSV() = default;

private:
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    double m_psumBeg = 0;
    double m_psumDebet = 0;
    double m_psumCredit = 0;
};

class TpdFinRepMCOSVList : public TTypedPDList<TpdFinRepMCOSV>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinRepMCOSVList, TPDList)

public:
    // The sheet of the work object's settings, sorted by the counterparty's name.
    static TpdFinRepMCOSVList *CreateByWork(TDMSession *session, TpdFinRepMCOSVWork *work);

protected:
    TpdFinRepMCOSVList() = default;
};
