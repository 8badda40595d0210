#pragma once

// Schema script orders of the invoices' tables (800) and of their initial
// rows (850).
constexpr int InvoicesOrder = 800;
constexpr int InvoicesDataOrder = 850;

// Registers the tables of proformas (and the key invoices made from a
// proforma keep to it).
void RegisterInvoicesSchema();
