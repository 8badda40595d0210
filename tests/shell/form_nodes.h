#pragma once

#include "db/db_schema.h"

// Tests of the task tree itself hold their own nodes only: the nodes the
// forms give a new database are left out.
inline void UnregisterShippedFormNodes()
{
    for (const char *forms :
         {"shell.forms.constants", "shell.forms.nsi", "shell.forms.reports", "shell.forms.tools", "shell.forms.users",
          "shell.forms.rights", "shell.forms.browsers", "shell.forms.dbupdate", "shell.forms.messages"})
        UnregisterSchemaScripts(QString::fromLatin1(forms));
    // The exchange-rate forms' nodes.
    UnregisterSchemaScripts(QStringLiteral("reference.forms.rates"));
}
