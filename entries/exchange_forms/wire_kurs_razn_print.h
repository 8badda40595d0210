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

// A report form of the entries' documents, and its print entry on a process
// of a new database (schema script name and order, the template below the
// reports folder).
void RegisterWireDocPrint(const TReportFormClass &form, const QString &caption, qint64 processId,
                          const QString &templatePath, const QString &scriptName, int order);

// The report form and the print entry of the documents' process of a new
// database.
void RegisterWireKursRaznPrint();
