#include "reports/fin_reports_forms.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "reports/fin_balance_rep_forms.h"
#include "shell_session.h"

namespace {

struct TReportNode
{
    int num;
    const char *name;
    const char *form;
};

// The nodes take negative identifiers derived from their numbers.
constexpr TReportNode ReportNodes[] = {
    {12078, "Балансовый отчет", "TFormFinBalanceRepInt"},
    {12079, "Балансовый отчет (клиенты и поставщики)", "TFormFinBalanceRep2Int"},
    {12073, "Оборотно-сальдовая ведомость", "TFormFinRepMCOSV"},
};

QString ReportNodeRows()
{
    const QString library = QString::fromLatin1(FinanceLibrary);
    QString sql;
    for (const TReportNode &node : ReportNodes)
        sql += TreeNodeInsertSQL(-node.num, FinanceFolderID, QString::fromUtf8(node.name), library,
                                 QString::fromLatin1(node.form), node.num, node.num % 1000);
    return sql;
}

} // namespace

void RegisterFinReportForms()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFinBalanceReportForms();
    RegisterSchemaScript(QStringLiteral("finance_forms.reports.tree"), FinanceDocumentsDataOrder, ReportNodeRows());
}
