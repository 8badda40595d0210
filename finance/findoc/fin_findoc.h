#pragma once

// The register of financial documents: one calendar month of documents to
// export. Closing a register runs what its process names (its procedures
// queue the month's documents); a register is re-opened only while the
// export queue is empty. Also the plain financial document (an invoice or a
// proforma with counterparty, contract and debt record) that the re-opening
// of invoices and proformas works on.

#include "document/flow_pd_doc_cur.h"

#include "contracts/fin_contract.h"
#include "money/fin_money_control.h"
#include "org/ref_org.h"

class TpdFinDocReestr : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinDocReestr, TpdFlowDocDatNum)
    Q_PROPERTY(TDateTime DatBegin READ DatBegin WRITE SetDatBegin)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString Month READ Month)
    Q_PROPERTY(int Year READ Year)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Экспорт финансовых документов"); }
    // "Январь" … "Декабрь".
    static const QStringList &MonthNames();
    // The first and the last day of a month (1…12) of a year.
    static TDateTime MonthFirstDay(int year, int month);
    static TDateTime MonthLastDay(int year, int month);

    TDateTime DatBegin() const { return m_datBegin; }
    void SetDatBegin(TDateTime value) { SetDateTimeValue(m_datBegin, value); }
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    // The name of DatBegin's month; empty without DatBegin.
    QString Month() const;
    // DatBegin's year; 0 without DatBegin.
    int Year() const;
    // DatBegin and DatEnd become the first and last day of the month.
    void SetPeriod(int year, int month);

    // Refused while the export queue holds any entry: the documents the
    // register queued have not left yet.
    bool CanReopen() override;
    // "№ <number> от <date>".
    QString GetDocCaption() override;

protected:
    TpdFinDocReestr() = default;

private:
    TDateTime m_datBegin;
    TDateTime m_datEnd;
    QString m_info;
};

class TpdFinDocReestrList : public TTypedPDList<TpdFinDocReestr>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinDocReestrList, TPDList)

protected:
    TpdFinDocReestrList() = default;
};

class TpdFinDoc : public TpdFlowDocCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFinDoc, TpdFlowDocCur)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TObjectID ParentId READ ParentId WRITE SetParentId)
    Q_PROPERTY(TObjectID MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Финансовый документ"); }

    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TObjectID ContractId() const { return ObjectIDDef(m_contract, m_contractId); }
    void SetContractId(TObjectID value) { SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value); }
    TpdContract *Contract() { return GetRefObject(m_contract, m_contractId); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TObjectID ParentId() const { return m_parentId; }
    void SetParentId(TObjectID value) { SetIDValue(m_parentId, value); }
    TObjectID MoneyControlId() const { return ObjectIDDef(m_moneyControl, m_moneyControlId); }
    void SetMoneyControlId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, value);
    }
    TpdMoneyControl *MoneyControl() { return GetRefObject(m_moneyControl, m_moneyControlId); }

protected:
    TpdFinDoc() = default;

private:
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_contractId;
    TpdContract *m_contract = nullptr;
    QString m_info;
    TObjectID m_parentId;
    TObjectID m_moneyControlId;
    TpdMoneyControl *m_moneyControl = nullptr;
};

// The classes, their mappers and tables; safe to call again.
void RegisterFinDocuments();
