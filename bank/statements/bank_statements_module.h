#pragma once

// Bank statements, their lines and the procedures of the bank documents'
// processes that make, check and remove them; safe to call again.
void RegisterBankStatementsModule();
