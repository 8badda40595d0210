#pragma once

// The printed check: its head, its lines and the total, one check per page.

#include "print/fin_doc_print.h"

class TFormFinCheckPrint : public TFormFinDocPrint
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinCheckPrint, TFormFinDocPrint)

public:
    explicit TFormFinCheckPrint(QWidget *owner = nullptr);
};

// The process of checks a new database gets under the journal's node.
inline constexpr char FinCheckProcessKod[] = "FIN_CHECK";
// The template checks are printed from.
inline constexpr char FinCheckPrintTemplate[] = "TFormFinCheckPrint\\Check.frf";

// The report form, and the new database's nodes of the checks journal and
// the reference books with the process of checks and its print entry.
void RegisterFinCheckPrintAndSeed();
