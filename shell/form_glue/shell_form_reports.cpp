/*
 * Registers the report settings forms, then one schema script that joins the SQL inserts of four
 * task-tree nodes, each naming the package and class of its form.
 */
#include "form_glue/shell_form_reports.h"

#include "db/db_schema.h"
#include "report/form_report_column.h"
#include "report/form_report_info.h"
#include "shell_schema.h"
#include "../public/shell_tree.h"

void RegisterShellFormReports()
{
    RegisterReportInfoForms();
    RegisterReportColumnForms();
    const QString package = TFormBaseReportInfo::GetPackageName();
    // The four inserts go in as a single script under one name and number. Each node hangs from
    // TreeRootID, and its identifier is the negative of the number passed last: 6114 gives node
    // -6114. A new node therefore needs a number not used by another one.
    RegisterSchemaScript(QStringLiteral("shell.forms.reports"), 266,
                         TreeNodeInsertSQL(-6114, TreeRootID, QStringLiteral("Настройка отчетов"), package,
                                           QStringLiteral("TFormBaseReportInfo"), 6114, 6114) +
                             TreeNodeInsertSQL(-6115, TreeRootID, QStringLiteral("Настройка колонок"), package,
                                               QStringLiteral("TFormBaseReportColumn"), 6115, 6115) +
                             TreeNodeInsertSQL(-6121, TreeRootID, QStringLiteral("Настройка констант"), package,
                                               QStringLiteral("TFormBaseReportInfoConst"), 6121, 6121) +
                             TreeNodeInsertSQL(-6123, TreeRootID,
                                               QStringLiteral("Настройка колонок вертикального грида"), package,
                                               QStringLiteral("TFormBaseReportVColumn"), 6123, 6123));
}
