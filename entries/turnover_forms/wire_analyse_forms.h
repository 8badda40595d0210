#pragma once

// "Анализ счета", "Анализ счета по датам" and "Карточка счета": pattern
// reports over the entries of one account whose report definitions receive
// the period, the account, the owner, the currency treatment and the chosen
// values of the account's analytics.

#include "fw_ptr.h"
#include "report/flow_base_report_pattern_int.h"

#include <array>

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QFormLayout;
class TFilterObject;
class TqrbcxDBButtonEdit;

class TFormRepWireAnalyse : public TFormBaseReportPatternInt
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepWireAnalyse, TFormBaseReportPatternInt)

public:
    static constexpr int Positions = 5;

    explicit TFormRepWireAnalyse(QWidget *owner = nullptr);
    ~TFormRepWireAnalyse() override;

    static int GetTreeID() { return 1250; }
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }

    // The filters are made on the form's session.
    void SetSessions(TDMSession *session, TDMSession *querySession = nullptr) override;
    bool UsesPeriod() const override { return true; }
    TDateTime GetDateFrom() const override;
    TDateTime GetDateTo() const override;
    void SetPeriod(TDateTime begin, TDateTime end);
    // "BalanceArticleID", "DatBeg", "DatEnd", "aOwner", "Analytic1".."Analytic5",
    // "OnlyNDE", "BalanceArticleAn1ID".."BalanceArticleAn5ID"; the texts are
    // also bound as parameters of the same names.
    void AddScriptVariables(TScript &script) override;
    // "OnlyNDE", "Analytic1".."Analytic5", "Analytic1Caption".."Analytic5Caption".
    void SetPrintVariables() override;
    // The settings page is left only with a valid period and an account.
    bool PageChanging(int from, int to) override;

    // The exit of the account edit: the rows rebuilt for the account's books,
    // the filters emptied; an unknown code empties the edit.
    virtual void ApplyAccountKod(const QString &kod);
    TObjectID AccountId() const { return m_accountId; }
    // The buttons of an analytic row: 0 picks by the row's text, 1 opens the
    // chosen values.
    void AnalyticRowButton(int position, int button);
    // Delete/Backspace empty a row's filter, Enter runs its first button.
    void AnalyticRowKey(int position, int key);
    // "Очистить".
    virtual void ClearSettings();

    TFilterObject *Filter(int position) const { return m_filters.at(position - 1).get(); }
    // The row of a position, null when the account has no such book.
    TqrbcxDBButtonEdit *AnalyticRow(int position) const;
    QLineEdit *AccountEdit() const { return m_account; }
    QLineEdit *OwnerEdit() const { return m_owner; }
    QButtonGroup *CurrencyGroup() const { return m_onlyNde; }
    QGroupBox *AnalyticsGroup() const { return m_analytics; }

protected:
    // The keys of the analytic rows.
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *SettingsPanel() const { return m_panel; }
    void Stale() { DataStale = true; }
    void AddTextVariable(TScript &script, const QString &name, const QString &value);
    // The analytic book of a position of the chosen account, and its name.
    TObjectID Book(int position) const { return m_books.at(position - 1); }
    QString BookName(int position) const;

private:
    void RebuildRows();
    void ShowRowText(int position);

    QWidget *m_panel;
    QDateEdit *m_datBeg;
    QDateEdit *m_datEnd;
    QLineEdit *m_account;
    QLineEdit *m_owner;
    QButtonGroup *m_onlyNde;
    QGroupBox *m_currencyBox;
    QGroupBox *m_analytics;
    QFormLayout *m_rows;
    TObjectID m_accountId;
    std::array<TObjectID, Positions> m_books;
    std::array<QString, Positions> m_bookNames;
    std::array<TFWPtr<TFilterObject>, Positions> m_filters;
    std::array<TqrbcxDBButtonEdit *, Positions> m_rowEdits{};
};

class TFormRepWireAnalyseDat : public TFormRepWireAnalyse
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepWireAnalyseDat, TFormRepWireAnalyse)

public:
    explicit TFormRepWireAnalyseDat(QWidget *owner = nullptr);
    static int GetTreeID() { return 1251; }
};

class TFormRepWireCard : public TFormRepWireAnalyse
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepWireCard, TFormRepWireAnalyse)

public:
    explicit TFormRepWireCard(QWidget *owner = nullptr);
    static int GetTreeID() { return 1252; }

    // Also "CurrID".
    void AddScriptVariables(TScript &script) override;
    void ClearSettings() override;
    // The exit of the currency edit: an unknown code empties it.
    void ApplyCurrencyKod(const QString &kod);
    TObjectID CurrencyId() const { return m_currencyId; }
    QLineEdit *CurrencyEdit() const { return m_currency; }

private:
    QLineEdit *m_currency;
    TObjectID m_currencyId;
};
