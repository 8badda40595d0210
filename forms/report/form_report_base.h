#pragma once

// The root of every report form: the report period and its check, the owner
// condition of the form's task-tree node, the sessions a report reads from,
// the common variables and functions its printed-form templates ask for,
// and the class-level entries through which callers run a report by class.

#include "form_base.h"
#include "fw_errors.h"
#include "fw_ptr.h"

#include <QStringList>
#include <QVariant>

class TDMSession;
class TFWObject;
class TPrintFunctionCall;

// A class-level entry called on a class that does not implement it.
class EAbstractError : public Exception
{
public:
    using Exception::Exception;
};

// The class object of a report form: a form class that runs reports.
class TReportFormClass : public TFormClass
{
public:
    // Opens the report form modally or as a child window of the main window,
    // reading from session. templateFile is the report name, the form class
    // name or the template file; reportKind is the variant of the report (1
    // from the print services).
    virtual void ExecuteReport(TDMSession *session, const QVariant &key, bool modal, TFormTreeNode *tree,
                               const QString &templateFile, int reportKind, const QVariant &param,
                               const QString &printKind, const QString &filterName, const QString &fileSuffix,
                               const QString &templatePath) const = 0;
    // ExecuteReport with one more integer after param.
    virtual void ExecuteReportEx(TDMSession *session, const QVariant &key, bool modal, TFormTreeNode *tree,
                                 const QString &templateFile, int reportKind, const QVariant &param, int extra,
                                 const QString &printKind, const QString &filterName, const QString &fileSuffix,
                                 const QString &templatePath) const = 0;
    // Runs a pattern report and writes its printed form into a PDF file.
    virtual void ExecutePatternReport(TDMSession *session, const QVariant &key, const QString &pdfFileName,
                                      TFormTreeNode *tree, const QString &templateFile, int reportKind,
                                      const QVariant &param, int number, const QString &templateSuffix,
                                      const QString &filterName, const QString &fileSuffix, const QString &templatePath,
                                      bool showExportDialog, const QString &pdfFolder) const = 0;
};

// The report class object of a form class, or null when it is no report form.
const TReportFormClass *AsReportFormClass(const TFormClass *formClass);
// The report form class registered under that name; "Класс %s не найден"
// when none is.
const TReportFormClass &GetReportFormClass(const QString &className);

// The class object of report form class F with parent P: the entries are F's
// static ExecuteReport, ExecuteReportEx and ExecutePatternReport (a class
// that does not define one inherits its parent's).
template<class F, class P>
class TReportFormClassOf : public TFormClassOf<F, P, TReportFormClass>
{
public:
    void ExecuteReport(TDMSession *session, const QVariant &key, bool modal, TFormTreeNode *tree,
                       const QString &templateFile, int reportKind, const QVariant &param, const QString &printKind,
                       const QString &filterName, const QString &fileSuffix, const QString &templatePath) const override
    {
        F::ExecuteReport(*this, session, key, modal, tree, templateFile, reportKind, param, printKind, filterName,
                         fileSuffix, templatePath);
    }
    void ExecuteReportEx(TDMSession *session, const QVariant &key, bool modal, TFormTreeNode *tree,
                         const QString &templateFile, int reportKind, const QVariant &param, int extra,
                         const QString &printKind, const QString &filterName, const QString &fileSuffix,
                         const QString &templatePath) const override
    {
        F::ExecuteReportEx(*this, session, key, modal, tree, templateFile, reportKind, param, extra, printKind,
                           filterName, fileSuffix, templatePath);
    }
    void ExecutePatternReport(TDMSession *session, const QVariant &key, const QString &pdfFileName, TFormTreeNode *tree,
                              const QString &templateFile, int reportKind, const QVariant &param, int number,
                              const QString &templateSuffix, const QString &filterName, const QString &fileSuffix,
                              const QString &templatePath, bool showExportDialog,
                              const QString &pdfFolder) const override
    {
        F::ExecutePatternReport(*this, session, key, pdfFileName, tree, templateFile, reportKind, param, number,
                                templateSuffix, filterName, fileSuffix, templatePath, showExportDialog, pdfFolder);
    }
};

// Declares the class object of a report form class; write it after Q_OBJECT.
#define REPORT_FORM_CLASS(Self, Parent)                                                                                \
public:                                                                                                                \
    static const TReportFormClass &Class()                                                                             \
    {                                                                                                                  \
        static const TReportFormClassOf<Self, Parent> instance;                                                        \
        return instance;                                                                                               \
    }                                                                                                                  \
    const TFormClass &FormClass() const override                                                                       \
    {                                                                                                                  \
        return Self::Class();                                                                                          \
    }                                                                                                                  \
                                                                                                                       \
private:

class TFormBaseReportBase : public TFormBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBaseReportBase, TFormBase)

public:
    explicit TFormBaseReportBase(QWidget *owner = nullptr);
    ~TFormBaseReportBase() override;

    // --- class-level entries (each report kind implements them; the
    // class object passed is the one called) ---
    static void ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                              TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                              const QString &printKind, const QString &filterName, const QString &fileSuffix,
                              const QString &templatePath);
    static void ExecuteReportEx(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                                TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                                int extra, const QString &printKind, const QString &filterName,
                                const QString &fileSuffix, const QString &templatePath);
    static void ExecutePatternReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key,
                                     const QString &pdfFileName, TFormTreeNode *tree, const QString &templateFile,
                                     int reportKind, const QVariant &param, int number, const QString &templateSuffix,
                                     const QString &filterName, const QString &fileSuffix, const QString &templatePath,
                                     bool showExportDialog, const QString &pdfFolder);

    // --- virtual operations ---
    virtual bool UsesPeriod() const { return false; }
    virtual TDateTime GetDateFrom() const { return TDateTime(); }
    virtual TDateTime GetDateTo() const { return TDateTime(); }
    // The owner condition of the form's task-tree node ("0=0" when every
    // record is visible), the node's own filter text following.
    virtual void GetOwnerFilterSQL(QString &condition) const;
    virtual void InvalidateData() { DataStale = true; }

    // Frees the object a report parked in OwnedObject.
    virtual void FormDestroy();

    // Session (domain objects) and QuerySession (datasets): the sessions the
    // form was handed (the query session is the other one unless given).
    TDMSession *GetSession() const;
    TDMSession *GetQuerySession() const;
    virtual void SetSessions(TDMSession *session, TDMSession *querySession = nullptr);

    // Sets PeriodStatus; true when both dates are given and the start is not
    // after the end, otherwise the reason in an error box.
    bool CheckPeriod(TDateTime dateFrom, TDateTime dateTo);

    // The value of a common template variable; a name it does not know
    // leaves value untouched.
    void GetReportVariable(const QString &name, QVariant &value);
    // The value of a common template function; the arguments are expression
    // texts. A name it does not know leaves value untouched.
    void CallReportFunction(const QString &name, const QVariant &arg1, const QVariant &arg2, const QVariant &arg3,
                            QVariant &value);
    // The names CallReportFunction answers.
    static QStringList ReportFunctionNames();
    // A template function the report form answers itself, before the common
    // ones (true: answered); the base answers none.
    virtual bool ReportUserFunction(const TPrintFunctionCall &call, QVariant &value);
    // The answer to a template's function call: the form's own, then the
    // common ones; false when neither knows the name. While it runs, argument
    // texts are evaluated in the row being printed.
    bool AnswerTemplateFunction(const TPrintFunctionCall &call, QVariant &value);

    // Period statuses.
    static constexpr int PeriodChecking = -10;
    static constexpr int PeriodNoStart = -1;
    static constexpr int PeriodNoEnd = -2;
    static constexpr int PeriodReversed = -3;
    static constexpr int PeriodValid = 10;

    bool DataStale = false;
    TDMSession *Session = nullptr;
    TDMSession *QuerySession = nullptr;
    TFWPtr<TFWObject> OwnedObject;
    int ReportKind = 0;
    bool Started = false;
    int PeriodStatus = PeriodChecking;
    QVariant AddDataReport;

protected:
    void FormCreate() override;
};
