#pragma once

// Work invoices: their classes and tables, close and open procedures, forms
// and what a new database gives them (nodes, the process with its numbering,
// procedures and printed forms).

#include <QString>

// The process of non-cash work invoices in a new database.
inline constexpr qint64 WorkInvoiceProcessID = -1800801;
inline constexpr char WorkInvoiceProcessKod[] = "FIN_ENT_ACCOUNTS_BN";
// The process of write-offs ("Списание", plain work invoices).
inline constexpr qint64 WriteOffProcessID = -1801601;
inline constexpr char WriteOffProcessKod[] = "FIN_ENT_ACCOUNTS";

QString WorkInvoicesSeedSQL();
void RegisterWorkInvoices();
