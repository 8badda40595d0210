/*
 * Puts the printed bank statement form into the report and form registries and adds a script that
 * seeds a print entry, naming the form's class and template, for the processes BANK_STATEMENT and
 * BANK_STATEMENT_IMP.
 */
#include "statement_forms/bank_statement_print.h"

#include "bank_schema.h"
#include "db/db_schema.h"
#include "form_registry.h"

TFormBankMoneyDocPrint::TFormBankMoneyDocPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(Caption());
}

void RegisterBankStatementPrint()
{
    // Print entries find a report form by name.
    if (!FindReportForm(TFormBankMoneyDocPrint::Class().ClassName()))
        RegisterFlowReportForm(TFormBankMoneyDocPrint::Class(), TFormBankMoneyDocPrint::Caption());
    // The two registries are asked separately, so a form already known to one is still added to
    // the other.
    if (!FindFormClass(TFormBankMoneyDocPrint::Class().ClassName()))
        RegisterFormClass(TFormBankMoneyDocPrint::Class(), TFormBankMoneyDocPrint::Caption());
    // After the statements' node and processes.
    RegisterSchemaScript(QStringLiteral("bank.statements.print"), BankDataOrder + 10,
                         PrintEntrySeedSQL(QStringLiteral("kod in ('BANK_STATEMENT', 'BANK_STATEMENT_IMP')"),
                                           TFormBankMoneyDocPrint::Caption(),
                                           TFormBankMoneyDocPrint::Class().ClassName(),
                                           TFormBankMoneyDocPrint::TemplatePath()));
}
