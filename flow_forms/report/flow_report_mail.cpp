/*
 * Sends a report by e-mail along two routes: from the print page through SendReportMail, and from
 * the printed-form engine through SendPrintedReportMail, which InstallReportMailHook registers
 * with it. The first takes the mailing list picked in the page's sender box, lets the user edit a
 * copy of it, exports the report into the outgoing folder and sends the result. The second
 * receives a finished attachment and asks for recipient, subject and sender in TReportMailDlg.
 * Both store the chosen list's ID in the same user constant, from which the dialog preselects the
 * sender next time.
 */
#include "report/flow_report_mail.h"

#include "report/report_page_host.h"
#include "report/report_run.h"
#include "model/flow_pd_mail_export.h"
#include "process/flow_ref_forms.h"
#include "report/flow_report_print_page.h"

#include "form_base_db.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "print/print_export_filters.h"
#include "print/print_prepared.h"
#include "script/shared_data.h"
#include "settings/fw_report_info.h"
#include "nsi/ref_nsi.h"
#include "shell_session.h"
#include "sql/sql_object.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

// Shown as a tray hint on the print page route, but thrown as the exception text on the
// printed-form route.
const QString ReportMailNoListText =
    QStringLiteral("Не настроен справочник \"Адреса для рассылки\" (1033)\r\nПожалуйста, настройте");
const QString ReportMailNoSenderText = QStringLiteral("Не выбран исходящий адрес для отправки\r\nПожалуйста, выберите");
const QString ReportMailNoAddressText = QStringLiteral("Не заполнен email организации\r\nПожалуйста, заполните");

namespace {

constexpr int InformationIcon = 1;
constexpr int MailErrorIcon = 3;
// Holds the list's ID as text, in the form IDToStr gives; the dialog compares it with its items'
// data, so both must be written the same way.
const QString SenderConstant = QStringLiteral("REPORT_MAIL_EXPORT_EMAIL");
// Seconds the e-mail export waits for the server when the list names none.
constexpr int DefaultMailTimeout = 60;

// A file name of the report within the outgoing folder: quotes dropped as
// the letters always had them, and no separator, so that a report's name or
// suffix cannot lead the file out of that folder.
QString MailFileName(const QString &name)
{
    // Only these three characters go: a name such as Акт "1/2" 05 becomes Акт 12 05. The folder is
    // put in front by the caller, after this cleaning, so its own separators survive.
    QString file = name;
    file.remove(QLatin1Char('"'));
    file.remove(QLatin1Char('\\'));
    file.remove(QLatin1Char('/'));
    return file;
}

// For a JPEG export, file is the base name from which the page names are derived, and pages holds
// the pictures found on disk. An empty file with exported true means a letter that needs no
// attachment, not a failed export.
struct TMailFile
{
    QString file;      // the single attachment
    QStringList pages; // the page pictures of a JPEG export
    bool exported = false;
};

// Picks the filter by attachment type and lets the page do the export. An empty name back from
// ExportNamed counts as no export, and the caller then sends nothing.
TMailFile ExportForMail(TReportPrintPage *page, int type, const QString &fileBase)
{
    auto &filters = TPrintExportFilters::Instance();
    TMailFile result;
    switch (type) {
    case matPdf:
        result.file = page->ExportNamed(QStringLiteral("Экспорт в PDF"), filters.Find<TPrintPdfExport>(), fileBase);
        break;
    case matExcel:
        result.file = page->ExportNamed(QStringLiteral("Экспорт в Excel"), filters.Find<TPrintExcelExport>(), fileBase);
        break;
    case matWord:
        result.file = page->ExportNamed(QStringLiteral("Экспорт в Word"), filters.Find<TPrintRtfExport>(), fileBase);
        break;
    case matJpeg: {
        result.file =
            page->ExportNamed(QStringLiteral("Экспорт в JPEG"), filters.FindImage(QStringLiteral("jpeg")), fileBase);
        if (result.file.isEmpty())
            break;
        // The export writes one picture per page, numbered after the name.
        for (int n = 1; n <= page->Report().PageCount(); ++n) {
            // For a report of three pages n runs from 1 to 3, and a picture missing on disk is
            // left out. If none is found, pages stays empty and the caller attaches file by
            // itself.
            const QString pageFile = TPrintImageExport::PageFileName(result.file, n);
            if (QFileInfo(pageFile).isFile())
                result.pages << pageFile;
        }
        break;
    }
    // A type without a file of its own reports success at once, so that the letter still goes out,
    // without an attachment.
    default: result.exported = true; return result;
    }
    result.exported = !result.file.isEmpty();
    return result;
}

} // namespace

// The box is returned empty. Whoever fills it must put the list's ID as text into the item data,
// because SendReportMail loads the mailing list from there.
QComboBox *CreateReportMailSenderBox(TReportPrintPage *page)
{
    QToolBar *bar = page->ToolBar();
    auto *box = new QComboBox(bar);
    box->setObjectName(QStringLiteral("cbMailFrom"));
    box->setToolTip(QStringLiteral("Отправить письмо с адреса эл. почты"));
    box->setPlaceholderText(QStringLiteral("Выберите адрес"));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const QList<QAction *> actions = bar->actions();
    const int email = actions.indexOf(bar->findChild<QAction *>(QStringLiteral("tbEmail")));
    // insertWidget places the box before the given action, so the action after tbEmail is passed
    // to land right behind the button. When tbEmail is absent (index -1) or last, the box goes to
    // the end of the bar.
    if (email >= 0 && email + 1 < actions.size())
        bar->insertWidget(actions.at(email + 1), box);
    else
        bar->addWidget(box);
    return box;
}

// The result ends with a slash, so a file name can be appended directly. The folder is not created
// here; SendReportMail does that.
QString ReportMailOutFolder()
{
    QString folder = ProgramFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Mail/Out/");
}

void SendReportMail(IReportPageHost *host)
{
    TReportPrintPage *page = host->PrintView();
    const QString folder = ReportMailOutFolder();
    // mkpath also succeeds when the folder already exists, so this throws only if it cannot be
    // made. It runs before the transaction guard is set up.
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Не удалось создать папку ") + QDir::toNativeSeparators(folder));

    TDMSession *session = host->Run().Session();
    TTransactionGuard transaction(session);
    TFWPtr<TpdFlowMailExport> mail(TFWObject::Create<TpdFlowMailExport>(session));
    QComboBox *senders = host->SenderBox();

    if (senders->count() == 0) {
        // Nothing to send from: the user sets up a mailing list at once.
        ShowTrayHint(QStringLiteral("Ошибка"), ReportMailNoListText, MailErrorIcon);
        // The new list is stored before its dialog opens, and Commit follows only when the dialog
        // ends with erSaved. Either way no letter is sent in this call; the user starts the
        // sending again.
        mail->SaveKeepingModified();
        TParamsEdit params;
        params.EditObject = mail.get();
        params.EditMode = emEdit;
        params.Session = session;
        if (ExecuteEditDialog(TFlowMailExportDlg::Class(), &params) == erSaved)
            transaction.Commit();
        return;
    }
    // There are lists, but none is chosen. This leaves without Commit and without touching the
    // remembered sender.
    if (senders->currentIndex() < 0) {
        ShowTrayHint(QStringLiteral("Ошибка"), ReportMailNoSenderText, MailErrorIcon);
        return;
    }

    // The letter goes from a copy of the mailing list: what the report and
    // the dialog put into it is for this letter only, and the copy is never
    // stored, so the list's shared row stays as it is.
    mail->Load(StrToID(senders->currentData().toString()));
    TpdReportInfo &info = host->Run().RequireReportInfo();
    mail->SetMessageTextAdd(info.Name() + QLatin1Char(' ') + host->Run().FileSuffix);
    QVariant recipient;
    host->GetPrintValue(TReportRun::RecipientVariable, recipient);
    // The report variable may carry its text in single quotes, which must not end up in the
    // address. An unset variable gives an empty string.
    const QString address = recipient.toString().remove(QLatin1Char('\''));
    mail->SetAddress(address);
    // An empty address is only a notice here: the dialog still opens.
    if (address.isEmpty())
        ShowTrayHint(QStringLiteral("Внимание"), ReportMailNoAddressText, InformationIcon);

    // The letter is sent as the first attachment type unless the user picks
    // another one in the dialog.
    mail->SetTypeExport(matPdf);
    TParamsMailLetter params;
    params.EditObject = mail.get();
    params.EditMode = emEdit;
    params.Session = session;
    const bool confirmed = ExecuteEditDialog(TFlowMailExportDlg::Class(), &params) == erSaved;

    bool sent = false;
    QString sentFile;
    if (confirmed) {
        const QString fileBase = folder + MailFileName(info.Name() + QLatin1Char(' ') + host->Run().FileSuffix);
        try {
            // Read after the dialog, since the user may have replaced the PDF type preset above.
            const int type = mail->TypeExport();
            const TMailFile file = ExportForMail(page, type, fileBase);
            if (file.exported) {
                // The order matters: JPEG with pages is taken first, and JPEG without them falls
                // through to the range test, which sends the single file. Types outside the range
                // go without an attachment.
                if (type == matJpeg && !file.pages.isEmpty()) {
                    // The page pictures go as further attachments, each a JPEG.
                    sent = mail->SendMail(QString(), QString(), &file.pages, true, matJpeg);
                    sentFile = file.file;
                } else if (type >= matPdf && type <= matJpeg) {
                    sent = mail->SendMail(QString(), file.file, nullptr, true, type);
                    sentFile = file.file;
                } else {
                    sent = mail->SendMail(QString(), QString(), nullptr, true, type);
                }
            }
        } catch (const std::exception &error) {
            // The error stops here so that the sender is still remembered and the transaction
            // committed below. This hint gives the cause; the closing one names the address.
            sent = false;
            ShowTrayHint(QStringLiteral("Ошибка отправки"), QString::fromUtf8(error.what()), MailErrorIcon);
        }
    }

    // Confirmed or not, the list is remembered as the user's last sender.
    const QString letterAddress = mail->Address();
    SetUserConstStr(SenderConstant, IDToStr(mail->GetID()));
    transaction.Commit();

    // A cancelled dialog ends silently, but only after the commit above.
    if (!confirmed)
        return;
    if (sent) {
        QString text = QStringLiteral("Письмо отправлено \r\n по адресу ") + letterAddress;
        if (!sentFile.isEmpty())
            text += QStringLiteral("\r\nФайл ") + QDir::toNativeSeparators(sentFile);
        ShowTrayHint(QStringLiteral("Отправлено"), text, InformationIcon);
    } else {
        // Also reached when the export gave no file, because sent then keeps its initial false.
        ShowTrayHint(QStringLiteral("Ошибка отправки"),
                     QStringLiteral("Произошла ошибка отправки письма\r\nпо адресу ") + letterAddress, MailErrorIcon);
    }
}

// Reads the lists open to everybody (no user group) and those of groups the session user belongs
// to. The caller owns the returned object and should put it into a TFWPtr, as
// SendPrintedReportMail does.
TpdFlowMailExportList *LoadReportMailSenders(TDMSession *session)
{
    TFWPtr<TpdFlowMailExportList> senders(TFWObject::Create<TpdFlowMailExportList>(session));
    auto *mapper = dynamic_cast<TSQLObjectBase *>(senders->GetDMInterface(&TpdFlowMailExport::Class()));
    // Without an SQL mapper the list comes back empty rather than null, so callers can test
    // GetCount at once.
    if (!mapper)
        return senders.release();
    TpdUserGroup *user = SessionUser();
    // The condition is appended as text, so the mapper's select must end where a "where" may
    // follow.
    OpenSelect(mapper,
               mapper->GetSelectAllSQL() +
                   QStringLiteral(" where (user_group_id is null or user_group_id in"
                                  " (select group_id from user_group_members where member_id = :member))"),
               {{QStringLiteral("member"), IDValue(user ? user->GetID() : TObjectID())}});
    senders->LoadItems(&TpdFlowMailExport::Class(), mapper);
    return senders.release();
}

// --- the e-mail export of the printed-form engine ---

TReportMailDlg::TReportMailDlg(TpdFlowMailExportList *senders, const QString &subject, QWidget *parent)
    : QDialog(parent), m_senders(senders)
{
    // Sender() hands out items of the given list, so the list must outlive the dialog.
    setWindowTitle(QStringLiteral("Отправка отчета по электронной почте"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("edAddress"));
    form->addRow(QStringLiteral("Кому"), m_address);
    m_subject = new QLineEdit(subject, this);
    m_subject->setObjectName(QStringLiteral("edSubject"));
    form->addRow(QStringLiteral("Тема"), m_subject);
    m_sender = new QComboBox(this);
    m_sender->setObjectName(QStringLiteral("cbMailFrom"));
    m_sender->setToolTip(QStringLiteral("Отправить письмо с адреса эл. почты"));
    m_sender->setPlaceholderText(QStringLiteral("Выберите адрес"));
    // Items are added in list order, one per mailing list, so a box index is also a list index.
    // Sender() depends on this; sorting or filtering the box would make it return the wrong list.
    for (int i = 0; i < senders->GetCount(); ++i)
        m_sender->addItem(senders->Item(i)->FromMail(), IDToStr(senders->Item(i)->GetID()));
    form->addRow(QStringLiteral("Отправитель"), m_sender);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_address, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    // Connected before the preselection below, so that choosing the remembered sender also fills
    // in its address and subject.
    connect(m_sender, &QComboBox::currentIndexChanged, this, [this] { SenderChanged(); });
    // The user's last sender, as the printed-form page chooses it.
    m_sender->setCurrentIndex(m_sender->findData(GetUserConstStr(SenderConstant)));
    // Needed because an unchanged index emits no signal, and the OK button would keep its default
    // enabled state.
    UpdateOk();
}

// Null while nothing is chosen. The item still belongs to the list.
TpdFlowMailExport *TReportMailDlg::Sender() const
{
    const int at = m_sender->currentIndex();
    return at >= 0 && at < m_senders->GetCount() ? m_senders->Item(at) : nullptr;
}

void TReportMailDlg::SenderChanged()
{
    // The list's own addresses until the user types a recipient.
    TpdFlowMailExport *sender = Sender();
    // setText clears the modified flag and typing sets it. Going from one sender to another
    // therefore replaces the address until the user edits it.
    if (sender && !m_address->isModified())
        m_address->setText(sender->Address());
    // A subject already present stays, whether it came from the request, from an earlier sender or
    // from the user.
    if (sender && m_subject->text().isEmpty())
        m_subject->setText(sender->Subject());
    UpdateOk();
}

// Spaces alone do not count as a recipient. SendPrintedReportMail uses Sender() without a null
// test after acceptance, relying on this condition.
void TReportMailDlg::UpdateOk()
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(Sender() && !m_address->text().trimmed().isEmpty());
}

// Returns false only when the user cancels and true once the letter is sent; a missing session, an
// empty sender list and a failed sending are thrown.
bool SendPrintedReportMail(const TPrintMailRequest &request)
{
    if (!request.session)
        throw Exception(QStringLiteral("Нет сессии базы данных"));
    TFWPtr<TpdFlowMailExportList> senders(LoadReportMailSenders(request.session));
    if (senders->GetCount() == 0)
        throw Exception(ReportMailNoListText);
    TReportMailDlg dialog(senders.get(), request.subject, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The chosen list is a copy read for this letter and never stored: the
    // recipient and subject typed here change nothing shared.
    TpdFlowMailExport *letter = dialog.Sender();
    letter->SetAddress(dialog.AddressBox()->text().trimmed());
    letter->SetSubject(dialog.SubjectBox()->text());
    // Stored before the sending, so the choice is kept even if the letter then fails.
    SetUserConstStr(SenderConstant, IDToStr(letter->GetID()));
    // The engine's e-mail export talks to port 25 and gives up after a
    // minute unless the list says otherwise.
    const int timeout = letter->TimeOut() > 0 ? letter->TimeOut() : DefaultMailTimeout;
    QString error;
    // TrySendMail reports failure by its result and the error text; both become one exception
    // here, with the address in it.
    if (!letter->TrySendMail(QString(), request.attachment, nullptr, matPdf, timeout, error))
        throw Exception(QStringLiteral("Произошла ошибка отправки письма\r\nпо адресу ") + letter->Address() +
                        QStringLiteral("\r\n") + error);
    ShowTrayHint(QStringLiteral("Отправлено"),
                 QStringLiteral("Письмо отправлено \r\n по адресу ") + letter->Address() + QStringLiteral("\r\nФайл ") +
                     request.attachmentName,
                 InformationIcon);
    return true;
}

void InstallReportMailHook()
{
    SetPrintMailHook(SendPrintedReportMail);
}

// A null hook detaches the function from the engine again.
void RemoveReportMailHook()
{
    SetPrintMailHook(nullptr);
}
