#pragma once

// What the fiscal registers did: one record per money operation a register
// performed (sale, pay-out, return, cancellation, service cash movement,
// operation without a receipt) and the running money rest each register
// keeps per currency and section. The cash desk writes both after every
// register command and reads them for its rest and shift reports.

#include "fw_typed_pdlist.h"
#include "receipts/fin_check.h"
#include "sql/sql_checked_mapper.h"
#include "sql/sql_object3.h"

class TPickObject;

class TpdFiscalOperations : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFiscalOperations, TPDObject)
    Q_PROPERTY(TPickObject *TypeOper READ TypeOper)
    Q_PROPERTY(TDateTime FrDat READ FrDat WRITE SetFrDat)
    Q_PROPERTY(double PSumm READ PSumm WRITE SetPSumm)
    Q_PROPERTY(double PSummNde READ PSummNde WRITE SetPSummNde)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod WRITE SetCurrencyKod)
    Q_PROPERTY(QString RegisterNum READ RegisterNum WRITE SetRegisterNum)
    Q_PROPERTY(int NumCheck READ NumCheck WRITE SetNumCheck)
    Q_PROPERTY(TObjectID FiscalRestID READ FiscalRestID WRITE SetFiscalRestID)
    Q_PROPERTY(TObjectID ReportID READ ReportID WRITE SetReportID)
    Q_PROPERTY(TObjectID FinCheckId READ FinCheckId WRITE SetFinCheckId)
    Q_PROPERTY(TpdFinCheck *FinCheck READ FinCheck)
    Q_PROPERTY(int TypeOpl READ TypeOpl WRITE SetTypeOpl)
    Q_PROPERTY(int TypeRec READ TypeRec WRITE SetTypeRec)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(int RegCount READ RegCount WRITE SetRegCount)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    // The operation kinds by their stored index; 0 is no kind. The last name
    // keeps its blank after the parenthesis, as the register's reports print it.
    static const QStringList &TypeOperNames();
    // The kind of an operation without a receipt: a deposit for a
    // non-negative amount, a withdrawal for a negative one.
    static int TypeOperWithoutCheck(double amount) { return amount < 0 ? 12 : 11; }

    TPickObject *TypeOper();
    TDateTime FrDat() const { return m_frDat; }
    void SetFrDat(TDateTime value) { SetDateTimeValue(m_frDat, value); }
    double PSumm() const { return m_pSumm; }
    void SetPSumm(double value) { SetFloatValue(m_pSumm, value); }
    double PSummNde() const { return m_pSummNde; }
    void SetPSummNde(double value) { SetFloatValue(m_pSummNde, value); }
    double Course() const { return m_course; }
    void SetCourse(double value) { SetFloatValue(m_course, value); }
    QString CurrencyKod() const { return m_currencyKod; }
    void SetCurrencyKod(const QString &value) { SetStringValue(m_currencyKod, value); }
    QString RegisterNum() const { return m_registerNum; }
    void SetRegisterNum(const QString &value) { SetStringValue(m_registerNum, value); }
    // Negated by the cash desk for operations without a receipt.
    int NumCheck() const { return m_numCheck; }
    void SetNumCheck(int value) { SetIntegerValue(m_numCheck, value); }
    TObjectID FiscalRestID() const { return m_fiscalRestId; }
    void SetFiscalRestID(TObjectID value) { SetIDValue(m_fiscalRestId, value); }
    // The sales report of the operation (kept only without the cash-desk setting).
    TObjectID ReportID() const { return m_reportId; }
    void SetReportID(TObjectID value) { SetIDValue(m_reportId, value); }
    // The receipt the operation printed; a receipt named here counts as printed.
    TObjectID FinCheckId() const;
    void SetFinCheckId(TObjectID value);
    TpdFinCheck *FinCheck();
    // 0 cash, 1 payment card.
    int TypeOpl() const { return m_typeOpl; }
    void SetTypeOpl(int value) { SetIntegerValue(m_typeOpl, value); }
    // 2 for an operation without a receipt.
    int TypeRec() const { return m_typeRec; }
    void SetTypeRec(int value) { SetIntegerValue(m_typeRec, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    int RegCount() const { return m_regCount; }
    void SetRegCount(int value) { SetIntegerValue(m_regCount, value); }

protected:
    TpdFiscalOperations() = default;

private:
    TPickObject *m_typeOper = nullptr;
    TDateTime m_frDat;
    double m_pSumm = 0;
    double m_pSummNde = 0;
    double m_course = 0;
    QString m_currencyKod;
    QString m_registerNum;
    int m_numCheck = 0;
    TObjectID m_fiscalRestId;
    TObjectID m_reportId;
    TObjectID m_finCheckId;
    TpdFinCheck *m_finCheck = nullptr;
    int m_typeOpl = 0;
    int m_typeRec = 0;
    QString m_info;
    int m_regCount = 0;
};

class TpdFiscalOperationsList : public TTypedPDList<TpdFiscalOperations>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFiscalOperationsList, TPDList)

protected:
    TpdFiscalOperationsList() = default;
};

class TpdFiscalRest : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFiscalRest, TPDObject)
    Q_PROPERTY(TDateTime FrDat READ FrDat WRITE SetFrDat)
    Q_PROPERTY(TDateTime FiscalDat READ FiscalDat WRITE SetFiscalDat)
    Q_PROPERTY(double PSumm READ PSumm WRITE SetPSumm)
    Q_PROPERTY(double PSummNde READ PSummNde WRITE SetPSummNde)
    Q_PROPERTY(int Section READ Section WRITE SetSection)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod WRITE SetCurrencyKod)
    Q_PROPERTY(QString RegisterNum READ RegisterNum WRITE SetRegisterNum)
    Q_PROPERTY(TObjectID ScsReportID READ ScsReportID WRITE SetScsReportID)
    Q_PROPERTY(int RegCount READ RegCount WRITE SetRegCount)
    Q_PROPERTY(double IncAmount1 READ IncAmount1 WRITE SetIncAmount1)
    Q_PROPERTY(double IncAmount2 READ IncAmount2 WRITE SetIncAmount2)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Остатки денежных средств"); }

    TDateTime FrDat() const { return m_frDat; }
    void SetFrDat(TDateTime value) { SetDateTimeValue(m_frDat, value); }
    TDateTime FiscalDat() const { return m_fiscalDat; }
    void SetFiscalDat(TDateTime value) { SetDateTimeValue(m_fiscalDat, value); }
    double PSumm() const { return m_pSumm; }
    void SetPSumm(double value) { SetFloatValue(m_pSumm, value); }
    double PSummNde() const { return m_pSummNde; }
    void SetPSummNde(double value) { SetFloatValue(m_pSummNde, value); }
    int Section() const { return m_section; }
    void SetSection(int value) { SetIntegerValue(m_section, value); }
    QString CurrencyKod() const { return m_currencyKod; }
    void SetCurrencyKod(const QString &value) { SetStringValue(m_currencyKod, value); }
    QString RegisterNum() const { return m_registerNum; }
    void SetRegisterNum(const QString &value) { SetStringValue(m_registerNum, value); }
    TObjectID ScsReportID() const { return m_scsReportId; }
    void SetScsReportID(TObjectID value) { SetIDValue(m_scsReportId, value); }
    int RegCount() const { return m_regCount; }
    void SetRegCount(int value) { SetIntegerValue(m_regCount, value); }
    double IncAmount1() const { return m_incAmount1; }
    void SetIncAmount1(double value) { SetFloatValue(m_incAmount1, value); }
    double IncAmount2() const { return m_incAmount2; }
    void SetIncAmount2(double value) { SetFloatValue(m_incAmount2, value); }

protected:
    TpdFiscalRest() = default;

private:
    TDateTime m_frDat;
    TDateTime m_fiscalDat;
    double m_pSumm = 0;
    double m_pSummNde = 0;
    int m_section = 0;
    QString m_currencyKod;
    QString m_registerNum;
    TObjectID m_scsReportId;
    int m_regCount = 0;
    double m_incAmount1 = 0;
    double m_incAmount2 = 0;
};

class TpdFiscalRestList : public TTypedPDList<TpdFiscalRest>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFiscalRestList, TPDList)

protected:
    TpdFiscalRestList() = default;
};

// Checks its table's structure once before its first statement: registers
// of older databases may lack the later columns.
class TdmFiscalOperations : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TdmFiscalOperations)

public:
    QString GetTableName() override { return QStringLiteral("fiscal_operations"); }
    QString GetIDFieldName() override { return QStringLiteral("fiscal_operations_id"); }

protected:
    explicit TdmFiscalOperations(TDMSession *session);
};

class TdmFiscalRest : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFiscalRest)

public:
    QString GetTableName() override { return QStringLiteral("FISCAL_REST"); }
    QString GetIDFieldName() override { return QStringLiteral("FISCAL_REST_ID"); }

protected:
    explicit TdmFiscalRest(TDMSession *session);
};

// The classes, their mappers and tables; safe to call again.
void RegisterFiscalRecords();
