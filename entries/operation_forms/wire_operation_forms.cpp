#include "operation_forms/wire_operation_forms.h"

#include "db/db_schema.h"
#include "entries_schema.h"
#include "operation_forms/wire_doc_detail_form.h"
#include "operation_forms/wire_setting_export_form.h"
#include "operation_forms/wire_type_calc_forms.h"
#include "shell_session.h"

namespace {

// The field picker and the entry-field settings editor the entry settings
// open by their nodes; the operation types' node opens the operations with
// their entry settings (the finance list of types stays registered and is
// opened by its class).
QString OperationTree()
{
    const QString package = QString::fromLatin1(EntriesLibrary);
    return TreeNodeInsertSQL(-1245, EntriesFolderID, QStringLiteral("Поля pd"), package,
                             QStringLiteral("TFormWireDocDetail"), 1245, 40) +
           TreeNodeInsertSQL(-1247, EntriesFolderID, QStringLiteral("Настройка экспорта для проводок"), package,
                             QStringLiteral("TFormWireSettingExport"), 1247, 50) +
           QStringLiteral("UPDATE tree SET name = 'Настройка проводок', dll = '%1', form = 'TFormTypeCalcNew' "
                          "WHERE num = 12019;\n")
               .arg(package);
}

} // namespace

void RegisterWireOperationForms()
{
    RegisterWireDocDetailForm();
    RegisterWireTypeCalcForms();
    RegisterWireSettingExportForm();
    RegisterSchemaScript(QStringLiteral("entries.operations.tree"), EntriesDataOrder + 10, OperationTree());
}

void UnregisterWireOperationForms()
{
    UnregisterWireSettingExportForm();
    UnregisterWireTypeCalcForms();
    UnregisterWireDocDetailForm();
}
