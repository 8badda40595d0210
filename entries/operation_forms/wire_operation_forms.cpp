#include "operation_forms/wire_operation_forms.h"

#include "db/db_schema.h"
#include "entries_schema.h"
#include "operation_forms/wire_doc_detail_form.h"
#include "shell_session.h"

void RegisterWireOperationForms()
{
    RegisterWireDocDetailForm();
    // The field picker the entry settings open by its node.
    RegisterSchemaScript(QStringLiteral("entries.operations.tree"), EntriesDataOrder + 10,
                         TreeNodeInsertSQL(-1245, EntriesFolderID, QStringLiteral("Поля pd"),
                                           QString::fromLatin1(EntriesLibrary), QStringLiteral("TFormWireDocDetail"),
                                           1245, 40));
}

void UnregisterWireOperationForms()
{
    UnregisterWireDocDetailForm();
}
