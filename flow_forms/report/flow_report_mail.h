#pragma once

// Sending a prepared report by e-mail from the printed-form page of the
// report runner: the report is exported into the program's outgoing mail
// folder and mailed through one of the mailing lists the user may use, to
// the address the report's print variables name.

#include <QDialog>
#include <QString>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class IReportPageHost;
class TDMSession;
class TReportPrintPage;
class TpdFlowMailExport;
class TpdFlowMailExportList;
struct TPrintMailRequest;

// The sender box of the page's tool bar, placed right after the e-mail
// button: one item per mailing list the user may send from.
QComboBox *CreateReportMailSenderBox(TReportPrintPage *page);

// The outgoing mail folder beside the program ("Mail\Out\"), as a local
// path ending in a separator.
QString ReportMailOutFolder();

// "Сохранить и отправить по электронной почте".
void SendReportMail(IReportPageHost *host);

// The mailing lists the current user may send from: those of no group and
// those of the user's groups, in the session. The caller owns the list.
TpdFlowMailExportList *LoadReportMailSenders(TDMSession *session);

// The e-mail export of the printed-form engine (its menu item and the
// hidden entries' e-mail delivery): asks for the recipient, subject and
// sender and sends the PDF through that mailing list. False when the user
// cancelled; a failed send raises.
bool SendPrintedReportMail(const TPrintMailRequest &request);
// The engine's e-mail export goes through SendPrintedReportMail while the
// flow forms run.
void InstallReportMailHook();
void RemoveReportMailHook();

// The e-mail export's own dialog: recipient, subject and sender. The
// mailing lists are the caller's; the dialog only chooses one.
class TReportMailDlg : public QDialog
{
    Q_OBJECT

public:
    TReportMailDlg(TpdFlowMailExportList *senders, const QString &subject, QWidget *parent = nullptr);

    QLineEdit *AddressBox() const { return m_address; }
    QLineEdit *SubjectBox() const { return m_subject; }
    QComboBox *SenderBox() const { return m_sender; }
    QDialogButtonBox *Buttons() const { return m_buttons; }
    // The chosen mailing list, or null.
    TpdFlowMailExport *Sender() const;

private:
    void SenderChanged();
    void UpdateOk();

    TpdFlowMailExportList *m_senders;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_subject = nullptr;
    QComboBox *m_sender = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

// The notices of the report mail (tray balloons).
extern const QString ReportMailNoListText;    // no mailing list for the user
extern const QString ReportMailNoSenderText;  // no sender chosen
extern const QString ReportMailNoAddressText; // the report names no recipient
