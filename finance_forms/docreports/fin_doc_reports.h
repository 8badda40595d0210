#pragma once

// The reports of the finance documents: the financial report and its
// register, the allocation of payments (all three run their report script),
// the cash order of money documents printed from the money journals, the
// reconciliation of penalties and the control of debts under supply
// contracts.

#include "report/flow_report_forms.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;
class TpdFinMoneyDoc2;

// An organisation chosen from the organisations' book (node 6001, "id;name")
// into a read-only edit with a "..." button; with clearing on, the Delete
// key empties it. Every change is signalled.
class TFinRepOrgEdit : public QWidget
{
    Q_OBJECT

public:
    TFinRepOrgEdit(QWidget *parent, bool clearable);

    TObjectID OrgID() const { return m_id; }
    QString Text() const;
    QLineEdit *Edit() const { return m_edit; }
    QToolButton *Button() const { return m_button; }
    // The book is opened in session; the choice replaces the current one.
    void Pick(TDMSession *session);
    // The organisation of the identifier with its name read in session (none: cleared).
    void SetOrg(TDMSession *session, TObjectID id);
    void Clear();

signals:
    void Changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Set(TObjectID id, const QString &name);

    QLineEdit *m_edit;
    QToolButton *m_button;
    TObjectID m_id;
    bool m_clearable;
};

// "Финансовый отчет": a period and a currency typed by its code or picked.
class TFormFinRepFinReport : public TFormBaseReportFast
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinRepFinReport, TFormBaseReportFast)

public:
    explicit TFormFinRepFinReport(QWidget *owner = nullptr);

    static int GetTreeID() { return 12090; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }

    const TPDClass *GetPDObjectClass() const override;

    TqrbDBDateEdit *EdDatBeg() const { return m_datBeg; }
    TqrbDBDateEdit *EdDatEnd() const { return m_datEnd; }
    QLineEdit *EdCurrency() const { return m_currency; }
    TObjectID CurrencyID() const { return m_currencyId; }

    // The currency book (node 6009, "id;kod") given the current one and the edit's text.
    void PickCurrency();
    // The edit left after typing: an empty text clears the currency, a code
    // takes its currency, an unknown code clears both.
    void CurrencyTyped();

    // Both dates and a currency, else "Не все поля заполнены".
    bool CheckSettings() override;
    void AddScriptVariables(TScript &script) override;
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

private:
    TqrbDBDateEdit *m_datBeg;
    TqrbDBDateEdit *m_datEnd;
    QLineEdit *m_currency;
    QToolButton *m_pickCurrency;
    TObjectID m_currencyId;
    bool m_currencyEdited = false;
};

// "Реестр": the financial report's settings over its own script and template.
class TFormFinRepFinReportReestr : public TFormFinRepFinReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinRepFinReportReestr, TFormFinRepFinReport)

public:
    explicit TFormFinRepFinReportReestr(QWidget *owner = nullptr);

    static int GetTreeID() { return 12011; }
};

// "Кассовый ордер": money documents, one identifier or an array of them as
// the key, each a row in the order given, with the people who sign it and the
// sums in words as template values.
class TFormFinRepMoneyDoc2CashMolDlg : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinRepMoneyDoc2CashMolDlg, TFormBaseReport)

public:
    explicit TFormFinRepMoneyDoc2CashMolDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    void BuildReportList() override;
    bool CheckSettings() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    // The values of the document of the row being printed.
    bool GetTemplateVariable(const QString &name, QVariant &value) override;
    // The values of a given document.
    bool DocumentValue(TpdFinMoneyDoc2 *doc, const QString &name, QVariant &value);
};

// "Разноска платежей": an organisation and a period handed to the script.
class TFormFinRepMoneyLine2Org : public TFormBaseReportFast
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinRepMoneyLine2Org, TFormBaseReportFast)

public:
    explicit TFormFinRepMoneyLine2Org(QWidget *owner = nullptr);

    static int GetTreeID() { return 12091; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }

    const TPDClass *GetPDObjectClass() const override;
    TFinRepOrgEdit *EdOrg() const { return m_org; }
    TqrbDBDateEdit *EdDatBeg() const { return m_datBeg; }
    TqrbDBDateEdit *EdDatEnd() const { return m_datEnd; }

    bool CheckSettings() override;
    void AddScriptVariables(TScript &script) override;

private:
    TFinRepOrgEdit *m_org;
    TqrbDBDateEdit *m_datBeg;
    TqrbDBDateEdit *m_datEnd;
};

// "Cверка пени": the penalty lines of an organisation's penalty documents
// invoiced in the period. The organisation is kept with the form's settings.
class TFormFinRepPenalty : public TFormBaseReportPeriodDat
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinRepPenalty, TFormBaseReportPeriodDat)

public:
    explicit TFormFinRepPenalty(QWidget *owner = nullptr);

    static int GetTreeID() { return 12077; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    TFinRepOrgEdit *EdOrg() const { return m_org; }

    // "Организация не была заполнена." without an organisation.
    bool CheckSettings() override;
    void BuildReportList() override;
    // "OrgName", and the invoice of the penalty document of the row being
    // printed: "NumInvoice", "DatInvoice", "PsumInvoice".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    TFinRepOrgEdit *m_org;
    bool m_orgRead = false;
};

// "Контроль задолженности по поставкам".
class TFormRepPrimaryDoc : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepPrimaryDoc, TFormBaseReport)

public:
    explicit TFormRepPrimaryDoc(QWidget *owner = nullptr);

    // Its own node: 12078 opens the balance report.
    static int GetTreeID() { return 12081; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("2"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    int GetVisiblePages() const override { return PageTemplateBit; }

    TqrbDBDateEdit *EdDat() const { return m_dat; }
    // 0 "не закрытые", 1 "закрытые", 2 "все".
    QComboBox *CbDeals() const { return m_deals; }
    TFinRepOrgEdit *EdOrg() const { return m_org; }
    // 0 "Да", 1 "Нет".
    QComboBox *CbSanctions() const { return m_sanctions; }
    // 0 every contract, 1 the buyers', 2 the suppliers'.
    QComboBox *CbContracts() const { return m_contracts; }
    bool SanctionsVisible() const;

    // "Не введена дата" without a date.
    bool CheckSettings() override;
    void BuildReportList() override;
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

    // The template's pages take the printer's paper, landscape when the
    // sanctions are shown.
    void ApplyPrinterPages(QPrinter *printer);

private:
    void OrgChanged();

    TqrbDBDateEdit *m_dat;
    QComboBox *m_deals;
    TFinRepOrgEdit *m_org;
    QComboBox *m_sanctions;
    QComboBox *m_contracts;
    TDateTime m_date;
};

// The report nodes of a new database.
QString FinDocReportNodesSQL();

// The forms in their registries and the new database's nodes; safe to call
// again.
void RegisterFinDocReports();
// The penalty and supply-control forms leave the form registry.
void UnregisterFinDocReports();
