#pragma once

// What an output page of the report runner asks of the form that holds it:
// the run it shows, the other pages it works with and the form's own state.
// The pages read the data from the run; the form is known to them only
// through this.

#include <QString>
#include <QVariant>

class QAction;
class QComboBox;
class TPrintFunctionCall;
class TPrintTemplate;
class TReportRun;
class TReportGridPage;
class TReportPivotPage;
class TReportPrintPage;
class TrsStorage;

class IReportPageHost
{
public:
    virtual ~IReportPageHost() = default;

    // Page captions, in the page control's order.
    static inline const QString PageSettings = QStringLiteral("Настройка");
    static inline const QString PageGridCaption = QStringLiteral("Отчет");
    static inline const QString PageReportCaption = QStringLiteral("Типовой отчет");
    static inline const QString PageChartCaption = QStringLiteral("График");
    static inline const QString PageWebCaption = QStringLiteral("Браузер");
    static inline const QString PagePivotCaption = QStringLiteral("Анализ");
    static inline const QString PageExcelCaption = QStringLiteral("Excel");
    static inline const QString PageEditorCaption = QStringLiteral("Редактирование запросов");

    virtual TReportRun &Run() = 0;
    // The caption of the page shown.
    virtual QString CurrentPageCaption() const = 0;
    // Refresh ("Обновить"): reopens the datasets and brings the shown page
    // up to date.
    virtual void ActRefresh() = 0;
    virtual QAction *RefreshAction() const = 0;
    // Keeps the user from changing pages while one is busy.
    virtual void SetPagesEnabled(bool enabled) = 0;
    // Where the grid's sheets keep their layouts; null when nothing is kept.
    virtual TrsStorage *SheetStorage() const = 0;
    // The class name of the form, a printed-form template's last resort.
    virtual QString ReportClassName() const = 0;
    // The printed-form page's sender box.
    virtual QComboBox *SenderBox() const = 0;
    virtual TReportGridPage *GridView() const = 0;
    virtual TReportPivotPage *PivotView() const = 0;
    virtual TReportPrintPage *PrintView() const = 0;
    // The variables the printed form may name, and the value of one at the
    // moment it is printed (false when the name is unknown).
    virtual QVariantMap PrintValues(const TPrintTemplate &printTemplate) = 0;
    virtual bool GetPrintValue(const QString &name, QVariant &value) = 0;
    // The answer to a function the printed form calls (false when the name is
    // unknown).
    virtual bool CallPrintFunction(const TPrintFunctionCall &call, QVariant &value) = 0;
};
