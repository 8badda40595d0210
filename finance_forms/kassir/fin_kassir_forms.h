#pragma once

// The cash book's windows: the journal of cashier reports "Книга учета
// денежных операций", and the printed cash book "Кассовая книга" that prints
// one chosen report through its script and template.

#include "journal/flow_journal.h"
#include "report/flow_report_forms.h"

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class TpdFinKassirDoc;

class TFormFinKassirDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinKassirDoc, TFormFlowcxDoc2)

public:
    explicit TFormFinKassirDoc(QWidget *owner = nullptr);

    static int GetTreeID() { return 12055; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // "Обновлять по активизации", ticked at first.
    QAction *RefreshOnActivateItem() const { return m_refreshOnActivate; }
    // The window became active: the list is re-read when the item is ticked.
    void WindowActivated();

protected:
    void changeEvent(QEvent *event) override;

private:
    QAction *m_refreshOnActivate = nullptr;
};

class TFormFinRepKassirDoc : public TFormBaseReportFast
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinRepKassirDoc, TFormBaseReportFast)

public:
    explicit TFormFinRepKassirDoc(QWidget *owner = nullptr);
    ~TFormFinRepKassirDoc() override;

    static int GetTreeID() { return 12069; }
    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }

    // Picks a report from the journal's book; tests replace the picking.
    using TPickHook = std::function<bool(QVariant &key)>;
    static void SetPickHook(TPickHook hook);

    // Picks a report (the button of the settings page) and shows its text.
    void PickReport();
    // Takes the report of the identifier as the one to print.
    void SetReport(TObjectID id);
    TpdFinKassirDoc *Report() const { return m_report.get(); }
    // "Отчет <cashier> № <number> за [<start>-]<end>"; empty without a report.
    QString ReportText();
    QLabel *ReportLabel() const { return m_label; }

    bool CheckSettings() override;
    void AddScriptVariables(TScript &script) override;
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

private:
    QPushButton *m_pick;
    QLabel *m_label;
    TFWPtr<TpdFinKassirDoc> m_report;
};

// "Кассовый ордер": one cashier report (report kind 1, the report's
// identifier as the key) printed with its money documents as the rows; the
// report's own figures are the template's values.
class TFormFinRepKassirDocOld : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinRepKassirDocOld, TFormBaseReport)

public:
    explicit TFormFinRepKassirDocOld(QWidget *owner = nullptr);
    ~TFormFinRepKassirDocOld() override;

    static QString GetPackageName() { return QStringLiteral("fin_optional_.bpl"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // The report of the key and its money documents as the rows.
    void BuildReportList() override;
    bool CheckSettings() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    bool GetTemplateVariable(const QString &name, QVariant &value) override;
    TpdFinKassirDoc *Report() const { return m_report.get(); }

private:
    TFWPtr<TpdFinKassirDoc> m_report;
};

// The forms in the form registries; safe to call again.
void RegisterKassirForms();
