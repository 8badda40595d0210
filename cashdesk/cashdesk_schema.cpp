/*
 * Registers one schema script that adds two nodes to the task tree. The two insert statements are
 * joined into one text, with the folder before the settings window, because the second row names
 * the first as its parent.
 */
#include "cashdesk_schema.h"

#include "db/db_schema.h"
#include "shell_session.h"

void RegisterCashdeskSchema()
{
    // The folder and the register's settings window; opening the node starts
    // this module.
    RegisterSchemaScript(QStringLiteral("cashdesk.tree"), CashdeskDataOrder,
                         TreeNodeInsertSQL(CashdeskFolderID, TreeRootID, QStringLiteral("Кассовая система"), QString(),
                                           QString(), 0, 900) +
                             TreeNodeInsertSQL(-12020, CashdeskFolderID,
                                               QStringLiteral("Параметры фискального регистратора"),
                                               QString::fromLatin1(CashdeskLibrary),
                                               QStringLiteral("TFormBaseSalesRegisterParams"), 12020, 20));
}
