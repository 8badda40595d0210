/*
 * Turns the rows of a report dataset into an XML document on disk, optionally into HTML through a
 * style sheet, shows the file in the browser widget and can save it elsewhere or post it to an
 * address. The browser's current file is the state the commands share: saving and posting read
 * that file again from disk and do nothing until BuildWebPage has shown one. After a posting
 * answered with 200 and confirmed by the user, ConfirmSending runs the report's own script,
 * executes the SQL it yields and then archives the XML file.
 */
#include "report/flow_report_web_page.h"

#include "report/report_page_host.h"
#include "report/report_run.h"
#include "report/flow_report_print_page.h"
#include "exchange/flow_xml_rows.h"

#include "db/db_monitor.h"
#include "form_dialogs.h"
#include "form_html_view.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "list/list_dialogs.h"
#include "net/fw_http_client.h"
#include "script/korvel_bin.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "settings/fw_report_info.h"
#include "settings/fw_shared_path.h"
#include "shell_session.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "xml/fw_xml.h"
#include "xml/fw_xslt.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The first doubled backslash of a report path made single, as every path of
// the report folder is read.
QString SingleSeparator(QString path)
{
    const int at = path.indexOf(QStringLiteral("\\\\"));
    if (at >= 0)
        path.remove(at, 1);
    return path;
}

// Only a file that cannot be opened raises; an empty one gives an empty array, which LoadXmlFile
// then has to judge.
QByteArray ReadFileBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось прочитать файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
    return file.readAll();
}

// Documents that reach the page from files and peers are read with document
// type declarations refused, so no outside entity is ever resolved.
TXmlNode LoadXmlFile(const QString &fileName)
{
    // A null node is the sign of failure; error then holds the parser's reason and goes into the
    // message next to the file name.
    QString error;
    const TXmlNode document = XmlLoadFromData(ReadFileBytes(fileName), &error);
    if (document.isNull())
        throw Exception(QStringLiteral("Файл ") + fileName + QStringLiteral(" не прочитан как XML: ") + error);
    return document;
}

void WriteFileBytes(const QString &fileName, const QByteArray &data)
{
    // The target is replaced only by commit, so a failed write does not leave half a page in place
    // of the earlier one.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
}

} // namespace

// A bad address and a missing answer are both told through Error, with no HTTP status set; the
// caller decides what to raise or show.
TReportPostReply ReportHttpPost(const QString &address, const QByteArray &body, const QString &contentType,
                                int timeoutMs)
{
    TReportPostReply answer;
    const QUrl url(address);
    // QUrl accepts text without a scheme as a valid relative address, so the scheme is tested
    // separately.
    if (!url.isValid() || url.scheme().isEmpty()) {
        answer.Error = QStringLiteral("Неверный адрес: ") + address;
        return answer;
    }
    THttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = url;
    request.headers = {{QByteArrayLiteral("Content-Type"), contentType.toUtf8()}};
    request.body = body;
    request.timeoutMs = timeoutMs;
    // The document goes to the address the user typed and nowhere else: a
    // redirect is answered as the status it is (the client follows none
    // unless told).
    const THttpReply reply = HttpSend(request);
    // Any HTTP status counts as an answer, 503 included; Error is for the case where no reply came
    // at all.
    if (reply.answered) {
        answer.Status = reply.status;
        answer.Body = reply.body;
    } else
        answer.Error = reply.error;
    return answer;
}

QString AddressOnDate(const QString &address, const QString &dateText)
{
    // Matches a date part at the very end only. Taking it off first makes repeated calls replace
    // the date instead of piling it up: "X?date=old" with "new" gives "X?date=new".
    static const QRegularExpression dateSuffix(QStringLiteral("\\?date=[^?]*$"));
    QString result = address;
    result.remove(dateSuffix);
    return result + QStringLiteral("?date=") + dateText;
}

TReportWebPage::TReportWebPage(IReportPageHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("WebPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarWeb"));
    AddAction(bar, "ToolButtonSaveWeb", QStringLiteral("Сохранить"), QStringLiteral("Сохранить отчет на диск"),
              &TReportWebPage::SaveWeb);
    auto *print = bar->addAction(QStringLiteral("Печать"));
    print->setObjectName(QStringLiteral("ToolButtonPrintWeb"));
    // The print page is looked up at each click, and the button does nothing when the host has
    // none.
    connect(print, &QAction::triggered, this, [this] {
        Guarded([this] {
            if (m_host->PrintView())
                m_host->PrintView()->PrintReport();
        });
    });
    auto *refresh = bar->addAction(QStringLiteral("Обновить"));
    refresh->setObjectName(QStringLiteral("ToolButtonRefreshWeb"));
    connect(refresh, &QAction::triggered, this, [this] { Guarded([this] { m_host->ActRefresh(); }); });
    auto *html = bar->addAction(QStringLiteral("HTML"));
    html->setObjectName(QStringLiteral("ToolButtonHtml"));
    // This button asks for the style sheet's HTML, while GetData builds the page with false and
    // shows the plain XML.
    connect(html, &QAction::triggered, this, [this] { Guarded([this] { BuildWebPage(true); }); });
    bar->addSeparator();
    m_onDate = new QCheckBox(QStringLiteral("На дату"), bar);
    m_onDate->setObjectName(QStringLiteral("cbOnDate"));
    bar->addWidget(m_onDate);
    m_date = new QDateEdit(QDate::currentDate(), bar);
    m_date->setObjectName(QStringLiteral("edDate"));
    m_date->setToolTip(QStringLiteral("На дату"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    bar->addWidget(m_date);
    // Connected after the field got its first date, so building the page does not touch the
    // address.
    connect(m_date, &QDateEdit::dateChanged, this, [this] { Guarded([this] { DateChanged(); }); });
    layout->addWidget(bar);

    // The two addresses, each with its command; the runner keeps their texts.
    auto *addresses = new QWidget(this);
    auto *row = new QHBoxLayout(addresses);
    row->setContentsMargins(4, 0, 4, 0);
    auto *getBar = new QToolBar(addresses);
    AddAction(getBar, "tbGet", QStringLiteral("Получить"), QStringLiteral("Получить"), &TReportWebPage::GetData);
    row->addWidget(getBar);
    row->addWidget(new QLabel(QStringLiteral("Адрес Get"), addresses));
    m_get = new QLineEdit(addresses);
    m_get->setObjectName(QStringLiteral("edGet"));
    row->addWidget(m_get, 1);
    auto *postBar = new QToolBar(addresses);
    AddAction(postBar, "tbPost", QStringLiteral("Отправить"), QStringLiteral("Отправить"), &TReportWebPage::Post);
    row->addWidget(postBar);
    row->addWidget(new QLabel(QStringLiteral("Адрес отправки"), addresses));
    m_post = new QLineEdit(addresses);
    m_post->setObjectName(QStringLiteral("edPost"));
    row->addWidget(m_post, 1);
    layout->addWidget(addresses);

    m_browser = new THtmlFileView(this);
    m_browser->setObjectName(QStringLiteral("WebBrowser"));
    layout->addWidget(m_browser, 1);
}

// The toolbar owns the action; Action still finds it from the page, because findChild searches
// through all levels below.
QAction *TReportWebPage::AddAction(QToolBar *bar, const char *name, const QString &caption, const QString &hint,
                                   void (TReportWebPage::*run)())
{
    auto *action = bar->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, [this, run] { Guarded([this, run] { (this->*run)(); }); });
    return action;
}

QAction *TReportWebPage::Action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// The same day, month and year order as the date field shows; it is used both in the Get address
// and in the archive's file name.
QString TReportWebPage::DateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// A path without an ending, to which callers add ".xml" or ".html". With folder "Sales" and form
// "Orders" it ends in "Sales\Orders\Orders" below the reports folder.
QString TReportWebPage::FileBase() const
{
    const TpdReportInfo &info = m_host->Run().RequireReportInfo();
    // The written files live on disk beside the report's own files, also
    // when the scripts come from the pack store.
    QString root = ReportsFolder;
    if (!root.endsWith(QLatin1Char('\\')) && !root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('\\');
    if (!info.FolderName().isEmpty())
        root += info.FolderName() + QLatin1Char('\\');
    return LocalFilePath(SingleSeparator(root + info.FormName() + QLatin1Char('\\') + info.FormName()));
}

void TReportWebPage::BuildWebPage(bool transform)
{
    // The page is built from the dataset at position 1, so the list needs at least two entries.
    if (m_host->Run().MainDatasets.size() < 2)
        return;
    TSQLQuery *data = m_host->Run().MainDatasets.at(1).get();
    // With no open dataset or no rows the method leaves early, and the browser keeps the file it
    // showed before.
    if (!data->Active() || data->IsEmpty())
        return;
    // Two places are in play: the info script and the style sheet are read from this folder, which
    // may be in the pack, while the results go to FileBase on disk.
    const QString folder = SingleSeparator(m_host->Run().ReportFolder());
    const QString formName = m_host->Run().RequireReportInfo().FormName();
    QString info;
    const QString infoScript = folder + formName + QStringLiteral(".xmlinfo");
    // The info script is optional; without it the document is built with an empty info text.
    if (FileOrPackExists(infoScript))
        info = m_host->Run().RunScript(infoScript);
    const TXmlNode document = BuildXmlFromRows(data, info);
    if (document.isNull())
        return;

    const QString base = FileBase();
    // The folder may not exist on disk yet, for instance when the report's files are packed, and
    // saving into a missing folder would fail. A folder that is already there does no harm.
    QDir().mkpath(QFileInfo(base).path());
    // The XML is written in both cases, also when the HTML made from it is what gets shown.
    XmlSaveToFile(document, base + QStringLiteral(".xml"));
    const QString style = folder + QStringLiteral("style.xsl");
    // Without a style sheet a request for HTML falls back to showing the XML.
    if (transform && FileOrPackExists(style)) {
        // Imports of a sheet on disk resolve beside it; a packed sheet has none.
        const QByteArray html = XsltTransform(XmlSaveToData(document), ReadSharedBytes(style),
                                              PackedMode ? QString() : LocalFilePath(style));
        // A page that reads as XML is written as the XML engine writes it;
        // HTML that is no XML (unclosed tags) is kept as the sheet made it.
        const TXmlNode page = XmlLoadFromData(html);
        if (page.isNull())
            WriteFileBytes(base + QStringLiteral(".html"), html);
        else
            XmlSaveToFile(page, base + QStringLiteral(".html"));
        m_browser->ShowFile(base + QStringLiteral(".html"));
    } else
        m_browser->ShowFile(base + QStringLiteral(".xml"));
}

void TReportWebPage::GetData()
{
    // Each page flag is handled by itself, so a report with several pages refreshes the datasets
    // of each.
    const int flags = m_host->Run().GetReportFlags();
    if (flags & TReportRun::PageGrid) {
        m_host->Run().OpenDataset(0, false);
        m_host->Run().OpenDetailDataset(0, false);
    }
    if (flags & TReportRun::PageWeb) {
        // The dataset has to be opened before BuildWebPage, which gives up on one that is not
        // active. Both check the size, as a report may have no dataset at position 1.
        if (m_host->Run().MainDatasets.size() > 1)
            m_host->Run().OpenDataset(1, false);
        BuildWebPage(false);
    }
    if (flags & TReportRun::PagePivot)
        m_host->Run().OpenDataset(0, false);
}

void TReportWebPage::DateChanged()
{
    // With the box unticked the Get address stays exactly as typed.
    if (m_onDate->isChecked())
        m_get->setText(AddressOnDate(m_get->text(), DateText(m_date->date())));
}

void TReportWebPage::SaveWeb()
{
    int filter = 1;
    QString file = ListFileDialogs().SaveFile(this, QStringLiteral("Сохранить отчет на диск"),
                                              QStringLiteral("XML файл (*.xml)|*.xml|HTML файл (*.htm)|*.htm"), filter);
    if (file.isEmpty())
        return;
    // A name typed without an ending gets ".xml", so "report" becomes "report.xml"; a name that
    // has one is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xml");
    SaveWebDocument(file);
}

// The shown file is parsed and written out again rather than copied, so a page that is not
// well-formed XML raises in LoadXmlFile and nothing is sent.
QByteArray TReportWebPage::ShownDocumentXml() const
{
    return XmlSaveToData(LoadXmlFile(m_browser->CurrentFile()));
}

void TReportWebPage::SaveWebDocument(const QString &fileName)
{
    if (m_browser->CurrentFile().isEmpty())
        return;
    // Goes through the parser as well: a shown HTML page with unclosed tags ends in an exception
    // and fileName is not written.
    XmlSaveToFile(LoadXmlFile(m_browser->CurrentFile()), fileName);
}

void TReportWebPage::Post()
{
    if (m_browser->CurrentFile().isEmpty())
        return;
    // The document is read before the request, so an unreadable file raises before anything goes
    // out.
    const QByteArray body = ShownDocumentXml();
    const QString address = m_post->text().trimmed();
    const TReportPostReply reply =
        ReportHttpPost(address, body, QStringLiteral("application/x-www-form-urlencoded"), m_host->Run().WebTimeoutMs);
    // Status 0 stands for no HTTP answer at all, and only then does Error hold the reason.
    if (reply.Status == 0)
        throw Exception(QStringLiteral("Ошибка отправки на ") + address + QStringLiteral(": ") + reply.Error);
    // No other status, not even another success code, leads to the question. If the user answers
    // No, the sending is neither recorded nor archived.
    if (reply.Status == 200) {
        if (FormAsk(QStringLiteral("Предупреждение"),
                    QStringLiteral("Отправлено. Код ответа 200\r\n Подтвердить отправку? "), TMsgKind::Warning,
                    mbYes | mbNo) == mrYes)
            ConfirmSending();
    } else if (reply.Status == 503)
        ShowMsg(QStringLiteral("Ошибка сервера. Код ответа 503"));
    else
        ShowMsg(QStringLiteral("Неизвестная ошибка. Код ") + QString::number(reply.Status));
}

// Built like FileBase but on the folder GetReportsFolder returns; it ends with a backslash and is
// not yet passed through LocalFilePath, which callers do where they need a disk path.
QString TReportWebPage::ReportsConstantFolder() const
{
    const TpdReportInfo &info = m_host->Run().RequireReportInfo();
    QString folder = GetReportsFolder();
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    if (!info.FolderName().isEmpty())
        folder += info.FolderName() + QLatin1Char('\\');
    return folder + info.FormName() + QLatin1Char('\\');
}

void TReportWebPage::ConfirmSending()
{
    const QString formName = m_host->Run().RequireReportInfo().FormName();
    const QString folder = ReportsConstantFolder();
    const QString path =
        folder + formName + QStringLiteral(".upd") + TReportRun::DialectEnding(m_host->Run().QuerySession());
    // The script that records the sending is read from the disk only.
    if (!DiskFilePresent(path))
        return;
    TScript script;
    script.SetText(DecodeSharedText(ReadFileBytes(FindDiskPathNoCase(path))));
    // The variables have to be known before Compile, and the script's text result is the SQL to
    // execute.
    m_host->Run().AddWebVariables(script);
    if (!script.Compile())
        throw Exception(script.ErrorMsg() + QStringLiteral("\r\n") + QStringLiteral("File: ") + path +
                        QStringLiteral(" Position: ") + script.ErrorPos());
    script.Execute();
    const QString sql = script.ResultText();

    TDMSession *session = m_host->Run().QuerySession();
    // Checked before the transaction guard is created, since a null session could not start one.
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Сессия отчета не умеет выполнять запросы"));
    try {
        {
            // Left before the failure is told: the rollback's monitor line
            // comes first and the failure's stays the last.
            TTransactionGuard transaction(session);
            // Reported before the execution, so the monitor shows the statement even when it
            // fails.
            if (SQLMonitorAssigned())
                SQLMonitorReport(session, sql, path);
            session->ExecAutonomous(sql);
            // If the execution throws, this line is skipped and the guard rolls back as the inner
            // block is left.
            transaction.Commit();
        }
        // Archived only after the sending was recorded.
        const TXmlNode sent = LoadXmlFile(LocalFilePath(folder + formName + QStringLiteral(".xml")));
        const QString date = DateText(QDate::currentDate());
        const QString archiveFolder = GetConstStr(QStringLiteral("SEND_XML_ARCHIVE"));
        // The archive folder is joined to the file name as it stands, so the constant has to end
        // with a separator. When it is empty, the dated copy goes beside the report's own files.
        const QString archive = archiveFolder.isEmpty() ? folder + formName + date + QStringLiteral(".xml")
                                                        : archiveFolder + formName + date + QStringLiteral(".xml");
        XmlSaveToFile(sent, LocalFilePath(archive));
    } catch (const EAbort &) {
        // Caught ahead of the general case so that an abort passes on without a line in the
        // monitor.
        throw;
    } catch (const Exception &error) {
        // The reason goes to the monitor alone, and Abort then ends the command. A failure while
        // archiving arrives here too, but by then the record is committed and stays.
        if (SQLMonitorAssigned())
            SQLMonitorReport(session, error.message(), path);
        Abort();
    }
}
