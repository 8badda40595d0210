#pragma once

// The export procedures that closing a payment order or a bank statement
// runs: a payment order becomes a money document, a statement becomes primary
// documents of its debit or credit side, its lines become money documents or
// are only marked as handled. They run in the flow engine's transaction, open
// no window and leave what they saved to the caller's commit or rollback.

void RegisterBankExportProcs();
