#pragma once

// Work orders: their class, open procedure, journal and cards, and the
// service orders' node and process of a new database turned to them.

#include <QString>

QString WorkOrdersSeedSQL();
void RegisterWorkOrders();
