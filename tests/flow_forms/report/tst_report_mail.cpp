// Sending a prepared report by e-mail from the printed-form page: the sender
// box, the notices of the cases without a mailing list, sender or recipient,
// the letter a loopback SMTP server receives with its attachment, and what
// the setting and the user's constant keep afterwards.

#include "flow_forms_fixture.h"

#include "../../flow/smtp_fake.h"
#include "report/flow_base_report_pattern_int.h"
#include "model/flow_pd_mail_export.h"
#include "process/flow_ref_forms.h"
#include "report/flow_report_mail.h"
#include "report/flow_report_print_page.h"

#include "fw_errors.h"
#include "fw_services.h"
#include "list/list_dialogs.h"
#include "modal_run.h"
#include "print/print_export_filters.h"
#include "script/shared_data.h"
#include "scripted_dialogs.h"
#include "shell_session.h"
#include "source_folder.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// The export's dialog takes the name it suggests (a path in the outgoing folder).
class SuggestedNameDialogs : public IListFileDialogs
{
public:
    // Answers as a user who dismisses the prompt.
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    // The suggested path arrives in the argument called caption, so returning it accepts the
    // suggestion unchanged. The names are collected to explain a failure when the expected file is
    // not found.
    QString SaveFile(QWidget *, const QString &caption, const QString &, int &filterIndex) override
    {
        filterIndex = 1;
        suggested << caption;
        return caption;
    }
    QString OpenZip(QWidget *) override { return QString(); }
    // Does nothing, so no viewer starts on the machine running the tests.
    void OpenFile(const QString &) override {}
    QStringList suggested;
};

// A template of three pages: one row per page.
QString ThreePageTemplate()
{
    // With newPage each row starts its own page, so the query's three rows give the three pages
    // the JPEG test counts. The dataset name must be the same in the dataset list, the band and
    // the field reference.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<template version="1">
  <datasets><dataset name="SQLDataset"/></datasets>
  <bands>
    <band kind="MasterData" name="Data" height="6" dataset="SQLDataset" newPage="1">
      <text name="Name" left="0" top="0" width="190" height="6">[SQLDataset.NAME]</text>
    </band>
  </bands>
</template>)");
}

} // namespace

// Gives each test its own temporary folder holding one small report, and replaces the file
// dialogs, the message dialogs and the tray notices by recorders. The program-wide folders and
// flags it changes are put back in TearDown.
class ReportMail : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        ASSERT_TRUE(temp.isValid());
        // The old values have to be taken before the first assignment below, because TearDown
        // restores from these copies.
        savedPacked = PackedMode;
        savedFolder = ReportsFolder;
        savedArchive = ReportsFolderSave;
        savedRecipient = TReportRun::RecipientVariable;
        // The report is written below as plain files in a folder tree, so packed mode has to be
        // off.
        PackedMode = false;
        ReportsFolder = temp.filePath(QStringLiteral("reports"));
        ReportsFolderSave = temp.filePath(QStringLiteral("archive"));
        QDir().mkpath(ReportsFolderSave);
        QDir().mkpath(temp.filePath(QStringLiteral("program")));
        // The outgoing mail folder lies under the program folder, so exported files land in the
        // temporary folder and vanish with it.
        SetProgramFolder(temp.filePath(QStringLiteral("program")));
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), ReportsFolder + QStringLiteral("/SQL"));
        // id, FormName, Name, Info, IsGrid, IsReport, PDClass, FolderName, IsWeb, Kod, FrfPath, IsBin,
        // IsPivotGrid, IsChart, TypeSession, IsCanEdit, Version, FormSettings, IsDbf.
        Write(QStringLiteral("Reports.list"),
              QStringLiteral("-7\tSales\tSales name\t\t0\t1\t\tFin\t0\tSALES\t\t0\t0\t0\t0\t0\t1.0\t\t0\r\n"));
        // The file holds a script whose Result is the query text, hence the doubled quotes around
        // the names. The sort by the number column fixes the page order.
        Write(QStringLiteral("Fin/Sales/Sales.sqlib"),
              QStringLiteral("Result := 'select 1 as N, ''Первая'' as NAME from rdb$database union all select 2, "
                             "''Вторая'' from rdb$database union all select 3, ''Третья'' from rdb$database "
                             "order by 1';"));
        Write(QStringLiteral("Fin/Sales/Sales.fr3"), ThreePageTemplate());
        SetListFileDialogs(&files);
        SetUserDialogs(&dialogs);
        // A notice is kept as one string, title|text|icon, and the tests compare it whole: a
        // failure ends in "|3", a successful letter in "|1". The handler captures this fixture, so
        // TearDown must remove it before the fixture is gone.
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            notices << QStringLiteral("%1|%2|%3").arg(title, text).arg(icon);
        });
    }
    void TearDown() override
    {
        // The form goes first, while the session, the dialogs and the folders it was opened with
        // are still in place.
        form.reset();
        SetTrayHintHandler(nullptr);
        SetUserDialogs(nullptr);
        SetListFileDialogs(nullptr);
        SetProgramFolder(QString());
        TReportRun::RecipientVariable = savedRecipient;
        PackedMode = savedPacked;
        ReportsFolder = savedFolder;
        ReportsFolderSave = savedArchive;
        // Comes last, as the counterpart of the base SetUp that ran first.
        FlowTest::TearDown();
    }

    // Returns nothing because ASSERT_TRUE needs a void function. A failed open ends this helper
    // alone; the caller goes on with the failure recorded.
    void Write(const QString &relative, const QString &text)
    {
        const QString path = ReportsFolder + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    TObjectID AddMailingList(const QString &from, int port)
    {
        auto mail = MakeOwned(TFWObject::Create<TpdFlowMailExport>(session));
        mail->SetFromMail(from);
        // Letters stay on this machine. A test that sends passes the port of its SmtpFake; those
        // that never get as far as sending pass 25.
        mail->SetSmtpHost(QStringLiteral("127.0.0.1"));
        mail->SetSmtpPort(port);
        mail->SetSubject(QStringLiteral("Отчет"));
        mail->SetLogin(QStringLiteral("robot"));
        mail->SetPassword(Secret);
        // An address no test sends to, so it shows whether the list's own address was used,
        // replaced or overwritten.
        mail->SetAddress(QStringLiteral("old@example.org"));
        mail->Save();
        // Committed at once, so that StoredList and the form find the list whichever transaction
        // they read in.
        session->Commit();
        return mail->GetID();
    }

    // The runner on its printed-form page, the report prepared, the
    // recipient named by a print variable.
    TFormBaseReportPatternInt *Open(const QString &recipient)
    {
        // The new form is created before reset destroys the one held so far. A test that opens
        // twice therefore clears form itself first, and the pointer from the earlier call is then
        // dead.
        form.reset(TFormBaseReportPatternInt::Create(nullptr, session, QStringLiteral("SALES"), QStringLiteral("DEF")));
        // The text is a backslash followed by _x. The backslash cannot stand in a file name and is
        // dropped there, while the letter's text keeps it: "Sales name _x.pdf" against "Sales name
        // \_x".
        form->Run().FileSuffix = QStringLiteral("\\_x");
        form->show();
        form->ActivatePage(TFormBaseReportPatternInt::PageReportCaption);
        // Added after the page has been activated, so the recipient has to be looked up when the
        // button is pressed, not when the report is prepared.
        form->Run().PrintVariables.append({QStringLiteral("TestMail"), recipient});
        TReportRun::RecipientVariable = QStringLiteral("TestMail");
        return form.get();
    }

    void ChooseSender(TObjectID id)
    {
        // The box keeps each list's id as text in the item data, so the search needs the same
        // IDToStr form. A list that is missing from the box is reported here, and the test then
        // goes on without a sender.
        const int at = form->cbFromMail->findData(IDToStr(id));
        ASSERT_GE(at, 0);
        form->cbFromMail->setCurrentIndex(at);
    }

    // Found by object name, which makes the name part of what the tests rely on. The result is
    // null if the button is missing, and Send uses it unchecked.
    QAction *EmailButton() const { return form->PrintPage->ToolBar()->findChild<QAction *>(QStringLiteral("tbEmail")); }

    // Presses the e-mail button; act runs in the mail dialog.
    void Send(const std::function<void(TFlowMailExportDlg *)> &act)
    {
        // The trigger does not return while the modal dialog is open, so act has to be handed over
        // beforehand and must close the dialog itself. The 0 merely satisfies RunModal, which
        // expects a result.
        RunModal<TFlowMailExportDlg>(act, [&] {
            EmailButton()->trigger();
            return 0;
        });
    }

    QString OutFolder() const { return temp.filePath(QStringLiteral("program/Mail/Out")); }

    // Every stored column of the mailing list (its change time too), as the
    // database holds it for other users.
    std::string StoredList(TObjectID id)
    {
        QStringList columns;
        // The change time is among the columns, so saving the list again with the same values
        // would show as well.
        const QString names = QStringLiteral("address ccaddress smtphost smtpport subject messagetext showexportdialog "
                                             "fromname frommail fromcompany signature login fpassword useinifile "
                                             "flogfile ftimeout confirmreading user_group_id owner changetime");
        // In SQL, joining text with a null gives null, so a single empty column would wipe out the
        // whole line and make any two states look equal. Coalesce puts '-' in its place.
        for (const QString &column : names.split(QLatin1Char(' ')))
            columns << QStringLiteral("coalesce(cast(%1 as varchar(2000)), '-')").arg(column);
        return Scalar(QStringLiteral("select ") + columns.join(QStringLiteral(" || '|' || ")) +
                      QStringLiteral(" from flow_mail_export where flow_mail_exp_id = ") + IDToStr(id))
            .toString()
            .toStdString();
    }

    // Nothing anywhere shows the SMTP password.
    void ExpectSecretKept()
    {
        // Goes through all three places where text for the user is collected: tray notices,
        // message dialogs and reported errors.
        for (const QStringList *texts : {&notices, &dialogs.messages, &errors})
            for (const QString &text : *texts)
                EXPECT_FALSE(text.contains(Secret)) << text.toStdString();
    }

    // Stored in the mailing list and compared with what the server receives, so a test can show
    // that the password reached the log-in and appeared nowhere else.
    const QString Secret = QStringLiteral("s3cret-pw");
    QTemporaryDir temp;
    // Registered by address in SetUp, so both recorders have to outlive the form and stay
    // registered until TearDown has closed it.
    SuggestedNameDialogs files;
    ScriptedDialogs dialogs;
    QStringList notices;
    std::unique_ptr<TFormBaseReportPatternInt> form;
    bool savedPacked = true;
    QString savedFolder, savedArchive, savedRecipient;
};

TEST_F(ReportMail, TheButtonAndTheSenderBoxStandOnThePage)
{
    const TObjectID mine = AddMailingList(QStringLiteral("mine@example.org"), 25);
    Open(QString());
    QAction *email = EmailButton();
    ASSERT_NE(email, nullptr);
    EXPECT_TRUE(email->isVisible());
    EXPECT_EQ(email->toolTip(), QStringLiteral("Сохранить и отправить по электронной почте"));
    QComboBox *box = form->cbFromMail;
    EXPECT_EQ(box->objectName(), QStringLiteral("cbMailFrom"));
    EXPECT_EQ(box->toolTip(), QStringLiteral("Отправить письмо с адреса эл. почты"));
    EXPECT_EQ(box->placeholderText(), QStringLiteral("Выберите адрес"));
    // Right after the button.
    const QList<QAction *> actions = form->PrintPage->ToolBar()->actions();
    // The box must be the very next action on the bar; anything inserted between the two, a
    // separator included, fails the check.
    const int at = actions.indexOf(email);
    ASSERT_GE(at, 0);
    EXPECT_EQ(form->PrintPage->ToolBar()->widgetForAction(actions.value(at + 1)), box);
    EXPECT_TRUE(actions.value(at + 1)->isVisible());
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0), QStringLiteral("mine@example.org"));
    EXPECT_EQ(box->itemData(0).toString(), IDToStr(mine));
    // The remembered sender is the user constant REPORT_MAIL_EXPORT_EMAIL, which this test has not
    // set.
    EXPECT_EQ(box->currentIndex(), -1) << "no sender until one is remembered";
}

TEST_F(ReportMail, WithoutAListOrASenderTheUserIsToldWhatIsMissing)
{
    Open(QStringLiteral("'to@example.org'"));
    ASSERT_EQ(form->cbFromMail->count(), 0);
    // No mailing list: the new one is set up at once and kept on OK.
    Send([](TFlowMailExportDlg *dlg) {
        dlg->DatasetHead()->FieldByName(QStringLiteral("FromMail"))->SetAsString(QStringLiteral("new@example.org"));
        dlg->btnOkClick();
    });
    // One entry exactly: setting up the new list neither sends a letter nor adds a second notice.
    EXPECT_EQ(notices, QStringList{QStringLiteral("Ошибка|") + ReportMailNoListText + QStringLiteral("|3")});
    EXPECT_EQ(
        Scalar(QStringLiteral("select count(*) from flow_mail_export where frommail = 'new@example.org'")).toInt(), 1);
    // The folder may exist but must be empty, so the check for a mailing list comes before the
    // export.
    EXPECT_FALSE(QDir(OutFolder()).exists() && !QDir(OutFolder()).isEmpty()) << "nothing exported";
    EXPECT_TRUE(QDir(OutFolder()).exists()) << "the outgoing folder is made first";

    // Cancelled, the new setting is gone again.
    Send([](TFlowMailExportDlg *dlg) { dlg->done(erCancelled); });
    // The one row left is the list kept by the first press; the second press added none.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from flow_mail_export")).toInt(), 1);

    // A list, but no sender chosen: only the notice.
    AddMailingList(QStringLiteral("mine@example.org"), 25);
    // Closed before the next Open, whose new form fills its sender box with the lists stored by
    // now.
    form = nullptr;
    Open(QStringLiteral("'to@example.org'"));
    notices.clear();
    // Pressed without RunModal because no dialog may open here; a modal one would have nobody to
    // close it.
    EmailButton()->trigger();
    EXPECT_EQ(notices, QStringList{QStringLiteral("Ошибка|") + ReportMailNoSenderText + QStringLiteral("|3")});
    // Nothing was chosen, so nothing may be remembered.
    EXPECT_TRUE(GetUserConstStr(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL")).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(ReportMail, TheServerReceivesTheReportAsPdf)
{
    // Created before the mailing list, which needs its port.
    SmtpFake smtp;
    const TObjectID sender = AddMailingList(QStringLiteral("mine@example.org"), smtp.Port());
    // Taken before the form opens, so the comparison at the end covers all that the page, the
    // dialog and the sending do to the stored row.
    const std::string stored = StoredList(sender);
    Open(QStringLiteral("'to@example.org'"));
    ChooseSender(sender);
    Send([](TFlowMailExportDlg *dlg) {
        auto *mail = static_cast<TpdFlowMailExport *>(dlg->WorkingCopy());
        EXPECT_EQ(dlg->AttachmentBox()->currentIndex(), 0) << "the first type";
        EXPECT_EQ(mail->Address(), QStringLiteral("to@example.org")) << "quotes removed";
        EXPECT_EQ(mail->MessageTextAdd(), QStringLiteral("Sales name \\_x"));
        dlg->DatasetHead()->FieldByName(QStringLiteral("MessageText"))->SetAsString(QStringLiteral("Only this time"));
        dlg->btnOkClick();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    ASSERT_EQ(smtp.Messages().size(), 1);
    const QByteArray letter = smtp.Messages().first();
    EXPECT_TRUE(letter.contains("To: to@example.org")) << letter.left(400).toStdString();
    EXPECT_TRUE(letter.contains("application/pdf"));
    EXPECT_TRUE(letter.contains("Only this time")) << "the dialog's text goes into the letter";
    // The log-in used the stored password, which ExpectSecretKept below then looks for in the
    // user's texts.
    EXPECT_EQ(smtp.Password(), Secret.toUtf8());

    const QString pdf = OutFolder() + QStringLiteral("/Sales name _x.pdf");
    EXPECT_TRUE(QFile::exists(pdf)) << files.suggested.join('|').toStdString();
    EXPECT_EQ(notices,
              QStringList{QStringLiteral("Отправлено|Письмо отправлено \r\n по адресу to@example.org\r\nФайл ") +
                          QDir::toNativeSeparators(pdf) + QStringLiteral("|1")});
    // A successful letter makes its sender the one remembered for this user.
    EXPECT_EQ(GetUserConstStr(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL")), IDToStr(sender));
    // The report's address and the dialog's text were for this letter only.
    EXPECT_EQ(StoredList(sender), stored);
    // The export leaves its trace in the reports table, with the operation named after the type of
    // attachment.
    EXPECT_EQ(Scalar(QStringLiteral("select oper from reports")).toString(), QStringLiteral("Экспорт в PDF"));
    ExpectSecretKept();
}

TEST_F(ReportMail, JpegPagesGoToTheTypedAddressWhileTheSettingKeepsItsOwn)
{
    SmtpFake smtp;
    const TObjectID sender = AddMailingList(QStringLiteral("mine@example.org"), smtp.Port());
    const std::string stored = StoredList(sender);
    Open(QString());
    ASSERT_EQ(form->PrintPage->Report().PageCount(), 3);
    ChooseSender(sender);
    Send([](TFlowMailExportDlg *dlg) {
        EXPECT_TRUE(static_cast<TpdFlowMailExport *>(dlg->WorkingCopy())->Address().isEmpty());
        dlg->DatasetHead()->FieldByName(QStringLiteral("Address"))->SetAsString(QStringLiteral("typed@example.org"));
        dlg->AttachmentBox()->setCurrentIndex(matJpeg);
        dlg->btnOkClick();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    // Two notices in this order: the missing address before the dialog, the result after it.
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[0], QStringLiteral("Внимание|") + ReportMailNoAddressText + QStringLiteral("|1"));
    EXPECT_TRUE(notices[1].startsWith(QStringLiteral("Отправлено|Письмо отправлено \r\n по адресу typed@example.org")));
    ASSERT_EQ(smtp.Messages().size(), 1);
    const QByteArray letter = smtp.Messages().first();
    EXPECT_TRUE(letter.contains("To: typed@example.org"));
    // One attachment for each of the three pages, where the PDF test has a single file.
    EXPECT_EQ(letter.count("Content-Type: image/jpeg"), 3) << "every page picture";
    // The page files get their names from the exporter's own function, so the test does not repeat
    // its numbering rule.
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(QFile::exists(TPrintImageExport::PageFileName(OutFolder() + "/Sales name _x.jpg", page)));
    // The typed address and the chosen type were for this letter only.
    EXPECT_EQ(StoredList(sender), stored);
}

TEST_F(ReportMail, AFailedSendIsReportedAndTheSettingStillRemembered)
{
    SmtpFake smtp;
    // The connection succeeds and the log-in fails, so the failure arises after the report has
    // been exported and the dialog accepted.
    smtp.RefuseLogin = true;
    const TObjectID sender = AddMailingList(QStringLiteral("mine@example.org"), smtp.Port());
    const std::string stored = StoredList(sender);
    // The recipient comes without quotes here and must work just as the quoted one does.
    Open(QStringLiteral("to@example.org"));
    ChooseSender(sender);
    Send([](TFlowMailExportDlg *dlg) { dlg->btnOkClick(); });
    EXPECT_TRUE(smtp.Messages().isEmpty());
    ASSERT_FALSE(notices.isEmpty());
    // Just the last notice is compared, since the result of the sending must close the series.
    EXPECT_EQ(notices.last(),
              QStringLiteral("Ошибка отправки|Произошла ошибка отправки письма\r\nпо адресу to@example.org|3"));
    EXPECT_EQ(GetUserConstStr(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL")), IDToStr(sender));
    EXPECT_EQ(StoredList(sender), stored);
    ExpectSecretKept();

    // Cancelled: nothing sent, no result notice, the sender still remembered.
    SetUserConstStr(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL"), QString());
    notices.clear();
    // The refused attempt has already connected, so the count is compared with this value and not
    // with zero.
    const int connections = smtp.Connections();
    Send([](TFlowMailExportDlg *dlg) {
        // The changes are made before cancelling, so that an unwanted save would show in the
        // stored row.
        dlg->DatasetHead()->FieldByName(QStringLiteral("Address"))->SetAsString(QStringLiteral("typed@example.org"));
        dlg->AttachmentBox()->setCurrentIndex(matExcel);
        dlg->done(erCancelled);
    });
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(smtp.Connections(), connections);
    // The constant was emptied above, so its value must come from this press: the sender is
    // remembered even if the letter is then cancelled.
    EXPECT_EQ(GetUserConstStr(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL")), IDToStr(sender));
    EXPECT_EQ(StoredList(sender), stored) << "a cancelled letter stores nothing";
}

// The printed-form engine's own e-mail export (the save menu's item and the
// hidden entries' e-mail delivery): its dialog asks for the recipient,
// subject and sender, and the letter carries the report as a PDF.
class ReportMailExport : public ReportMail
{
protected:
    QAction *MailItem() const
    {
        // The menu shows the filter's description with three dots added. Building the caption from
        // the filter keeps the search valid when the wording changes. Without a match the result
        // is null, which the test checks before triggering.
        const QString caption = TPrintExportFilters::Instance().Find<TPrintMailExport>()->Description() + "...";
        for (QAction *action : form->PrintPage->SaveMenu()->actions())
            if (action->text() == caption)
                return action;
        return nullptr;
    }

    // The bytes of the attachment named name, empty when there is none.
    static QByteArray Attachment(const QByteArray &letter, const QByteArray &name)
    {
        // Works for a part whose file name is the last header before the blank line; a header
        // added after it would make the attachment look absent.
        const QByteArray head = "filename=\"" + name + "\"\r\n\r\n";
        const qsizetype from = letter.indexOf(head);
        if (from < 0)
            return QByteArray();
        const qsizetype start = from + head.size();
        // The content runs up to the line break before the next boundary, which begins with two
        // dashes. The line breaks within the base64 text do no harm, as fromBase64 skips
        // characters outside its alphabet.
        return QByteArray::fromBase64(letter.mid(start, letter.indexOf("\r\n--", start) - start));
    }

    static QByteArray EncodedSubject(const QString &subject)
    {
        // A mail header holds plain ASCII, so Cyrillic text travels as a MIME encoded word: the
        // charset, B for base64, then the data. The comparison expects the whole subject in one
        // such word.
        return "=?Windows-1251?B?" + Base64Encode(subject).toLatin1() + "?=";
    }
};

TEST_F(ReportMailExport, TheSaveMenusItemSendsThePdfThroughTheChosenList)
{
    SmtpFake smtp;
    // A second list, so that the preselected sender proves the remembered choice and is not simply
    // the only entry.
    AddMailingList(QStringLiteral("other@example.org"), smtp.Port());
    const TObjectID sender = AddMailingList(QStringLiteral("mine@example.org"), smtp.Port());
    const std::string stored = StoredList(sender);
    // Set before the form opens and the dialog appears, as if an earlier letter had left it.
    SetUserConstStr(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL"), IDToStr(sender));
    Open(QString());
    QAction *item = MailItem();
    ASSERT_NE(item, nullptr);
    // Used for both runs; the same menu item has to work again after a cancelled dialog.
    const auto runItem = [&] {
        item->trigger();
        return 0;
    };

    // Cancelled: nothing is sent and nothing is said.
    RunModal<TReportMailDlg>([](TReportMailDlg *dlg) { dlg->reject(); }, runItem);
    EXPECT_EQ(smtp.Connections(), 0);
    EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();

    RunModal<TReportMailDlg>(
        [&](TReportMailDlg *dlg) {
            EXPECT_EQ(dlg->SenderBox()->count(), 2);
            EXPECT_EQ(dlg->SenderBox()->currentData().toString(), IDToStr(sender)) << "the user's last sender";
            EXPECT_EQ(dlg->SubjectBox()->text(), QStringLiteral("Sales name"));
            // Here the list's address is offered, unlike the toolbar button, which puts the
            // report's recipient there even when it is empty.
            EXPECT_EQ(dlg->AddressBox()->text(), QStringLiteral("old@example.org")) << "the list's own address";
            QPushButton *ok = dlg->Buttons()->button(QDialogButtonBox::Ok);
            EXPECT_TRUE(ok->isEnabled());
            // Emptied first to see OK switch off. The click further down has an effect only if the
            // new address switches it on again, which the one received letter confirms.
            dlg->AddressBox()->clear();
            EXPECT_FALSE(ok->isEnabled()) << "no recipient";
            dlg->AddressBox()->setText(QStringLiteral("boss@example.org"));
            dlg->SubjectBox()->setText(QStringLiteral("Продажи за май"));
            ok->click();
        },
        runItem);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    ASSERT_EQ(smtp.Messages().size(), 1);
    const QByteArray letter = smtp.Messages().first();
    EXPECT_TRUE(letter.contains("To: boss@example.org")) << letter.left(600).toStdString();
    EXPECT_TRUE(letter.contains("Subject: " + EncodedSubject(QStringLiteral("Продажи за май"))));
    EXPECT_TRUE(letter.contains("Content-Type: application/pdf"));
    // The attachment is named without the blank before the suffix, "Sales name_x.pdf", while the
    // toolbar button writes "Sales name _x.pdf". The decoded bytes must begin with the PDF
    // signature, so an empty or damaged attachment fails.
    EXPECT_TRUE(Attachment(letter, "Sales name_x.pdf").startsWith("%PDF")) << letter.left(1200).toStdString();
    // The sender is checked in the SMTP dialogue itself, which shows the chosen list was used and
    // not the other one on the same server.
    EXPECT_TRUE(smtp.Transcript().contains("MAIL FROM:<mine@example.org>")) << smtp.Transcript().toStdString();
    EXPECT_EQ(smtp.Password(), Secret.toUtf8());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Отправлено|Письмо отправлено \r\n по адресу boss@example.org")));
    // The list lent its server and sender to this letter only.
    EXPECT_EQ(StoredList(sender), stored);
    // Sending through this dialog creates no mailing list of its own; the two from the start
    // remain.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from flow_mail_export")).toInt(), 2);
    EXPECT_EQ(GetUserConstStr(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL")), IDToStr(sender));
    ExpectSecretKept();
}

TEST_F(ReportMailExport, TheHiddenEntrysEmailDeliverySendsOrSaysWhyNot)
{
    // Runs the report without Open, so no page is shown and the suffix is handed over as an
    // argument.
    const auto deliver = [&] {
        TFormBaseReportPatternInt::ExecuteReportEx(TFormBaseReportPatternInt::Class(), session, QVariant(), false,
                                                   nullptr, QStringLiteral("SALES"), 1, QVariant(), 3, QString(),
                                                   QString(), QStringLiteral("_x"), QString());
    };
    const auto failure = [&] {
        // Turns the exception into its text so that it can be compared; an empty result means the
        // delivery went through. Exceptions of other types pass on and fail the test.
        try {
            deliver();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    // No mailing list the user may send from.
    EXPECT_EQ(failure(), ReportMailNoListText);

    SmtpFake smtp;
    const TObjectID sender = AddMailingList(QStringLiteral("mine@example.org"), smtp.Port());
    const std::string stored = StoredList(sender);
    const auto choose = [&](TReportMailDlg *dlg) {
        // The sender is picked by id, so the test does not depend on which entry the dialog
        // selects at first.
        dlg->SenderBox()->setCurrentIndex(dlg->SenderBox()->findData(IDToStr(sender)));
        dlg->AddressBox()->setText(QStringLiteral("boss@example.org"));
        dlg->accept();
    };
    RunModal<TReportMailDlg>(choose, [&] {
        deliver();
        return 0;
    });
    ASSERT_EQ(smtp.Messages().size(), 1);
    const QByteArray letter = smtp.Messages().first();
    EXPECT_TRUE(letter.contains("To: boss@example.org"));
    // The dialog's subject was left alone, so the report's name is used.
    EXPECT_TRUE(letter.contains("Subject: " + EncodedSubject(QStringLiteral("Sales name"))));
    EXPECT_TRUE(Attachment(letter, "Sales name_x.pdf").startsWith("%PDF")) << letter.left(1200).toStdString();

    // A server that refuses the log-in: the letter's failure, without the password.
    smtp.RefuseLogin = true;
    QString refused;
    RunModal<TReportMailDlg>(choose, [&] {
        // The text goes out through the captured variable because the lambda itself has to return
        // a number to RunModal.
        refused = failure();
        return 0;
    });
    // Compared by its beginning only, which leaves room for the reason to follow; the next check
    // makes sure that reason does not contain the password.
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Произошла ошибка отправки письма\r\nпо адресу boss@example.org")))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(Secret));
    // Still the one letter from the successful delivery; the refused one never arrived.
    EXPECT_EQ(smtp.Messages().size(), 1);
    EXPECT_EQ(StoredList(sender), stored);
}
