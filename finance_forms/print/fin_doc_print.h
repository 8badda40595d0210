#pragma once

// The printed forms of the money documents and of the primary documents.
// Each seeded process of their journals gets one print entry naming a report
// form below and a template file; the form runs its script over the
// documents the journal hands it (one or several identifiers) and prepares
// the template. One form per data shape, one template per layout: the cash
// order and the payment order share the money documents' form.

#include "report/flow_report_forms.h"

class TFormFinDocPrint : public TFormBaseReportFast
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinDocPrint, TFormBaseReportFast)

public:
    explicit TFormFinDocPrint(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }

    // The template of the entry must be there before any window opens: a
    // missing one is refused with its name. Entries name the form ("<class>",
    // the template as the report file) or its class ("-<class>", the template
    // as the entry's file path).
    static void ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                              TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                              const QString &printKind, const QString &filterName, const QString &fileSuffix,
                              const QString &templatePath);
    // The extra integer changes nothing in these forms.
    static void ExecuteReportEx(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                                TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                                int extra, const QString &printKind, const QString &filterName,
                                const QString &fileSuffix, const QString &templatePath);

    // "DocIDs": the identifiers of ReportKey as a comma-separated list of
    // whole numbers (a value that is no identifier is left out), so that the
    // script can put it into its statement as it stands.
    void AddScriptVariables(TScript &script) override;
    // The documents are known: the settings page is never needed.
    bool CheckSettings() override;
};

// Cash orders and payment orders of "Денежные операции" and "Движение
// наличных денежных средств": one row per document.
class TFormFinMoneyDocPrint : public TFormFinDocPrint
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinMoneyDocPrint, TFormFinDocPrint)

public:
    explicit TFormFinMoneyDocPrint(QWidget *owner = nullptr);
};

// Primary documents: one row per line under the document's head.
class TFormFinPrimaryDocPrint : public TFormFinDocPrint
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinPrimaryDocPrint, TFormFinDocPrint)

public:
    explicit TFormFinPrimaryDocPrint(QWidget *owner = nullptr);
};

// The file a print entry's template path names: a relative path is read
// below the reports folder (inside the packed store in packed mode).
// "Не найден шаблон печатной формы: <path>" when there is none.
QString FinPrintTemplateFile(const QString &entryPath);

// A print entry (caption, report form, template path) on every process of a
// new database that the condition selects. Only seeded processes (negative
// identifiers) are touched; each entry's identifier derives from its
// process's, away from the ones the program hands out.
QString PrintEntrySeedSQL(const QString &processCondition, const QString &caption, const QString &form,
                          const QString &templatePath);

// The print entries a new database gives the journals' processes.
QString FinDocPrintEntriesSQL();

// The report forms and the new database's print entries.
void RegisterFinDocPrintForms();
