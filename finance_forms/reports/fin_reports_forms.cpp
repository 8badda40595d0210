/*
 * Makes the balance reports available from one table. Each entry is registered as a report form
 * and as a form that the task tree can open, and its tree row goes into a schema script. A new
 * report therefore needs only a new entry here.
 */
#include "reports/fin_reports_forms.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "form_registry.h"
#include "reports/fin_balance_rep_forms.h"
#include "reports/fin_money_control_reps.h"
#include "reports/fin_rep_mcosv_form.h"
#include "shell_session.h"

namespace {

struct TReportNode
{
    // Refers to the form's class object, which is not copied.
    const TReportFormClass &form;
    int num;
    const char *caption;
    // The tree text may be more exact than the caption, since several reports share one caption.
    const char *node;
};

// The forms with their task-tree nodes; the nodes take negative identifiers
// derived from their numbers.
const TReportNode ReportNodes[] = {
    {TFormFinBalanceRepInt::Class(), 12078, "Балансовый отчет", "Балансовый отчет"},
    {TFormFinBalanceRep2Int::Class(), 12079, "Балансовый отчет", "Балансовый отчет (клиенты и поставщики)"},
    {TFormFinRepMCOSV::Class(), 12073, "Балансовый отчет", "Оборотно-сальдовая ведомость"},
    {TFormRepFinMoneyControlOperBalance::Class(), 12074, "Балансовый отчет", "Оперативный баланс"},
    {TFormFinRepMoneyControl::Class(), 51032, "Таблица баланса", "Таблица баланса"},
    {TFormFinRepMoneyControlNde::Class(), 51033, "Таблица баланса", "Таблица баланса в НДЕ"},
};

QString ReportNodeRows()
{
    const QString library = QString::fromLatin1(FinanceLibrary);
    QString sql;
    // For number 12078 the node is -12078, the form number 12078 and the last argument 78; 51032
    // ends in 32.
    for (const TReportNode &node : ReportNodes)
        sql += TreeNodeInsertSQL(-node.num, FinanceFolderID, QString::fromUtf8(node.node), library,
                                 node.form.ClassName(), node.num, node.num % 1000);
    return sql;
}

} // namespace

void RegisterFinReportForms()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (const TReportNode &node : ReportNodes) {
        // A class name already registered keeps its registration; the two registries are checked
        // separately.
        if (!FindReportForm(node.form.ClassName()))
            RegisterFlowReportForm(node.form, QString::fromUtf8(node.caption));
        // Their task-tree nodes open them by the form registry.
        if (!FindFormClass(node.form.ClassName()))
            RegisterFormClass(node.form, QString::fromUtf8(node.node));
    }
    RegisterSchemaScript(QStringLiteral("finance_forms.reports.tree"), FinanceDocumentsDataOrder, ReportNodeRows());
}
