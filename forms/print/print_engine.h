#pragma once

#include "print_template.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QRectF>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;

// A call in a template's expression of a function the script library does not
// know: the name as written and the arguments as the template's expression
// texts. A function that needs an argument's value evaluates it as a report
// expression in the context of the row being printed.
class TPrintFunctionCall
{
public:
    QString name;
    QStringList arguments;

    // The argument at index evaluated; an absent or blank one is null. Raises
    // the expression's error.
    QVariant Evaluate(int index) const;
    // Any text evaluated as a report expression: "[...]" parts read as
    // parentheses, so "[Dataset.SUM] * 2" is a number.
    QVariant EvaluateText(const QString &text) const;

    // The engine's evaluation in the current row (set by the engine).
    std::function<QVariant(const QString &text)> evaluator;
};

// Answers a template function: true with value set, false for a name it does
// not know.
using TPrintFunctionHandler = std::function<bool(const TPrintFunctionCall &call, QVariant &value)>;

// A prepared page holds what is printed, positioned in millimetres from the
// page's top left corner. Items point at their template object for the style,
// so a long report costs its texts, not copies of the template.
enum class TPreparedKind
{
    Text,
    Line,
    Rect,
    Image,
    // An offered object's picture (a QR code), drawn stretched into the
    // item after the frame and background; the text is what it encodes.
    Code
};

struct TPreparedItem
{
    TPreparedKind kind = TPreparedKind::Text;
    QRectF rect;
    QString text;
    QImage image;
    const TPrintObject *object = nullptr;
    // The drill-down group this item's band opens (empty for other bands)
    // and whether it was prepared expanded.
    QString drillKey;
    bool drillExpanded = true;
};

struct TPreparedPage
{
    std::vector<TPreparedItem> items;
};

struct TOutlineEntry
{
    QString text;
    int page = 0;
    double top = 0;
    int level = 0;
};

struct TPreparedReport
{
    std::shared_ptr<const TPrintTemplate> source;
    TPrintPageSettings page;
    std::vector<TPreparedPage> pages;
    std::vector<TOutlineEntry> outline;
    // Run-time expression errors and missing datasets, each told once.
    QStringList warnings;
    bool modified = false;

    int PageCount() const { return int(pages.size()); }
    // Every text of a page, in print order, one per line.
    QString PageText(int index) const;
};

// Lays a template over datasets into pages. Expressions in "[...]" run in the
// project's script engine: dataset fields as Dataset.FIELD, the host's
// variables, the system values Page, TotalPages and Line, the script library,
// SUM/COUNT/MIN/MAX/AVG in group footers, the report summary and the page and
// column footers (over every row of the innermost data band whose dataset the
// argument reads, the master band's rows when it reads none, folded groups'
// rows included), and template functions: calls of names the script library
// does not know go to the function handler, then to the registered ones.
class TPrintEngine
{
public:
    static inline const QString ProgressPreparing = QStringLiteral("Формирование отчета");
    static inline const QString ProgressDone = QStringLiteral("Отчет сформирован");

    explicit TPrintEngine(TPrintTemplate printTemplate);
    ~TPrintEngine();

    const TPrintTemplate &Template() const { return *m_template; }
    void SetTemplate(TPrintTemplate printTemplate);

    // The host keeps the datasets alive while preparing.
    void SetDataset(const QString &name, TDataSet *dataSet);
    // Host variables, seen before the engine's own names (a host's "Page"
    // hides the page number).
    void SetVariables(const QVariantMap &variables);
    // Asked for a host variable's current value each time an expression that
    // names it runs; false keeps the value given to SetVariables. A name
    // nothing else knows is a host variable when the handler answers it.
    void SetVariableHandler(std::function<bool(const QString &name, QVariant &value)> handler);
    // Answers the functions a template calls that the script library does
    // not know, and those of ownNames (any case) even where it does, before
    // the registered template functions (print_functions.h). Without a
    // handler or a registered function such a name does not compile.
    void SetFunctionHandler(TPrintFunctionHandler handler, const QStringList &ownNames = QStringList());
    // Called with the rows done so far and the caption to show.
    void SetProgress(std::function<void(int rows, const QString &caption)> progress);

    // Drill-down groups: remembered states by group key ("Band=value"); the
    // template's state counts for a group without one.
    void SetGroupExpanded(const QString &key, bool expanded);
    void SetAllGroupsExpanded(bool expanded);
    void ClearDrillDownStates();

    // Raises an Exception naming the object and "line:column" for an
    // expression that does not compile.
    TPreparedReport Prepare();

    // A compiled "[...]" part (the engine's own).
    struct TExpression;

private:
    struct TRun;
    TExpression &Expression(const QString &text, const TPrintObject *owner);
    // The text with every call of a template function replaced by the
    // variable its answer is put in; the names only the variable handler
    // knows are added to hostNames.
    QString ReplaceFunctions(const QString &text, QStringList &hostNames);
    bool IsTemplateFunction(const QString &name) const;
    bool IsHostVariable(const QString &name) const;
    void ForgetExpressions();
    // Every expression, or only the one given (an argument text evaluated
    // for the first time).
    void Compile(TExpression *only = nullptr);

    // A template function's call in an expression: its answer goes into the
    // variable "PrintFunction<n>" (n = index + 1) before the expression runs.
    struct TFunctionSite
    {
        QString name;
        QStringList arguments;
    };

    std::shared_ptr<const TPrintTemplate> m_template;
    QHash<QString, TDataSet *> m_datasets;
    QVariantMap m_variables;
    std::function<bool(const QString &, QVariant &)> m_variableHandler;
    TPrintFunctionHandler m_functionHandler;
    QSet<QString> m_ownFunctions;
    std::function<void(int, const QString &)> m_progress;
    QHash<QString, bool> m_drillStates;
    int m_drillAll = -1;
    std::vector<std::unique_ptr<TExpression>> m_expressions;
    QHash<QString, TExpression *> m_expressionByText;
    std::vector<TFunctionSite> m_functions;
    QHash<QString, int> m_functionByText;
    bool m_compiled = false;
};
