#pragma once

// The close and open procedures of invoices: they check the dates, put an
// invoice on the debt-control balance of its counterparty and take it off
// again. The invoice itself moves its contract's invoiced sum (on its close
// and open), so the procedures leave that sum alone.

// Registers them with the flow engine; a second call changes nothing.
void RegisterInvoiceProcs();
