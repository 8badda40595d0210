#pragma once

// The close and open procedures of non-cash work invoices: closing books the
// client's debt, re-opening takes it off unless it was paid.

void RegisterWorkInvoiceProcs();
