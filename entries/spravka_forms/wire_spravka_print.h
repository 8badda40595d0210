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

// The report form and the print entry of the statements' process of a new
// database.
void RegisterWireSpravkaPrint();
