/*
 * Registers the reference-book forms and a schema script that adds their task-tree nodes. The
 * three inserts are joined into one text, so they go under a single script name.
 */
#include "form_glue/shell_form_nsi.h"

#include "db/db_schema.h"
#include "form_nsi.h"
#include "shell_schema.h"
#include "../public/shell_tree.h"

void RegisterShellFormNsi()
{
    RegisterNsiForms();
    const QString package = TFormBaseNSI2::GetPackageName();
    // The first two nodes share this form class and differ by the book in their last argument; the
    // settings node has its own class and passes no book.
    const QString generic = QStringLiteral("TFormBaseNSI2");
    // The small books of the generic table that the reference books use; each
    // node names its book in FilterName.
    RegisterSchemaScript(
        QStringLiteral("shell.forms.nsi"), 365,
        TreeNodeInsertSQL(1000001, TreeRootID, QStringLiteral("Части света"), package, generic, 1000, 1000,
                          QStringLiteral("Базовый справочник"), 0, 0, QStringLiteral("SPRSTD_PART_OF_WORLD"))
            + TreeNodeInsertSQL(1000002, TreeRootID, QStringLiteral("Местоположения"), package, generic, 1000, 1001,
                                QStringLiteral("Базовый справочник"), 0, 0, QStringLiteral("SPRSTD_LOCATION"))
            + TreeNodeInsertSQL(6999, TreeRootID, QStringLiteral("Настройка базовых справочников"), package,
                                QStringLiteral("TFormBaseNsiInfo"), 6999, 6999));
}
