#pragma once

// The interactive "Балансовый отчет": the report pattern's script computes
// the balance of settlements from the variables the form passes; the second
// kind also chooses clients or suppliers.

#include "report/flow_base_report_pattern_int.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class TFinBalanceSettings;

class TFormFinBalanceRepInt : public TFormBaseReportPatternInt
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinBalanceRepInt, TFormBaseReportPatternInt)

public:
    explicit TFormFinBalanceRepInt(QWidget *owner = nullptr);
    ~TFormFinBalanceRepInt() override;

    static int GetTreeID() { return 12078; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.2$"); }

    void SetSessions(TDMSession *session, TDMSession *querySession = nullptr) override;
    bool UsesPeriod() const override { return true; }
    TDateTime GetDateFrom() const override;
    TDateTime GetDateTo() const override;
    // "DatBeg", "DatEnd", "CurrencyId", "CurrencyKod", "TaskID", "OrgTreeID",
    // "Owner", "OrgID", "TypeX" and "Debtor".
    void AddScriptVariables(TScript &script) override;
    // The settings page is left only with a valid period and a currency.
    bool PageChanging(int from, int to) override;

    QDateEdit *DatBegEdit() const { return m_datBeg; }
    QDateEdit *DatEndEdit() const { return m_datEnd; }
    QComboBox *CurrencyBox() const { return m_currency; }
    TFinBalanceSettings *Settings() const { return m_settings; }
    TObjectID CurrencyID() const;

protected:
    QWidget *SettingsPanel() const { return m_panel; }

private:
    QWidget *m_panel;
    QDateEdit *m_datBeg;
    QDateEdit *m_datEnd;
    QComboBox *m_currency;
    TFinBalanceSettings *m_settings;
};

class TFormFinBalanceRep2Int : public TFormFinBalanceRepInt
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinBalanceRep2Int, TFormFinBalanceRepInt)

public:
    explicit TFormFinBalanceRep2Int(QWidget *owner = nullptr);

    static int GetTreeID() { return 12079; }
    static QString GetRevision() { return TFormFinBalanceRepInt::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // Also "TypeContract": 0 all, 1 clients, 2 suppliers.
    void AddScriptVariables(TScript &script) override;

    QButtonGroup *ShowGroup() const { return m_show; }

private:
    QButtonGroup *m_show;
};
