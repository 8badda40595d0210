#pragma once

// The printed exchange-difference document: its head, one row per line with
// both accounts, the sums before and after the revaluation and the
// difference, and the document's total difference.

#include "print/fin_doc_print.h"

class TFormWireKursRaznDocPrint : public TFormFinDocPrint
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormWireKursRaznDocPrint, TFormFinDocPrint)

public:
    explicit TFormWireKursRaznDocPrint(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }
};

// The report form and the print entry of the documents' process of a new
// database.
void RegisterWireKursRaznPrint();
