#pragma once

// The report runner with report parameters: the page "Настройка" shows one
// row per parameter of the report's ".info" file; the user's values are kept
// per user and report, handed to the scripts as variables and SQL
// parameters, to the printed form as print variables, and written into the
// archive record of every prepared report.

#include "report/flow_base_report_pattern_int.h"

#include "filter/filter_rows.h"

class QLabel;
class TFilterGrid;
class TpdReportInfoLineList;

class TFormBaseReportPattern : public TFormBaseReportPatternInt
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBaseReportPattern, TFormBaseReportPatternInt)

public:
    explicit TFormBaseReportPattern(QWidget *owner = nullptr);
    ~TFormBaseReportPattern() override;

    static QString GetRevision()
    {
        return TFormBaseReportPatternInt::GetRevision() + QStringLiteral("$Revision:1.27$");
    }

    // --- the runner's operations ---
    void InitReport() override;
    void AddScriptVariables(TScript &script) override;
    void SetPrintVariables() override;
    void FillSavedReport(TpdReports *report) override;
    QVariantMap PrintValues(const TPrintTemplate &printTemplate) override;
    // "param_<NameEng>" is the value of that row; any other name, or a name
    // no row has, is the runner's.
    bool GetPrintValue(const QString &name, QVariant &value) override;
    bool PageChanging(int from, int to) override;

    // The parameter definitions of the report, read once (empty without a
    // ".info" file).
    TpdReportInfoLineList *GetParamList();
    // "<FORM_FOLDER>\Form\<user>\<FormName>\Settings.list", the folders made
    // when missing.
    QString GetParamValuesFileName();
    // "Name: value" of every filled row that goes to no description, joined
    // by two blanks.
    QString GetFilterSummary();

    TFilterGrid *Grid() const { return m_grid; }
    QLabel *SummaryPanel() const { return m_summary; }
    // A row's value as text: the elements of an array value, else the text shown.
    QStringList RowValueTexts(int param) const;

protected:
    bool FormKey(QKeyEvent *event) override;
    void done(int result) override;

private:
    void PressButton(int param, int button);
    void MarkStale() { DataStale = true; }
    void CheckRequired(bool mark);
    void UpdateSummary();
    bool SettingsActive() const;

    TFilterGrid *m_grid;
    QLabel *m_summary;
    TFWPtr<TpdReportInfoLineList> m_params;
    TFilterScriptLists m_scriptLists;
    bool m_valuesRead = false;
    QMetaObject::Connection m_focusWatch;
};

void RegisterReportPatternForm();
