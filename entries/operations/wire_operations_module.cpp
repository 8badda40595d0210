/*
 * Hooks the entry operations into the program: registers their classes and the schema script that
 * widens the finance tables for them. The script is assembled as text, one ALTER TABLE statement
 * per setting column, and handed over under a name and an order number. It only alters tables, so
 * these must exist before it runs.
 */
#include "operations/wire_operations_module.h"

#include "db/db_schema.h"
#include "entries_schema.h"
#include "operations/wire_doc_detail.h"
#include "operations/wire_type_calc.h"

namespace {

// The finance operation types' tables get the columns of the entry
// settings: an operation belongs to a business process, a setting is an
// entry template of formula texts.
QString OperationColumns()
{
    QString script = QStringLiteral(R"sql(
ALTER TABLE fin_type_calc ADD flow_process_in_id NUMERIC(18,0);
ALTER TABLE fin_type_calc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
CREATE INDEX fin_type_calc_process ON fin_type_calc (flow_process_in_id);
)sql");
    // Every name in this list becomes a VARCHAR(250) column, since a setting holds formula texts,
    // not values.
    QStringList columns{QStringLiteral("dat"),      QStringLiteral("dt"),   QStringLiteral("kt"),
                        QStringLiteral("currency"), QStringLiteral("Kurs"), QStringLiteral("psum_Curr"),
                        QStringLiteral("psum_nde"), QStringLiteral("info")};
    // Gives ad1 to ad5, then ak1 to ak5.
    for (const char *side : {"ad", "ak"})
        for (int i = 1; i <= 5; ++i)
            columns << QLatin1String(side) + QString::number(i);
    columns << QStringLiteral("condition_columns") << QStringLiteral("condition_symbol")
            << QStringLiteral("condition_values");
    for (const QString &column : columns)
        script += QStringLiteral("ALTER TABLE fin_balance_setting ADD %1 VARCHAR(250);\n").arg(column);
    // Kept out of the loop because their lengths differ from the common 250.
    script += QStringLiteral("ALTER TABLE fin_balance_setting ADD line VARCHAR(1);\n"
                             "ALTER TABLE fin_balance_setting ADD filter_sql VARCHAR(2000);\n");
    return script;
}

} // namespace

void RegisterWireOperationSettings()
{
    RegisterWireOperations();
    RegisterWireDocDetails();
    RegisterSchemaScript(QStringLiteral("entries.operations"), EntriesOrder + 10, OperationColumns());
}

void UnregisterWireOperationSettings()
{
    // Undoes the class registrations in reverse order.
    UnregisterWireDocDetails();
    UnregisterWireOperations();
}
