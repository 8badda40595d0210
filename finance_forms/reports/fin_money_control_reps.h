#pragma once

// The reports on the debt records themselves: the operative balance of a
// counterparty's contracts ("Балансовый отчет", printed) and the
// money-control table ("Таблица баланса", a grid), the latter also with the
// national-currency columns.

#include "fw_ptr.h"
#include "report/flow_report_forms.h"

#include <memory>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class TFinFrameContract;
class TPDList;
class TPDListDataset;

class TFormRepFinMoneyControlOperBalance : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepFinMoneyControlOperBalance, TFormBaseReport)

public:
    explicit TFormRepFinMoneyControlOperBalance(QWidget *owner = nullptr);
    ~TFormRepFinMoneyControlOperBalance() override;

    static int GetTreeID() { return 12074; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // "Некоректный период." when the end is before the start.
    bool CheckSettings() override;
    // The debt records of the organisation's chosen contracts in the period,
    // and the payment lines of each, newest first.
    void BuildReportList() override;
    // "FDatasetDetail": the payment lines; a line's MoneyControlId is its
    // record's ID.
    void AddTemplateDatasets(TPrintEngine &engine) override;
    TPDList *DetailLines() const { return m_lines.get(); }
    int GetVisiblePages() const override { return PageTemplateBit; }
    // "Caption": the title with the period and the organisation.
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

    // The organisation (an existing one also narrows the contract picker).
    void SetOrg(TObjectID id);
    // Picks the organisation (book 6001).
    void PickOrg();
    TObjectID OrgID() const { return m_orgId; }
    QDateEdit *DatBegEdit() const { return m_datBeg; }
    QDateEdit *DatEndEdit() const { return m_datEnd; }
    QCheckBox *OnlyPaidBox() const { return m_onlyPaid; }
    TFinFrameContract *Contracts() const { return m_contracts; }

private:
    QLineEdit *m_org;
    TObjectID m_orgId;
    QString m_orgName;
    QDateEdit *m_datBeg;
    QDateEdit *m_datEnd;
    QCheckBox *m_onlyPaid;
    TFinFrameContract *m_contracts;
    TFWPtr<TPDList> m_lines;
    std::unique_ptr<TPDListDataset> m_detail;
};

class TFormFinRepMoneyControl : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinRepMoneyControl, TFormBaseReport)

public:
    explicit TFormFinRepMoneyControl(QWidget *owner = nullptr);

    static int GetTreeID() { return 51032; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // No check: the report always runs; the settings are kept for the user.
    bool CheckSettings() override;
    void BuildReportList() override;
    // "DatBeg" and "DatEnd" (any case) are the dates; others the framework's.
    QString GetTitleValue(const QString &name) override;

    void SetOrg(TObjectID id);
    QDateEdit *DatBegEdit() const { return m_datBeg; }
    QDateEdit *DatEndEdit() const { return m_datEnd; }
    QCheckBox *OnlyOpenBox() const { return m_onlyOpen; }

    // Picks the organisation (book 6001).
    void PickOrg();

protected:
    // The dates and "Только незакрытые" as the user left them.
    void FormShow() override;
    // Adds a column of a field under a band (made when missing).
    void AddColumn(const QString &band, const QString &field, const QString &caption);

private:
    QLineEdit *m_org;
    TObjectID m_orgId;
    QDateEdit *m_datBeg;
    QDateEdit *m_datEnd;
    QCheckBox *m_onlyOpen;
};

class TFormFinRepMoneyControlNde : public TFormFinRepMoneyControl
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinRepMoneyControlNde, TFormFinRepMoneyControl)

public:
    explicit TFormFinRepMoneyControlNde(QWidget *owner = nullptr);

    static int GetTreeID() { return 51033; }
    static QString GetRevision() { return TFormFinRepMoneyControl::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};
