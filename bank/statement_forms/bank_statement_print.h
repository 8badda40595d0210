#pragma once

// The printed form of bank statements: the head of each statement (account,
// bank, opening balance), one row per line and the turnovers with the
// closing balance. The seeded statement processes get its print entry.

#include "print/fin_doc_print.h"

class TFormBankMoneyDocPrint : public TFormFinDocPrint
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBankMoneyDocPrint, TFormFinDocPrint)

public:
    explicit TFormBankMoneyDocPrint(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString Caption() { return QStringLiteral("Выписка банка"); }
    // The template of the statements' print entry, below the reports folder.
    static QString TemplatePath() { return QStringLiteral("TFormBankMoneyDocPrint\\BankStatement.frf"); }
};

// The form in the report and form registries and the print entry of the
// seeded statement processes; safe to call again.
void RegisterBankStatementPrint();
