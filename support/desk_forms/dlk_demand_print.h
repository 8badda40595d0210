#pragma once

// The printed demand: the head of each chosen demand over its work lines,
// with the hours of each line and their total.

#include "print/fin_doc_print.h"

class TFormDlkDemandDocPrint : public TFormFinDocPrint
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormDlkDemandDocPrint, TFormFinDocPrint)

public:
    explicit TFormDlkDemandDocPrint(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("dlk_.bpl"); }
};

// The print form in the registries and the print entry of the demands'
// process in a new database.
void RegisterDlkDemandPrint();
