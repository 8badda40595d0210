#pragma once

// The printed cash report: the shift's head and its checks, one row per
// check, with the totals by currency at the end.

#include "print/fin_doc_print.h"

class TFormFinCheckReportPrint : public TFormFinDocPrint
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinCheckReportPrint, TFormFinDocPrint)

public:
    explicit TFormFinCheckReportPrint(QWidget *owner = nullptr);
};

// The process of cash reports a new database gets under the journal's node.
inline constexpr char FinCheckReportProcessKod[] = "FIN_CHECK_REPORT";
// The template cash reports are printed from.
inline constexpr char FinCheckReportTemplate[] = "TFormFinCheckReportPrint\\Report.frf";

// The report form and the new database's node of the journal, its process
// with numbering and print entry, the processes of the cash operations and
// the constants that name them.
void RegisterCashReportPrintAndSeed();
