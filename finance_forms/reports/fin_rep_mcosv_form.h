#pragma once

// "Балансовый отчет" on the turnover-balance sheet: the settings are the
// sheet's work object shown on the settings page; the rows print through
// the form's template.

#include "fw_ptr.h"
#include "report/flow_report_forms.h"

class QComboBox;
class QDateEdit;
class TFinBalanceSettings;
class TpdFinRepMCOSVWork;

class TFormFinRepMCOSV : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinRepMCOSV, TFormBaseReport)

public:
    explicit TFormFinRepMCOSV(QWidget *owner = nullptr);
    ~TFormFinRepMCOSV() override;

    static int GetTreeID() { return 12073; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    // The work object made on the session, with the working period and the
    // national currency.
    void SetSessions(TDMSession *session, TDMSession *querySession = nullptr) override;
    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // "Не заполнены настройки отчета." without a period or a currency.
    bool CheckSettings() override;
    // The sheet of the work object, its lists taken from the controls.
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    // "DatBeg", "DatEnd" (dd.MM.yyyy), "Currency" (the code) and "Caption".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

    TpdFinRepMCOSVWork *Work() const { return m_work.get(); }
    TFinBalanceSettings *Settings() const { return m_settings; }
    QDateEdit *DatBegEdit() const { return m_datBeg; }
    QDateEdit *DatEndEdit() const { return m_datEnd; }
    QComboBox *CurrencyBox() const { return m_currency; }
    QComboBox *OrgShowBox() const { return m_orgShow; }
    QComboBox *TypeContractBox() const { return m_typeContract; }

private:
    // The controls from the work object and back.
    void ShowWork();
    void ReadControls();
    void Stale();

    TFWPtr<TpdFinRepMCOSVWork> m_work;
    QDateEdit *m_datBeg;
    QDateEdit *m_datEnd;
    QComboBox *m_currency;
    QComboBox *m_orgShow;
    QComboBox *m_typeContract;
    TFinBalanceSettings *m_settings;
    bool m_showing = false;
};

// Dates of the settings pages: an empty date shows as a blank.
QDateEdit *NewReportDateEdit(QWidget *parent);
// "<begin> по <end>" in a row of its own.
QWidget *NewReportPeriod(QWidget *parent, QDateEdit *&begin, QDateEdit *&end);
TDateTime ReportDateOf(const QDateEdit *edit);
void SetReportDate(QDateEdit *edit, TDateTime value);
// "dd.MM.yyyy"; empty for an empty date.
QString ReportDateText(TDateTime date);
// The currencies by code, each with its identifier as data.
void FillCurrencyBox(QComboBox *box, TDMSession *session);
