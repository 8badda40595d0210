#pragma once

// A new database's task-tree nodes of the payment documents, the processes
// of national and currency payment orders, of payment requests and of their
// registers (each
// with its number sequence and card), the free statement line an order
// leaves when closed and removes when re-opened, and the payment order's
// print entry.
QString BankPaymentSeedSQL();
void RegisterBankPaymentSeed();
