#pragma once

// The register of payment requests: the requests presented through one
// account of the organisation, handed to the bank together. Its lines are the
// requests themselves, tied to it by their register key; the register counts
// and sums them but does not own them.

#include "docs/bank_pd_doc.h"
#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_cur.h"

class TpdBankReestr : public TpdFlowDocCur
{
    Q_GADGET
    FW_PD_CLASS(TpdBankReestr, TpdFlowDocCur)
    Q_PROPERTY(TpdBankPdDocList *Lines READ Lines)
    Q_PROPERTY(QString OrgAccount READ OrgAccount WRITE SetOrgAccount)
    Q_PROPERTY(int KolPT READ KolPT WRITE SetKolPT)
    Q_PROPERTY(double SummaPT READ SummaPT WRITE SetSummaPT)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("PD-объект для Реестра"); }

    // The requests of the register, read on first use; any change to the list
    // marks the register modified.
    TpdBankPdDocList *Lines();
    QString OrgAccount() const { return m_orgAccount; }
    void SetOrgAccount(const QString &value) { SetStringValue(m_orgAccount, value); }
    int KolPT() const { return m_kolPT; }
    void SetKolPT(int value) { SetIntegerValue(m_kolPT, value); }
    double SummaPT() const { return m_summaPT; }
    void SetSummaPT(double value) { SetFloatValue(m_summaPT, value); }

    void RecalcTotals();
    // Forgets the read requests, so that the next use reads them again.
    void ReloadLines();
    bool OwnsLines() override { return false; }
    // Frees every request of the register before deleting it.
    void Delete() override;
    void Load(TObjectID id) override;

protected:
    TpdBankReestr() = default;
    ~TpdBankReestr() override;

private:
    TpdBankPdDocList *m_reestrLines = nullptr;
    QString m_orgAccount;
    int m_kolPT = 0;
    double m_summaPT = 0;
};

class TpdBankReestrList : public TTypedPDList<TpdBankReestr, TpdFlowDocList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBankReestrList, TpdFlowDocList)

protected:
    TpdBankReestrList() = default;
};

class IdmBankReestr
{
public:
    virtual ~IdmBankReestr() = default;
    // The registers other than exceptId that have the number.
    virtual void SelectOtherWithNumber(double number, TObjectID exceptId) = 0;
};

class TdmBankReestr : public TSQLpdFlowDoc3, public IdmBankReestr
{
    Q_GADGET
    FW_DM_CLASS(TdmBankReestr)

public:
    QString GetTableName() override { return QStringLiteral("bank_reestr"); }
    QString GetIDFieldName() override { return QStringLiteral("bank_reestr_id"); }
    QString GetNumRegColumn() override { return QStringLiteral("num"); }
    QString GetDatRegColumn() override { return QStringLiteral("dat"); }
    void SelectOtherWithNumber(double number, TObjectID exceptId) override;

protected:
    explicit TdmBankReestr(TDMSession *session) : TSQLpdFlowDoc3(session) {}
    void DeclareColumns() override;
};

// Whether another register has the register's number.
bool BankReestrNumberTaken(TpdBankReestr *reestr);

void RegisterBankReestr();
