#pragma once

// Advance reports: an employee accounts for money received in advance; the
// lines say what it was spent on. The new generation adds a balance account
// to the report and to each line.

#include "moneyold/fin_money_old.h"
#include "moneyold/fin_money_old_dm.h"

class TpdAvansReportContract : public TpdFinMoneyDocContract
{
    Q_GADGET
    FW_PD_CLASS(TpdAvansReportContract, TpdFinMoneyDocContract)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия авансового отчета"); }
    TpdFinMoneyDoc *GetMoneyDoc() override;

protected:
    TpdAvansReportContract() = default;
};

class TpdAvansReportNewContract : public TpdAvansReportContract
{
    Q_GADGET
    FW_PD_CLASS(TpdAvansReportNewContract, TpdAvansReportContract)
    Q_PROPERTY(TObjectID BalanceArticleId READ BalanceArticleId WRITE SetBalanceArticleId)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod WRITE SetBalanceArticleKod)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия авансового документа"); }

    TObjectID BalanceArticleId() const { return ObjectIDDef(m_balance, m_balanceId); }
    void SetBalanceArticleId(TObjectID value) { SetRefIDValue(SyncRefID(m_balanceId, m_balance), m_balance, value); }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_balance, m_balanceId); }
    QString BalanceArticleKod();
    // Looked up among the accounts of the line's financial article; a code
    // that none of them has leaves the old account.
    void SetBalanceArticleKod(const QString &value);
    TpdFinMoneyDoc *GetMoneyDoc() override;

protected:
    TpdAvansReportNewContract() = default;

private:
    TObjectID m_balanceId;
    TpdBalanceArticle *m_balance = nullptr;
};

class TpdAvansReport : public TpdFinMoneyDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdAvansReport, TpdFinMoneyDoc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Авансовый отчёт"); }

    void UpdateWireDate() override { SetDatWire(Dat()); }
    // The employee's rest in the currency before the report; Psum takes it.
    double GetLeaveDB() override;
    const TPDClass &GetContractLineClass() override { return TpdAvansReportContract::Class(); }

protected:
    TpdAvansReport() = default;
};

class TpdAvansReportNew : public TpdAvansReport
{
    Q_GADGET
    FW_PD_CLASS(TpdAvansReportNew, TpdAvansReport)
    Q_PROPERTY(TObjectID BalanceArticleID READ BalanceArticleID WRITE SetBalanceArticleID)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("PD-класс по авансовым документам"); }

    TObjectID BalanceArticleID() const { return ObjectIDDef(m_balance, m_balanceId); }
    void SetBalanceArticleID(TObjectID value) { SetRefIDValue(SyncRefID(m_balanceId, m_balance), m_balance, value); }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_balance, m_balanceId); }
    QString BalanceArticleKod();
    // Whenever assigned: the only account bound to a cash service becomes
    // BalanceArticleID.
    void SetCurrencyId(TObjectID value) override;
    const TPDClass &GetContractLineClass() override { return TpdAvansReportNewContract::Class(); }

protected:
    TpdAvansReportNew() = default;

private:
    TObjectID m_balanceId;
    TpdBalanceArticle *m_balance = nullptr;
};

class TdmAvansReportNew : public TdmFinMoneyDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmAvansReportNew)

public:
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TdmAvansReportNew(TDMSession *session) : TdmFinMoneyDoc(session) {}
};

class TdmAvansReportNewContract : public TdmFinMoneyDocContract
{
    Q_GADGET
    FW_DM_CLASS(TdmAvansReportNewContract)

public:
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TdmAvansReportNewContract(TDMSession *session) : TdmFinMoneyDocContract(session) {}
};

// The classes and their mappers.
void RegisterAvansReports();
