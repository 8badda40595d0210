#pragma once

// The printed accounting statement: its head, one row per entry with both
// accounts, the currency and the sums, and the total in national currency.

#include "print/fin_doc_print.h"

class TFormWireSpravkaDocPrint : public TFormFinDocPrint
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormWireSpravkaDocPrint, TFormFinDocPrint)

public:
    explicit TFormWireSpravkaDocPrint(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }
};

// The printed balance carry-over: its head with the analytics book closed,
// one row per entry with the account, the currency, the value moved from and
// the one moved to and the sums, and the total in national currency.
class TFormWireBalanceTransferPrint : public TFormFinDocPrint
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormWireBalanceTransferPrint, TFormFinDocPrint)

public:
    explicit TFormWireBalanceTransferPrint(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }
};

// The report forms and the print entries of the statements' and the
// carry-overs' processes of a new database.
void RegisterWireSpravkaPrint();
