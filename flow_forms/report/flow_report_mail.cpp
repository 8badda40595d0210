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
#include "shell_session.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QToolBar>

const QString ReportMailNoListText =
    QStringLiteral("Не настроен справочник \"Адреса для рассылки\" (1033)\r\nПожалуйста, настройте");
const QString ReportMailNoSenderText = QStringLiteral("Не выбран исходящий адрес для отправки\r\nПожалуйста, выберите");
const QString ReportMailNoAddressText = QStringLiteral("Не заполнен email организации\r\nПожалуйста, заполните");

namespace {

constexpr int InformationIcon = 1;
constexpr int MailErrorIcon = 3;
const QString SenderConstant = QStringLiteral("REPORT_MAIL_EXPORT_EMAIL");

// A file name of the report within the outgoing folder: quotes dropped as
// the letters always had them, and no separator, so that a report's name or
// suffix cannot lead the file out of that folder.
QString MailFileName(const QString &name)
{
    QString file = name;
    file.remove(QLatin1Char('"'));
    file.remove(QLatin1Char('\\'));
    file.remove(QLatin1Char('/'));
    return file;
}

struct TMailFile
{
    QString file;      // the single attachment
    QStringList pages; // the page pictures of a JPEG export
    bool exported = false;
};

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
            const QString pageFile = TPrintImageExport::PageFileName(result.file, n);
            if (QFileInfo(pageFile).isFile())
                result.pages << pageFile;
        }
        break;
    }
    default: result.exported = true; return result;
    }
    result.exported = !result.file.isEmpty();
    return result;
}

} // namespace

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
    if (email >= 0 && email + 1 < actions.size())
        bar->insertWidget(actions.at(email + 1), box);
    else
        bar->addWidget(box);
    return box;
}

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
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Не удалось создать папку ") + QDir::toNativeSeparators(folder));

    TDMSession *session = host->Run().Session();
    TTransactionGuard transaction(session);
    TFWPtr<TpdFlowMailExport> mail(TFWObject::Create<TpdFlowMailExport>(session));
    QComboBox *senders = host->SenderBox();

    if (senders->count() == 0) {
        // Nothing to send from: the user sets up a mailing list at once.
        ShowTrayHint(QStringLiteral("Ошибка"), ReportMailNoListText, MailErrorIcon);
        mail->SaveKeepingModified();
        TParamsEdit params;
        params.EditObject = mail.get();
        params.EditMode = emEdit;
        params.Session = session;
        if (ExecuteEditDialog(TFlowMailExportDlg::Class(), &params) == erSaved)
            transaction.Commit();
        return;
    }
    if (senders->currentIndex() < 0) {
        ShowTrayHint(QStringLiteral("Ошибка"), ReportMailNoSenderText, MailErrorIcon);
        return;
    }

    mail->Load(StrToID(senders->currentData().toString()));
    TpdReportInfo &info = host->Run().RequireReportInfo();
    mail->SetMessageTextAdd(info.Name() + QLatin1Char(' ') + host->Run().FileSuffix);
    QVariant recipient;
    host->GetPrintValue(TReportRun::RecipientVariable, recipient);
    const QString address = recipient.toString().remove(QLatin1Char('\''));
    mail->SetAddress(address);
    if (address.isEmpty())
        ShowTrayHint(QStringLiteral("Внимание"), ReportMailNoAddressText, InformationIcon);

    // The letter is sent as the first attachment type unless the user picks
    // another one in the dialog.
    mail->SetTypeExport(matPdf);
    TParamsEdit params;
    params.EditObject = mail.get();
    params.EditMode = emEdit;
    params.Session = session;
    const bool confirmed = ExecuteEditDialog(TFlowMailExportDlg::Class(), &params) == erSaved;

    bool sent = false;
    QString sentFile;
    if (confirmed) {
        const QString fileBase = folder + MailFileName(info.Name() + QLatin1Char(' ') + host->Run().FileSuffix);
        try {
            const int type = mail->TypeExport();
            const TMailFile file = ExportForMail(page, type, fileBase);
            if (file.exported) {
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
            sent = false;
            ShowTrayHint(QStringLiteral("Ошибка отправки"), QString::fromUtf8(error.what()), MailErrorIcon);
        }
    }

    // The letter's address was for this letter only: the setting keeps the
    // report's, and it is remembered as the user's last sender.
    const QString letterAddress = mail->Address();
    mail->SetAddress(address);
    mail->Save();
    SetUserConstStr(SenderConstant, IDToStr(mail->GetID()));
    transaction.Commit();

    if (!confirmed)
        return;
    if (sent) {
        QString text = QStringLiteral("Письмо отправлено \r\n по адресу ") + letterAddress;
        if (!sentFile.isEmpty())
            text += QStringLiteral("\r\nФайл ") + QDir::toNativeSeparators(sentFile);
        ShowTrayHint(QStringLiteral("Отправлено"), text, InformationIcon);
    } else {
        ShowTrayHint(QStringLiteral("Ошибка отправки"),
                     QStringLiteral("Произошла ошибка отправки письма\r\nпо адресу ") + letterAddress, MailErrorIcon);
    }
}
