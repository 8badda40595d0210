#pragma once

// Sending a prepared report by e-mail from the printed-form page of the
// report runner: the report is exported into the program's outgoing mail
// folder and mailed through one of the mailing lists the user may use, to
// the address the report's print variables name.

#include <QString>

class QComboBox;
class IReportPageHost;
class TReportPrintPage;

// The sender box of the page's tool bar, placed right after the e-mail
// button: one item per mailing list the user may send from.
QComboBox *CreateReportMailSenderBox(TReportPrintPage *page);

// The outgoing mail folder beside the program ("Mail\Out\"), as a local
// path ending in a separator.
QString ReportMailOutFolder();

// "Сохранить и отправить по электронной почте".
void SendReportMail(IReportPageHost *host);

// The notices of the report mail (tray balloons).
extern const QString ReportMailNoListText;    // no mailing list for the user
extern const QString ReportMailNoSenderText;  // no sender chosen
extern const QString ReportMailNoAddressText; // the report names no recipient
