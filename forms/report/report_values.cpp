/*
 * Holds two process-wide hooks for the report forms: the source of reference-book values and the
 * evaluator of template arguments. With no evaluator installed, each expression is compiled and
 * run as a small script.
 */
#include "report/report_values.h"

#include "fw_errors.h"
#include "script/script_engine.h"

#include <utility>

namespace {

// A plain pointer that is never deleted here, so the installer keeps ownership.
IReportValues *g_values = nullptr;

TReportExpressionEvaluator &Evaluator()
{
    // Built on first use, so it is ready even during static initialisation elsewhere.
    static TReportExpressionEvaluator evaluator;
    return evaluator;
}

// The expression as the value of the script's Result: the script engine's
// sandbox bounds what a template text can do.
QVariant EvaluateWithScript(const QString &expression)
{
    TScript script;
    // "2+3" becomes "Result := 2+3;".
    script.SetText(QStringLiteral("Result := ") + expression + QStringLiteral(";"));
    if (!script.Compile())
        throw Exception(script.ErrorMsg() + QStringLiteral(" ") + expression + QStringLiteral(" Position: ") +
                        script.ErrorPos());
    script.Execute();
    return script.GetVariable(QStringLiteral("Result"));
}

} // namespace

void SetReportValues(IReportValues *values)
{
    g_values = values;
}

IReportValues *ReportValues()
{
    return g_values;
}

TReportExpressionEvaluator SetReportExpressionEvaluator(TReportExpressionEvaluator evaluator)
{
    return std::exchange(Evaluator(), std::move(evaluator));
}

QVariant EvaluateReportExpression(const QString &expression)
{
    if (Evaluator())
        return Evaluator()(expression);
    return EvaluateWithScript(expression);
}
