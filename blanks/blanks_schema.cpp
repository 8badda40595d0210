#include "blanks_schema.h"

#include "db/db_schema.h"
#include "shell_session.h"

void RegisterBlanksSchema()
{
    // The folder exists from the start so that every later node of the
    // module (journals, reports) has its place in a new database.
    RegisterSchemaScript(QStringLiteral("blanks.tree"), BlanksDataOrder,
                         TreeNodeInsertSQL(BlanksFolderID, TreeRootID, QStringLiteral("Бланки строгой отчетности"),
                                           QString(), QString(), 0, 1300));
}
