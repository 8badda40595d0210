/*
 * Registers the bank statements, then their processes' procedures, then the script that seeds a
 * new database.
 */
#include "statements/bank_statements_module.h"

#include "statements/bank_statement.h"
#include "statements/bank_statement_procs.h"
#include "statements/bank_statement_seed.h"

void RegisterBankStatementsModule()
{
    RegisterBankStatements();
    RegisterBankStatementProcs();
    RegisterBankStatementSeed();
}
