#pragma once

// What a new database gives the invoices module: the task-tree nodes of its
// journals, lists and printed forms, and a business process for each kind
// of document (received and issued invoices, proformas) with its numbering,
// its close, open and export entries and its printed form.

#include <QString>

// The process codes of a new database.
inline constexpr char AccountInProcessKod[] = "FIN_ACCOUNT_IN";
inline constexpr char AccountOutProcessKod[] = "FIN_ACCOUNT_OUT";
inline constexpr char ProformaProcessKod[] = "FIN_PROFORMA";

// One procedure entry (close, open, export: TFlowEntryKind) of a seeded
// process; its identifier derives from the process's and the entry's kind.
// An export entry names the process it makes documents in.
QString ProcessEntrySQL(qint64 processId, int kind, const char *name, const char *proc,
                        const QString &nextKod = QString());

// The rows of a new database, in the order they are run.
QString InvoicesSeedSQL();
void RegisterInvoicesSeed();
