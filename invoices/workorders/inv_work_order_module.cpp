#include "workorders/inv_work_order_module.h"

#include "cashdesk_schema.h"
#include "db/db_schema.h"
#include "invoices_schema.h"
#include "model/flow_process.h"
#include "workorders/inv_work_order.h"
#include "workorders/inv_work_order_card.h"
#include "workorders/inv_work_order_journal.h"

namespace {

// The service orders' node and process as the cash desk seeds them.
constexpr qint64 OrderNodeID = -12054;
constexpr qint64 OrderProcessID = -1205401;

} // namespace

QString WorkOrdersSeedSQL()
{
    // The cash desk's node opens the work orders, its process makes them and
    // re-opens one only while none of its lines is in an invoice.
    return QStringLiteral("UPDATE tree SET form = 'TFormFinEntOrder', dll = 'invoices' WHERE tree_id = %1;\n")
               .arg(OrderNodeID) +
           QStringLiteral("UPDATE flow_process_in SET pd_class = 'TpdFinEntOrder', form = 'TFormFinEntOrderDlg' "
                          "WHERE id = %1;\n")
               .arg(OrderProcessID) +
           QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, in_ext, "
                          "Disable) SELECT id * 100 - %1, id, 'Проверить линии в счете', 'OpenFinOrder', %1, 0, 0 "
                          "FROM flow_process_in WHERE id = %2;\n")
               .arg(int(fekOpen))
               .arg(OrderProcessID);
}

void RegisterWorkOrders()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterWorkOrderClasses();
    RegisterWorkOrderJournal();
    RegisterWorkOrderCards();
    // A new database has the columns at once; an older one gets them from
    // the declared columns.
    RegisterSchemaScript(QStringLiteral("invoices.workorders.tables"), InvoicesOrder + 30,
                         QStringLiteral("ALTER TABLE fin_order ADD accounts_id NUMERIC(18,0);\n"
                                        "ALTER TABLE fin_order ADD Extra NUMERIC(9,0);\n"));
    // After the cash desk's orders.
    RegisterSchemaScript(QStringLiteral("invoices.workorders.seed"), CashdeskDataOrder + 45, WorkOrdersSeedSQL());
}
