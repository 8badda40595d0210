#pragma once

// What the invoices side stands on: the books of works and services, the
// orders, and the storage of invoices, sales, the purchases book and service
// contracts with their price agreements.
void RegisterInvoiceBasis();
