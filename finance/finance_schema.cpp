#include "finance_schema.h"

#include "db/db_schema.h"
#include "shell_session.h"

void RegisterFinanceSchema()
{
    // The folder exists from the start so that every later node of the
    // module (journals, reports) has its place in a new database.
    RegisterSchemaScript(
        QStringLiteral("finance.tree"), FinanceBooksDataOrder,
        TreeNodeInsertSQL(FinanceFolderID, TreeRootID, QStringLiteral("Финансы"), QString(), QString(), 0, 600));
}
