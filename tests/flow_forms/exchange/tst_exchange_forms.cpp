// The queue and log forms of the exchange on the offscreen platform: the
// export queue and its run, the logs with "Очистить" and the "Подробно" page
// over exchange files and archives, the import queue on the exchange
// database with the import run, and the change log of one document.
#include "flow_forms_doc_fixture.h"

#include "db/db_schema.h"
#include "exchange/flow_exchange_forms.h"
#include "document/flow_pd_export.h"
#include "form_html_view.h"
#include "fw_errors.h"
#include "fw_exchange_db.h"
#include "fw_import_hooks.h"
#include "grid/grid_view.h"
#include "list/list_dialogs.h"
#include "shell_session.h"
#include "txt/fw_list_exchange.h"
#include "xml/fw_xslt.h"
#include "zip/fw_zip.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The import procedures of the tests: each stores a document of the test
// class in the domain session, then succeeds, fails or aborts.
QStringList importCalls;
// Tells whether a find-existing handler was set while the last import procedure ran. It is sampled
// inside the call because the run removes the handler before it returns.
bool resolverDuringImport = false;

// Notes the call as "docID/processID" and saves a document without committing it. Whether the
// document survives is up to the queue run, which the tests check by counting rows with the given
// info.
void StoreImported(TObjectID docID, TObjectID processID, const QString &info)
{
    resolverDuringImport = HasFindExistingHandler();
    importCalls << IDToStr(docID) + QLatin1Char('/') + IDToStr(processID);
    auto doc = MakeOwned(TFWObject::Create<TpdOpDoc>(MainSession));
    doc->SetFlowProcessInID(processID);
    doc->SetInfo(info);
    doc->Save();
}
// Returning normally is the whole report of success.
void ImportOk(const TSessionContext &, TObjectID docID, TObjectID processID)
{
    StoreImported(docID, processID, QStringLiteral("импорт"));
}
// The document is saved before the exception, so the run has something to roll back.
void ImportFails(const TSessionContext &, TObjectID docID, TObjectID processID)
{
    StoreImported(docID, processID, QStringLiteral("сбой"));
    throw Exception(QStringLiteral("Документ не читается"));
}
// This exception type means the user stopped the work: it ends the whole run, while a plain
// Exception costs only its own row.
void ImportAborts(const TSessionContext &, TObjectID docID, TObjectID processID)
{
    StoreImported(docID, processID, QStringLiteral("прервано"));
    throw TIgnorExportException(QStringLiteral("Операция прервана пользователем"));
}

int xmlExports = 0;
// Counts its calls and touches no document, so it succeeds for a queue row whose document does not
// exist as well.
TObjectID RecordXmlExport(TDMSession *, const QString &, TPDObject *, TObjectID, TObjectID, TpdProcessOut *)
{
    ++xmlExports;
    return TObjectID();
}

// The list forms' file dialogs: the files opened are recorded.
class RecordedFileDialogs : public IListFileDialogs
{
public:
    // False here and the empty strings below answer as a user who cancels the dialog.
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    QString SaveFile(QWidget *, const QString &, const QString &, int &) override { return QString(); }
    QString OpenZip(QWidget *) override { return QString(); }
    void OpenFile(const QString &fileName) override { opened << fileName; }
    QStringList opened;
};

// Shows the file's name element as one paragraph, so the browser's text tells which exchange file
// a page was made from.
const QByteArray StyleSheet = R"xsl(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:template match="/"><html><body><p><xsl:value-of select="/file/name"/></p></body></html></xsl:template>
</xsl:stylesheet>)xsl";

// The name goes into the markup unescaped, so it must hold no XML special characters.
QByteArray ExchangeXml(const QString &name)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><file><name>%1</name></file>").arg(name).toUtf8();
}

} // namespace

class ExchangeFormsTest : public FlowDocTest
{
protected:
    void RegisterModules() override
    {
        FlowDocTest::RegisterModules();
        // The factories live as long as the process while this method runs again for later tests;
        // the static initializer registers everything once.
        static const bool registered = [] {
            // The books the forms open go to the recorded pickers.
            if (!FindFormClass(QStringLiteral("TFormPickBook")))
                RegisterFormClass(TFormPickBook::Class(), QStringLiteral("Справочник"));
            TFlowImportFactory::Instance()->RegisterProc(QStringLiteral("ImportOk"), ImportOk);
            TFlowImportFactory::Instance()->RegisterProc(QStringLiteral("ImportFails"), ImportFails);
            TFlowImportFactory::Instance()->RegisterProc(QStringLiteral("ImportAborts"), ImportAborts);
            TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("RecordToXml"), RecordXmlExport);
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        FlowDocTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running without a folder.
        ASSERT_TRUE(files.isValid());
        // These variables belong to the file and not to the fixture, so they still hold what the
        // test before left there.
        importCalls.clear();
        resolverDuringImport = false;
        xmlExports = 0;
        SetListFileDialogs(&fileDialogs);
        // By default picked is a null id, which stands for a user who chose no process. The
        // messages are kept in the order they were asked.
        SetImportProcessPicker([this](const QString &message) {
            pickerMessages << message;
            return picked;
        });
        // Kept so that TearDown can give the services back to whatever was installed before.
        previousPickers = &ReferenceFormServices();
        SetReferenceFormServices(&pickers);
    }

    void TearDown() override
    {
        // The form goes first, because its end still does work: the log form deletes its unpacked
        // files and the import queue has a connection to let go.
        form.reset();
        SetImportProcessPicker(nullptr);
        SetImportArchiveDialog(nullptr);
        SetListFileDialogs(nullptr);
        SetReferenceFormServices(previousPickers);
        // Only tests that called SetUpExchange have this session. It is withdrawn from the
        // exchange module before it is freed, so the module holds no dangling pointer.
        if (exchange) {
            SetExchangeDatabase(nullptr, QString());
            exchange->Free();
            SetExchangeProgramFolder(QString());
        }
        FlowDocTest::TearDown();
    }

    // An exchange database from a template archive, with the schema, and its
    // session (not connected).
    void SetUpExchange()
    {
        exchangeDir = files.filePath(QStringLiteral("DB"));
        QDir().mkpath(exchangeDir);
        // The template archive is looked for in the program folder, and the database itself lives
        // in its DB subfolder.
        SetExchangeProgramFolder(files.path());
        SetExchangeDatabaseAccount(params.userName, params.password);
        // The template must exist before EmptyExchangeDatabase, which restores the database from
        // it.
        CreateExchangeTemplate(files.filePath(ExchangeTemplateName));
        exchange = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        // The parameters of the main session are copied and only the database path is replaced, so
        // the account and the other settings stay the same.
        exchange->Params = SessionParams();
        exchange->Params.replaceInStrings(QRegularExpression(QStringLiteral("^REMOTE DATABASE=.*")),
                                          QStringLiteral("REMOTE DATABASE=") + exchangeDir +
                                              QStringLiteral("/expimp.gdb"));
        // The folder is passed with its closing slash, and connection errors quote it in just that
        // form.
        SetExchangeDatabase(exchange, exchangeDir + QLatin1Char('/'));
        EmptyExchangeDatabase();
    }

    // A fresh exchange database from the template, with the schema an
    // installation's exchange database carries; its session disconnected.
    void EmptyExchangeDatabase()
    {
        // The restored file comes without the tables the tests need, so the schema is applied over
        // a separate connection that closes at the end of this method.
        RestoreEmptyExchangeDatabase();
        TDBConnection connection;
        connection.Open(ExchangeConnectParams());
        ApplySchema(connection);
        // The session may still be attached to the database that was replaced. Disconnected, it
        // attaches to the new file at its next use.
        exchange->Disconnect();
    }

    // An import row in the exchange database, committed.
    void QueueImport(const QString &kod, const QString &name, int docID)
    {
        // The session may be disconnected at this point, as EmptyExchangeDatabase leaves it that
        // way.
        TFormFlowImport::ConnectExchangeSession();
        auto row = MakeOwned(TFWObject::Create<TpdImport>(exchange));
        row->SetKodProcessIn(kod);
        row->SetName(name);
        row->SetDocID(TObjectID::fromInt(docID));
        row->Save();
        // Without the commit neither ExchangeRows, which reads over its own connection, nor a
        // backup of the database would contain the row.
        exchange->Commit();
    }

    // Counts over a connection of its own, so it sees committed rows only and works whether or not
    // the exchange session is connected.
    static int ExchangeRows()
    {
        TDBConnection connection;
        connection.Open(ExchangeConnectParams());
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(QStringLiteral("select count(*) from flow_import"));
        query.Open();
        return query.AsInteger(0);
    }

    QStringList ImportLogTexts()
    {
        QStringList texts;
        TFWPtr<TpdImportLogList> logs(TPDList::CreateAll<TpdImportLogList>(session, &TpdImportLog::Class()));
        for (int i = 0; i < logs->GetCount(); ++i)
            texts << logs->Item(i)->Description();
        // Sorted by text, so the expected lists do not depend on the order the log is read in.
        // They must be written in sorted order as well.
        texts.sort();
        return texts;
    }

    // A process of the test documents with the import procedure, committed.
    TObjectID ImportProcess(const QString &kod, const QString &procedure)
    {
        const TObjectID id = NewProcess(kod, kod);
        TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, id));
        // The name must match one registered in RegisterModules, since the import run finds the
        // procedure by it.
        process->SetProcImport(procedure);
        process->Save();
        session->Commit();
        return id;
    }

    template<class Form>
    Form *Open(int listNumber = 0, const QVariant &filter = QVariant())
    {
        // The old form was built with a pointer to listParams, so it has to be destroyed before
        // the next line replaces them. Pointers from an earlier Open are dead from here on.
        form.reset();
        listParams = std::make_unique<TParamsCxGrid>();
        listParams->ListNumber = listNumber;
        listParams->FilterValue = filter;
        form.reset(TFormBaseDB::CreateWithParams(Form::Class(), listParams.get(), QStringLiteral("DEF"), session));
        auto *opened = static_cast<Form *>(form.get());
        // The form belongs to the unique_ptr. Were it deleted on close as well, it would be freed
        // twice.
        opened->setAttribute(Qt::WA_DeleteOnClose, false);
        // As the selection of a reference book gives it.
        opened->ListController().ListNumber = listNumber;
        opened->show();
        return opened;
    }

    static int Rows(TFormBaseCxGrid *list) { return list->ListController().GridDataSet()->RecordCount(); }

    // An empty file name makes a log row without a file, the kind that "Очистить" removes.
    TObjectID ExportLogRow(const QString &description, const QString &file)
    {
        auto log = MakeOwned(TFWObject::Create<TpdExportLog>(session));
        log->SetDescription(description);
        log->SetFilePath(file);
        log->Save();
        session->Commit();
        return log->GetID();
    }

    // The name may contain a subfolder, but the caller has to create it first: QFile makes no
    // directories.
    QString Write(const QString &name, const QByteArray &data)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // An empty result means that nothing was thrown. Only Exception is caught; another type would
    // end the test.
    static QString ErrorOf(const std::function<void()> &run)
    {
        try {
            run();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    }

    QTemporaryDir files;
    QString exchangeDir;
    TSDSession *exchange = nullptr;
    RecordedFileDialogs fileDialogs;
    FlowPickers pickers;
    IReferenceFormServices *previousPickers = nullptr;
    QStringList pickerMessages;
    TObjectID picked;
    // Declared before form on purpose: members are destroyed in reverse order, so the form goes
    // while its parameters still exist.
    std::unique_ptr<TParamsCxGrid> listParams;
    std::unique_ptr<TFormBaseDB> form;
};

TEST_F(ExchangeFormsTest, FormsAreRegisteredWithTheirNodesCaptionsAndRevisions)
{
    // Each form must be known by its class name and sit in exactly one row of the navigation tree,
    // under its own number.
    const std::pair<const char *, int> forms[] = {{"TFormFlowExport", 1010},
                                                  {"TFormExportLog", 1011},
                                                  {"TFormImportLog", 1014},
                                                  {"TFormFlowDocLog", 1022},
                                                  {"TFormFlowImport", 1023}};
    for (const auto &[name, num] : forms) {
        SCOPED_TRACE(name);
        ASSERT_NE(FindFormClass(QString::fromLatin1(name)), nullptr);
        EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from tree where num = %1 and form = '%2' and dll = "
                                          "'flow_.bpl'")
                               .arg(num)
                               .arg(QString::fromLatin1(name))),
                  1);
    }
    // "Экспорт в" keeps its number.
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from tree where num = 1013 and form = 'TFormSysExportTo'")), 1);
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormFlowDocLog")),
              QStringLiteral("Лог изменения документов"));
    // These two forms give a revision reduced to the bare number, while the document log checked
    // below keeps its whole marker. One common format would break one of the two checks.
    for (const QString &revision : {TFormExportLog::GetRevision(), TFormImportLog::GetRevision()}) {
        EXPECT_FALSE(revision.contains(QLatin1Char('$'))) << revision.toStdString();
        EXPECT_FALSE(revision.contains(QStringLiteral("revision"), Qt::CaseInsensitive)) << revision.toStdString();
        EXPECT_TRUE(revision.endsWith(QStringLiteral("1.0"))) << revision.toStdString();
    }
    EXPECT_TRUE(TFormFlowDocLog::GetRevision().endsWith(QStringLiteral("$Revision:1.2$")));
}

TEST_F(ExchangeFormsTest, ExportQueueExportsTheRowsShownAndDeletesAllWithoutAQuestion)
{
    const TObjectID doc = StoredDoc(11, 3);
    auto entry = MakeOwned(TFWObject::Create<TpdProcessOut>(session));
    entry->SetProcessInID(processID);
    entry->SetName(QStringLiteral("В XML"));
    entry->SetProcExport(QStringLiteral("RecordToXml"));
    entry->Save();
    // Row 0 gets the stored document; rows 1 and 2 get ids 901 and 902, for which no document
    // exists.
    for (int i = 0; i < 3; ++i) {
        auto queued = MakeOwned(TFWObject::Create<TpdExport>(session));
        queued->SetDocID(i == 0 ? doc : TObjectID::fromInt(900 + i));
        queued->SetProcessOutID(entry->GetID());
        queued->SetDescription(QStringLiteral("Документ %1").arg(i));
        queued->Save();
    }
    session->Commit();

    auto *queue = Open<TFormFlowExport>();
    EXPECT_EQ(queue->windowTitle(), QStringLiteral("Очередь на экспорт"));
    ASSERT_EQ(Rows(queue), 3);
    // The grid reads this nested field through the entry, so the data set has to carry it beside
    // the table's own columns.
    ASSERT_NE(queue->ListController().GridDataSet()->FindField(QStringLiteral("ProcessOut.OrgKod")), nullptr);
    EXPECT_EQ(queue->Action(QStringLiteral("aExportDocs"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));

    // The export of the one real document succeeds; the others' documents
    // are missing, so they stay queued with a log line each.
    queue->ExportExecute();
    // The export procedure is called for all three rows. The two missing documents fail apart from
    // it, so the count of calls says nothing about success.
    EXPECT_EQ(xmlExports, 3);
    EXPECT_EQ(Status(11), 4);
    EXPECT_EQ(Rows(queue), 2);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_export")), 2);
    // The successful export is logged as well: one line for it and two for the failures.
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_export_log")), 3);

    // A row added elsewhere (by the same owner: the list shows only the
    // owners the rights allow) shows when the window is activated again.
    Direct(QStringLiteral("insert into flow_export (id, doc_id, process_out_id, description, owner) select first 1 77, "
                          "5, process_out_id, 'извне', owner from flow_export"));
    // Called directly in place of a real window activation. The inserted row takes its entry and
    // owner from one of the two rows left, so the list is allowed to show it.
    queue->FormActivate();
    EXPECT_EQ(Rows(queue), 3);

    // The table must end up empty, so the two failed rows go together with the one added by SQL.
    queue->DeleteAllExecute();
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_export")), 0);
    EXPECT_EQ(Rows(queue), 0);
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

TEST_F(ExchangeFormsTest, LogsClearUpToTheFirstRowWithAFileAndOpenTheFile)
{
    ExportLogRow(QStringLiteral("без файла 1"), QString());
    ExportLogRow(QStringLiteral("без файла 2"), QString());
    const QString file = Write(QStringLiteral("out.zip"), "zip");
    ExportLogRow(QStringLiteral("с файлом"), file);
    ExportLogRow(QStringLiteral("после"), QString());

    auto *log = Open<TFormExportLog>();
    EXPECT_EQ(log->windowTitle(), QStringLiteral("Лог экспорта"));
    EXPECT_FALSE(log->Action(QStringLiteral("aEdit"))->isEnabled());
    EXPECT_FALSE(log->Action(QStringLiteral("aInsert"))->isEnabled());
    EXPECT_FALSE(log->Action(QStringLiteral("aCopy"))->isVisible());
    EXPECT_EQ(log->Action(QStringLiteral("aDelete"))->text(), QStringLiteral("Очистить"));
    EXPECT_EQ(log->Pages()->tabText(0), QStringLiteral("Лог"));
    EXPECT_EQ(log->Pages()->tabText(1), QStringLiteral("Подробно"));
    ASSERT_EQ(Rows(log), 4);
    // Clearing starts at the current row, so the test sets it to the first one.
    log->Grid()->SetCurrentSourceRow(0);

    // Rows go one after another until one has a file: the first two are deleted and the third
    // becomes current. The fourth has no file but lies behind it, so 2 rows are left.
    log->RunAction(TFormBaseCxGrid::TListAction::Delete, log->Action(QStringLiteral("aDelete")));
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_export_log")), 2);
    EXPECT_EQ(log->CurrentFilePath(), file);
    // The current row has a file: nothing more goes.
    log->ClearExecute();
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_export_log")), 2);
    EXPECT_TRUE(dialogs.questions.isEmpty());

    // The file would open in an outside program; the recording dialogs only note its name.
    log->Action(QStringLiteral("aForm"))->trigger();
    EXPECT_EQ(fileDialogs.opened, QStringList{file});

    // Opening the second form destroys the first, so log must not be used below this line.
    auto *importLog = Open<TFormImportLog>();
    EXPECT_EQ(importLog->windowTitle(), QStringLiteral("Лог импорта"));
    EXPECT_FALSE(importLog->Action(QStringLiteral("aForm"))->isEnabled());
    EXPECT_FALSE(importLog->Action(QStringLiteral("aEdit"))->isEnabled());
}

TEST_F(ExchangeFormsTest, DetailPageStepsThroughAnArchiveAndCleansUpOnlyItsOwnFiles)
{
    // The form unpacks with the password in this constant, so it has to equal the one the archive
    // is packed with.
    SetConstValue(QStringLiteral("SN1"), QStringLiteral("пароль-1"));
    QDir().mkpath(files.filePath(QStringLiteral("src")));
    QStringList sources;
    // The contents are the upper-case names A, B and C, so the browser's text tells which file is
    // on show. The sources lie in another folder, so a file found beside the archive must have
    // been unpacked.
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        sources << Write(QStringLiteral("src/") + name + QStringLiteral(".xml"), ExchangeXml(name.toUpper()));
    const QString out = files.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString archive = out + QStringLiteral("/pack.zip");
    ZipFileList(archive, sources, QStringLiteral("пароль-1"));
    // The style sheet is taken from the folder of the archive.
    Write(QStringLiteral("out/style.xsl"), StyleSheet);
    // This file was there before the archive was opened and must outlive the clean-up.
    Write(QStringLiteral("out/other.xml"), ExchangeXml(QStringLiteral("чужой")));
    ExportLogRow(QStringLiteral("архив"), archive);

    auto *log = Open<TFormExportLog>();
    // Switching to the second page does the work: it unpacks the archive and builds the pages. The
    // recorded errors are printed if that fails.
    log->Pages()->setCurrentIndex(1);
    ASSERT_EQ(log->Files().size(), 3) << errors.join('\n').toStdString();
    EXPECT_EQ(log->Position(), 0);
    EXPECT_TRUE(log->Browser()->toPlainText().contains(QLatin1Char('A')));
    // Every file gets its page at once, before anyone steps to it.
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        EXPECT_TRUE(QFile::exists(out + QLatin1Char('/') + name + QStringLiteral(".xml")));
        EXPECT_TRUE(QFile::exists(out + QLatin1Char('/') + name + QStringLiteral(".html")));
    }

    // Three steps forward from position 0 go to 1 and 2 and then stay at 2, the last file.
    log->NextFile();
    EXPECT_TRUE(log->Browser()->toPlainText().contains(QLatin1Char('B')));
    log->NextFile();
    log->NextFile();
    EXPECT_EQ(log->Position(), 2);
    EXPECT_TRUE(log->Browser()->toPlainText().contains(QLatin1Char('C')));
    // Three steps back go to 1 and 0 and stay at 0: neither end wraps around.
    log->PriorFile();
    log->PriorFile();
    log->PriorFile();
    EXPECT_EQ(log->Position(), 0);
    EXPECT_TRUE(log->Browser()->toPlainText().contains(QLatin1Char('A')));

    // Back to "Лог": the unpacked files and their pages go, nothing else.
    log->Pages()->setCurrentIndex(0);
    // The list is compared whole, so both a leftover file and a deleted stranger would show.
    QStringList left = QDir(out).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left,
              (QStringList{QStringLiteral("other.xml"), QStringLiteral("pack.zip"), QStringLiteral("style.xsl")}));
    EXPECT_TRUE(log->Files().isEmpty());

    // The form's end cleans up too.
    log->Pages()->setCurrentIndex(1);
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/b.html")));
    // The form is destroyed with the second page still open, so no page change gets to clean up
    // first.
    form.reset();
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/b.html")));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/b.xml")));
}

TEST_F(ExchangeFormsTest, DetailPageOfASingleFile)
{
    const QString out = files.filePath(QStringLiteral("single"));
    QDir().mkpath(out);
    // Only the ".loaded" twin exists; the page's name loses both parts.
    Write(QStringLiteral("single/doc.loaded"), ExchangeXml(QStringLiteral("Двойник")));
    // The log names doc.xml, which does not exist. The form has to find doc.loaded in its place
    // and still call the page doc.html.
    ExportLogRow(QStringLiteral("файл"), out + QStringLiteral("/doc.xml"));

    // The export log without a style sheet writes no page.
    auto *log = Open<TFormExportLog>();
    // A missing style sheet is told in the browser here and raises no error, unlike in the import
    // log at the end of this test.
    log->Pages()->setCurrentIndex(1);
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/doc.html")));
    EXPECT_TRUE(log->Browser()->toPlainText().contains(QStringLiteral("не найден")));

    Write(QStringLiteral("single/style.xsl"), StyleSheet);
    // The page is built on the change to "Подробно", so going to "Лог" and back is what makes the
    // form notice the new style sheet.
    log->Pages()->setCurrentIndex(0);
    log->Pages()->setCurrentIndex(1);
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/doc.html")));
    EXPECT_TRUE(log->Browser()->toPlainText().contains(QStringLiteral("Двойник")));
    // The single page is not the clean-up's.
    log->Pages()->setCurrentIndex(0);
    // A page made from a single file stays on disk, while the pages of an archive are deleted with
    // the unpacked files.
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/doc.html")));

    // Both parts in the entry's own name.
    Write(QStringLiteral("single/pay.xml.loaded"), ExchangeXml(QStringLiteral("Оплата")));
    // Removing the old row leaves the new one as the only one and therefore the current one. Both
    // changes bypass the list, hence the refresh below.
    Direct(QStringLiteral("delete from flow_export_log"));
    ExportLogRow(QStringLiteral("файл"), out + QStringLiteral("/pay.xml.loaded"));
    log->RefreshExecute(true);
    log->Pages()->setCurrentIndex(1);
    // Both endings are cut from pay.xml.loaded, so the page is pay.html and not pay.xml.html.
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/pay.html")));

    // A file that is not well formed: the XML engine's message, no page.
    Write(QStringLiteral("single/bad.xml"), "<file><name>x</file>");
    Direct(QStringLiteral("delete from flow_export_log"));
    ExportLogRow(QStringLiteral("файл"), out + QStringLiteral("/bad.xml"));
    // The page must be left before the refresh; the change back to it below is what handles the
    // new row.
    log->Pages()->setCurrentIndex(0);
    log->RefreshExecute(true);
    // Cleared just before the step under test, so the single error counted below is the one it
    // raised.
    errors.clear();
    log->Pages()->setCurrentIndex(1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("Ошибка в XML документе"))) << errors.first().toStdString();
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/bad.html")));

    // Neither the file nor its twin.
    Direct(QStringLiteral("delete from flow_export_log"));
    ExportLogRow(QStringLiteral("файл"), out + QStringLiteral("/gone.xml"));
    log->Pages()->setCurrentIndex(0);
    log->RefreshExecute(true);
    log->Pages()->setCurrentIndex(1);
    // With neither file present the browser names the one the log asked for.
    EXPECT_TRUE(log->Browser()->toPlainText().contains(QStringLiteral("gone.xml")));

    // The import log needs the style sheet.
    const QString in = files.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    Write(QStringLiteral("in/doc.xml"), ExchangeXml(QStringLiteral("Входящий")));
    auto importLog = MakeOwned(TFWObject::Create<TpdImportLog>(session));
    importLog->SetFilePath(in + QStringLiteral("/doc.xml"));
    importLog->Save();
    session->Commit();
    auto *imports = Open<TFormImportLog>();
    errors.clear();
    imports->Pages()->setCurrentIndex(1);
    // There is no style sheet in this folder. The import log reports that as an error naming
    // style.xsl.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("style.xsl")));
}

TEST(Xslt, ClosedToTheNetworkAndToWritingFiles)
{
    QTemporaryDir dir;
    const QByteArray xml = "<file><name>x</name></file>";
    // A sheet that would write a file through xsl:document is refused.
    const QString written = dir.filePath(QStringLiteral("written.txt"));
    // The xsl:document element comes from XSLT 1.1 and makes the engine write a second output
    // file. Its target lies in the test's folder, where a written file would be seen.
    const QByteArray writer = QStringLiteral(
                                  R"xsl(<xsl:stylesheet version="1.1" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><xsl:document href="%1" method="text">secret</xsl:document><p/></xsl:template>
</xsl:stylesheet>)xsl")
                                  .arg(written)
                                  .toUtf8();
    // Both halves matter: an exception raised after the file was written would still be wrong.
    EXPECT_THROW(XsltTransform(xml, writer), Exception);
    EXPECT_FALSE(QFile::exists(written));
    // Nor may it read from the network.
    const QByteArray reader = R"xsl(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><p><xsl:value-of select="document('http://127.0.0.1:9/x.xml')"/></p></xsl:template>
</xsl:stylesheet>)xsl";
    // The document function loads another source while the sheet runs. The transformation has to
    // end with an exception here and not with an empty value.
    EXPECT_THROW(XsltTransform(xml, reader), Exception);
    // A document type declaration brings no external entity in.
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("TOPSECRET");
    file.close();
    // The path is absolute, so it completes the file URL with its own leading slash.
    const QByteArray entity = QStringLiteral(R"xsl(<?xml version="1.0"?><!DOCTYPE file [<!ENTITY s SYSTEM "file://%1">]>
<file><name>&s;</name></file>)xsl")
                                  .arg(secret)
                                  .toUtf8();
    // Plain text output of the one element that holds the reference, so the file's content would
    // appear in the result unchanged.
    const QByteArray copy = R"xsl(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="text"/><xsl:template match="/"><xsl:value-of select="/file/name"/></xsl:template>
</xsl:stylesheet>)xsl";
    // Stays empty if the transformation throws, so the check accepts either outcome, a refusal or
    // an entity left out, as long as the content does not show.
    QByteArray result;
    try {
        result = XsltTransform(entity, copy);
    } catch (const Exception &) {}
    EXPECT_FALSE(result.contains("TOPSECRET"));
    // A sheet that is not well formed gives the engine's message.
    try {
        XsltTransform(xml, "<xsl:stylesheet");
        // Records a failure if no exception came. The message must begin with the words for the
        // style sheet, which tells its errors from those of the document.
        ADD_FAILURE();
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Ошибка в таблице стилей")))
            << error.message().toStdString();
    }
}

// Entity declarations of a small file must not grow into a huge page: the
// engine never expands a reference itself, an amplification is refused with
// a clear error and leaves the page as it was, and a few honest entities
// (a no-break space in a sheet, a repeated name in a document) still work.
TEST(Xslt, EntitiesNeverGrowThePage)
{
    // Brings the input to the page in three ways: an attribute's value, the text of an element,
    // and a copy of the nodes as they are.
    const QByteArray valueOf = R"xsl(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="utf-8"/>
<xsl:template match="/"><p title="{/r/@a}"><xsl:value-of select="/r"/></p><xsl:copy-of select="/r"/></xsl:template>
</xsl:stylesheet>)xsl";
    const auto repeat = [](const QByteArray &text, int times) {
        QByteArray result;
        for (int i = 0; i < times; ++i)
            result += text;
        return result;
    };
    // Ten levels of ten references each: 10^10 letters.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY l0 \"lol\">";
    // Each entity repeats the one before it ten times: l1 holds 10 copies of "lol", l2 holds 100,
    // and the single reference to l9 stands for 10^9 copies.
    for (int level = 1; level < 10; ++level)
        laughs += "<!ENTITY l" + QByteArray::number(level) + " \"" +
                  repeat("&l" + QByteArray::number(level - 1) + ';', 10) + "\">";
    laughs += "]><r>&l9;</r>";
    // No nesting here: 20,000 letters used 10,000 times make 200,000,000 from about 50 KB of
    // input. A limit on depth alone would let it through.
    const QByteArray wide = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"" + QByteArray(20000, 'x') + "\">]><r>" +
                            repeat("&a;", 10000) + "</r>";
    // Three levels give 100 * 100 * 100 = 1,000,000 letters from less than a kilobyte, so the
    // ratio of output to input stands out more than the size.
    const QByteArray nested = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"" + QByteArray(100, 'x') +
                              "\"><!ENTITY b \"" + repeat("&a;", 100) + "\"><!ENTITY c \"" + repeat("&b;", 100) +
                              "\">]><r>&c;</r>";
    // The growth sits in an attribute's value, 1,000 * 100 * 100 = 10,000,000 letters, while the
    // element's own text is a single letter.
    const QByteArray inAttribute = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"" + QByteArray(1000, 'x') +
                                   "\"><!ENTITY b \"" + repeat("&a;", 100) + "\">]><r a=\"" + repeat("&b;", 100) +
                                   "\">x</r>";
    // The same growth on the other side: 20,000 * 1,000 = 20,000,000 letters inside the style
    // sheet, applied to a trivial document.
    const QByteArray wideSheet = "<?xml version=\"1.0\"?><!DOCTYPE xsl:stylesheet [<!ENTITY a \"" +
                                 QByteArray(20000, 'x') +
                                 "\">]><xsl:stylesheet version=\"1.0\" "
                                 "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\"><p>" +
                                 repeat("&a;", 1000) + "</p></xsl:template></xsl:stylesheet>";
    const struct
    {
        const char *name;
        QByteArray xml;
        QByteArray sheet;
        // The start of the message shows which of the two inputs was refused, the document or the
        // sheet.
        const char *error; // the start of the message
    } refused[] = {
        {"billion laughs", laughs, valueOf, "Ошибка в XML документе"},
        {"one wide entity many times", wide, valueOf, "Ошибка в XML документе"},
        {"three levels", nested, valueOf, "Ошибка в XML документе"},
        {"in an attribute", inAttribute, valueOf, "Ошибка в XML документе"},
        {"in the sheet", "<r/>", wideSheet, "Ошибка в таблице стилей"},
    };
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("page.html"));
    const QString sheet = dir.filePath(QStringLiteral("style.xsl"));
    const QString source = dir.filePath(QStringLiteral("doc.xml"));
    const auto write = [](const QString &name, const QByteArray &data) {
        QFile file(name);
        // ASSERT leaves only this lambda, and the test goes on with the next line.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    for (const auto &c : refused) {
        write(source, c.xml);
        write(sheet, c.sheet);
        // The page gets known content before each case. If the transformation opened it before
        // failing, the old text would be gone.
        write(page, "прежняя страница");
        try {
            XsltTransformFile(source, sheet, page);
            // Unlike FAIL this does not leave the test, so the remaining cases still run and each
            // is reported by name.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception &error) {
            EXPECT_TRUE(error.message().startsWith(QString::fromUtf8(c.error)))
                << c.name << ": " << error.message().toStdString();
        }
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "прежняя страница") << c.name;
    }
    // Every round overwrites the same three files, the source, the sheet and the page; a temporary
    // file left by a failed run would make four.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3); // no half-written page beside them

    // The refusal names the entities for the oversized expansion.
    try {
        XsltTransform(wide, valueOf);
        ADD_FAILURE();
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("сущност"))) << error.message().toStdString();
    }

    // Honest entities are expanded once, in text and in attributes, in the
    // document and in the sheet.
    const QByteArray named = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY org \"ООО «Ромашка»\">]>"
                             "<r a=\"от &org;\">Счёт &org; №5</r>";
    // XML itself knows only five named entities, so a sheet that uses nbsp has to declare it. It
    // stands for character 160, the U+00A0 of the expected text.
    const QByteArray spaced = R"xsl(<?xml version="1.0"?><!DOCTYPE xsl:stylesheet [<!ENTITY nbsp "&#160;">]>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml" encoding="utf-8" omit-xml-declaration="yes"/>
<xsl:template match="/"><p title="{/r/@a}&nbsp;!">Итого:&nbsp;<xsl:value-of select="/r"/></p></xsl:template>
</xsl:stylesheet>)xsl";
    // The attribute "от &org;" becomes "от ООО «Ромашка»", followed by the sheet's own no-break
    // space and "!". Trimming takes off only the line end around the element.
    EXPECT_EQ(QString::fromUtf8(XsltTransform(named, spaced)).trimmed(),
              QStringLiteral("<p title=\"от ООО «Ромашка»\u00A0!\">Итого:\u00A0Счёт ООО «Ромашка» №5</p>"));

    // An external entity or DTD shows nothing of the file it names, also
    // where the sheet copies the nodes as they are.
    write(dir.filePath(QStringLiteral("secret.txt")), "TOPSECRET");
    // Here the outside DTD declares the entity, so merely loading that DTD would be enough to
    // bring the text in.
    write(dir.filePath(QStringLiteral("secret.dtd")), "<!ENTITY s \"TOPSECRET\">");
    const QByteArray external =
        QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY s SYSTEM \"file://%1\">]><r a=\"1\">[&s;]</r>")
            .arg(dir.filePath(QStringLiteral("secret.txt")))
            .toUtf8();
    const QByteArray externalDtd =
        QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"file://%1\"><r>[&s;]</r>")
            .arg(dir.filePath(QStringLiteral("secret.dtd")))
            .toUtf8();
    for (const QByteArray &xml : {external, externalDtd}) {
        QByteArray result;
        try {
            // An exception leaves the result empty, which passes too. What counts is that no page
            // with the content appears.
            result = XsltTransform(xml, valueOf);
        } catch (const Exception &) {}
        EXPECT_FALSE(result.contains("TOPSECRET")) << result.constData();
        // Copying nodes could also carry the unexpanded reference over, and a browser would then
        // be handed an entity that nobody declared.
        EXPECT_FALSE(result.contains("&s;")) << result.constData();
    }
}

TEST_F(ExchangeFormsTest, ImportQueueConnectsOnShowLoadsAnArchiveAndDisconnectsOnClose)
{
    SetUpExchange();
    // Queued before the backup, so this row is in the archive only. Seeing it later proves that
    // the archive was loaded.
    QueueImport(QStringLiteral("OP"), QStringLiteral("Из архива"), 31);
    // The database with its row packed away, an empty one in its place.
    const QString archive = BackupExchangeDatabase(files.path(), true, QStringLiteral("incoming"));
    ASSERT_FALSE(archive.isEmpty());
    // The backup took the database file away, so an empty database is restored for the form to
    // open.
    EmptyExchangeDatabase();

    auto *queue = Open<TFormFlowImport>();
    EXPECT_EQ(queue->windowTitle(), QStringLiteral("Очередь на импорт"));
    // Showing the form connected the session, which EmptyExchangeDatabase had left disconnected.
    EXPECT_TRUE(exchange->Connected());
    EXPECT_EQ(queue->GetSession(), exchange);
    EXPECT_EQ(Rows(queue), 0);

    // A damaged archive leaves the database as it was.
    const QString damaged = Write(QStringLiteral("damaged.zip"), "not an archive");
    QStringList filters;
    // Stands in for the file dialog: it notes the filter it was given and answers with the damaged
    // file.
    SetImportArchiveDialog([&](const QString &filter) {
        filters << filter;
        return damaged;
    });
    queue->ChooseFileExecute();
    EXPECT_EQ(filters, QStringList{QStringLiteral("Архив базы|*.zip")});
    // Counted over a new connection, so this also shows that the database file can still be opened
    // after the failed load.
    EXPECT_EQ(ExchangeRows(), 0);

    SetImportArchiveDialog([&](const QString &) { return archive; });
    queue->ChooseFileExecute();
    EXPECT_TRUE(exchange->Connected());
    // Loading replaces the database and connects anew, so the user name has to be set on the
    // session again.
    EXPECT_EQ(exchange->UserName, FlowCurrentUserName());
    ASSERT_EQ(Rows(queue), 1);

    // Every refresh reaches the database first.
    exchange->Disconnect();
    queue->RunAction(TFormBaseCxGrid::TListAction::Refresh, queue->Action(QStringLiteral("aRefresh")));
    EXPECT_TRUE(exchange->Connected());
    EXPECT_EQ(Rows(queue), 1);

    // The form object survives closing, because Open switched off its deletion, and is freed in
    // TearDown.
    queue->close();
    EXPECT_FALSE(exchange->Connected());

    // An unreachable exchange database: the message, nothing done.
    SetExchangeDatabase(exchange, files.filePath(QStringLiteral("nowhere/")));
    exchange->Params.replaceInStrings(QRegularExpression(QStringLiteral("^REMOTE DATABASE=.*")),
                                      QStringLiteral("REMOTE DATABASE=") +
                                          files.filePath(QStringLiteral("nowhere/x.gdb")));
    EXPECT_EQ(ErrorOf([] { TFormFlowImport::ConnectExchangeSession(); }),
              QStringLiteral("Ошибка при подключении к базе данных в каталоге ") +
                  files.filePath(QStringLiteral("nowhere/")));
}

TEST_F(ExchangeFormsTest, AFreshInstallationsImportQueueSaysTheExchangeDatabaseIsToBeLoaded)
{
    SetUpExchange();
    QueueImport(QStringLiteral("OP"), QStringLiteral("Из архива"), 32);
    // Packing the database away leaves the exchange folder as a fresh
    // installation has it: there, but without "expimp.gdb".
    const QString archive = BackupExchangeDatabase(files.path(), true, QStringLiteral("first"));
    // These two conditions make the case: the folder is there and the file is not. With the folder
    // missing as well, the plain connection error is expected, as in the test above.
    ASSERT_FALSE(QFile::exists(ExchangeDatabaseFile()));
    ASSERT_TRUE(QDir(exchangeDir).exists());

    const QString message = ErrorOf([] { TFormFlowImport::ConnectExchangeSession(); });
    // A database not yet loaded is no connection failure to the user. The message has to name the
    // missing file and the action that loads an archive.
    EXPECT_FALSE(message.startsWith(QStringLiteral("Ошибка при подключении"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(exchangeDir + QStringLiteral("/expimp.gdb"))))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\"Выбрать файл для импорта\""))) << message.toStdString();

    // Opening the node tells the same and leaves the form to load an archive.
    QStringList shown;
    SetExceptionHandler([&](const QString &text) { shown << text; });
    // Restored by a guard, because a failed ASSERT returns early and the handler refers to a local
    // list.
    const auto restore = qScopeGuard([] { SetExceptionHandler(nullptr); });
    auto *queue = Open<TFormFlowImport>();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), message);
    // The failed connection must not keep the form from opening, since the form is where the
    // archive gets loaded.
    EXPECT_FALSE(exchange->Connected());
    SetImportArchiveDialog([&](const QString &) { return archive; });
    // Loading works without a database to replace: it puts the archived one in place, connects and
    // shows its row.
    queue->ChooseFileExecute();
    EXPECT_TRUE(exchange->Connected());
    EXPECT_EQ(Rows(queue), 1);
}

TEST_F(ExchangeFormsTest, ImportRunLogsEveryRowAndKeepsFailedOnesQueued)
{
    SetUpExchange();
    // The four rows cover a process that works, one that fails, and two unknown codes, of which
    // only the second gets a process picked.
    const TObjectID okProcess = ImportProcess(QStringLiteral("OK"), QStringLiteral("ImportOk"));
    ImportProcess(QStringLiteral("BAD"), QStringLiteral("ImportFails"));
    QueueImport(QStringLiteral("NOPE"), QStringLiteral("Неизвестный"), 41);
    QueueImport(QStringLiteral("OK"), QStringLiteral("Хороший"), 42);
    QueueImport(QStringLiteral("BAD"), QStringLiteral("Плохой"), 43);
    QueueImport(QStringLiteral("GONE"), QStringLiteral("Выбранный"), 44);

    QList<QPair<QString, int>> reports;
    // Each report is kept as its caption with the percentage, paired with the row position. The
    // lambda refers to a local list, so it is removed at the end of the test.
    session->OnProgress = [&](TDMSession *, const QString &caption, int position, quint16 percent, bool &) {
        reports << qMakePair(caption + QLatin1Char(' ') + QString::number(percent), position);
    };
    auto *queue = Open<TFormFlowImport>();
    ASSERT_EQ(Rows(queue), 4);
    // Nothing is picked for the first unknown code, the "OK" process for the second.
    int asked = 0;
    // Replaces the fixture's picker, which gives the same answer every time. The counter returns
    // nothing at the first question and the working process at the second.
    SetImportProcessPicker([&](const QString &message) {
        pickerMessages << message;
        return asked++ == 0 ? TObjectID() : okProcess;
    });
    queue->ImportExecute();

    // Only the unknown codes lead to a question, in the order of the queue.
    EXPECT_EQ(pickerMessages, (QStringList{QStringLiteral("Процесс с кодом NOPE не найден. Выберите из списка."),
                                           QStringLiteral("Процесс с кодом GONE не найден. Выберите из списка.")}));
    EXPECT_EQ(ImportLogTexts(),
              (QStringList{QStringLiteral("Выбранный Импорт прошёл успешно"),
                           QStringLiteral("Неизвестный Импорт был прерван. Бизнес процесс с кодом NOPE не найден"),
                           QStringLiteral("Плохой Импорт был прерван. Документ не читается"),
                           QStringLiteral("Хороший Импорт прошёл успешно")}));
    // The imported rows left the queue; the failed ones stay.
    EXPECT_EQ(ExchangeRows(), 2);
    // NOPE and BAD are left. A row leaves the queue only after its import has succeeded, so the
    // others can be tried again.
    EXPECT_EQ(Rows(queue), 2);
    // The successful imports were committed, the failed one rolled back.
    EXPECT_EQ(Count(QStringLiteral("info = 'импорт'")), 2);
    // The failing procedure had already saved its document, so a count of zero shows a rollback
    // and not a document that never was.
    EXPECT_EQ(Count(QStringLiteral("info = 'сбой'")), 0);
    // The log keeps the process found by code: none for the picked one.
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_import_log where process_in_id is null")), 2);
    // The handler exists for the length of the run only: it was there inside the procedure and is
    // gone afterwards.
    EXPECT_TRUE(resolverDuringImport);
    EXPECT_FALSE(HasFindExistingHandler());
    ASSERT_FALSE(reports.isEmpty());
    // Positions count from 1, so the first of four rows reports 1 * 100 / 4 = 25 percent and the
    // fourth 100. The closing report, with no caption and zeros, resets the display.
    EXPECT_EQ(reports.first(), qMakePair(QStringLiteral("Импорт 25"), 1));
    EXPECT_EQ(reports.at(3), qMakePair(QStringLiteral("Импорт 100"), 4));
    EXPECT_EQ(reports.last(), qMakePair(QStringLiteral(" 0"), 0));
    // The run has to leave the caller's progress handler on the session as it found it.
    EXPECT_TRUE(bool(session->OnProgress));
    session->OnProgress = nullptr;
}

TEST_F(ExchangeFormsTest, UserAbortStopsTheImportAfterLoggingAndClearsTheResolver)
{
    SetUpExchange();
    ImportProcess(QStringLiteral("STOP"), QStringLiteral("ImportAborts"));
    ImportProcess(QStringLiteral("OK"), QStringLiteral("ImportOk"));
    // Queued first, so the row after it shows whether the run really stopped.
    QueueImport(QStringLiteral("STOP"), QStringLiteral("Прерванный"), 51);
    QueueImport(QStringLiteral("OK"), QStringLiteral("Следующий"), 52);

    auto *queue = Open<TFormFlowImport>();
    ASSERT_EQ(Rows(queue), 2);
    errors.clear();
    // Triggered through the action, so the exception takes the way it takes for a user and ends up
    // among the shown errors.
    queue->Action(QStringLiteral("aImport"))->trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Операция прервана пользователем")});
    // The log line is written before the exception goes on, so an aborted import leaves a trace
    // like a failed one.
    EXPECT_EQ(ImportLogTexts(),
              QStringList{QStringLiteral("Прерванный Импорт был прерван. Операция прервана пользователем")});
    // One call only: the second row was not tried, although its process would have succeeded.
    EXPECT_EQ(importCalls.size(), 1);
    // The aborted row stays queued together with the one not reached.
    EXPECT_EQ(ExchangeRows(), 2);
    EXPECT_EQ(Count(QStringLiteral("info = 'прервано'")), 0);
    // The handler must go on this way out too, where the run ends by an exception and not by
    // reaching its end.
    EXPECT_FALSE(HasFindExistingHandler());
    EXPECT_EQ(Rows(queue), 2);
}

TEST_F(ExchangeFormsTest, ChangeLogShowsOneDocumentNewestFirstReadOnly)
{
    // Writes one log row straight to the table, so a test can choose its time. The row id comes
    // from a generator.
    const auto record = [this](int docID, const QString &table, int type, const QString &when, const QString &info) {
        Direct(QStringLiteral("insert into flow_doc_log (flow_doc_log_id, user_name, dat, doc_id, change_type, info, "
                              "status, table_name) values (gen_id(gen_test_log, 1), 'ANNA', '%1', %2, %3, '%4', 2, "
                              "'%5')")
                   .arg(when)
                   .arg(docID)
                   .arg(type)
                   .arg(info, table));
    };
    // Must come before the first call of record, whose statement draws ids from it.
    Direct(QStringLiteral("create generator gen_test_log"));
    record(7, QStringLiteral("TEST_OP_DOC"), 0, QStringLiteral("2026-01-01 10:00:00"), QStringLiteral("создан"));
    // The row of 3 January goes in before that of 2 January, so a list ordered by id would not
    // pass for one ordered by time.
    record(7, QStringLiteral("TEST_OP_DOC"), 4, QStringLiteral("2026-01-03 10:00:00"), QStringLiteral("закрыт"));
    record(7, QStringLiteral("TEST_OP_DOC"), 1, QStringLiteral("2026-01-02 10:00:00"), QStringLiteral("изменен"));
    // The same document number in another table, and below it another number in the same table.
    // Each breaks one half of the filter and must not be listed.
    record(7, QStringLiteral("OTHER"), 6, QStringLiteral("2026-01-04 10:00:00"), QStringLiteral("чужой"));
    record(8, QStringLiteral("TEST_OP_DOC"), 6, QStringLiteral("2026-01-05 10:00:00"), QStringLiteral("другой"));

    // The filter is the pair of document id and table name. The lower-case name has to find rows
    // stored in upper case.
    auto *log = Open<TFormFlowDocLog>(1, QVariantList{7, QStringLiteral("test_op_doc")});
    EXPECT_EQ(log->windowTitle(), QStringLiteral("Лог изменения документов"));
    ASSERT_EQ(Rows(log), 3);
    EXPECT_TRUE(log->ListController().ViewOnly);
    EXPECT_TRUE(log->IsReadOnly());
    TGridView *grid = log->Grid();
    const int info = grid->FindColumn(QStringLiteral("Info"));
    const int type = grid->FindColumn(QStringLiteral("ChangeType.Name"));
    ASSERT_GE(info, 0);
    ASSERT_GE(type, 0);
    // Newest first.
    QStringList shown;
    // Read from the grid's own model, since the order shown to the user is what is being checked.
    for (int row = 0; row < grid->Model()->rowCount(); ++row)
        shown << grid->Model()->index(row, info).data().toString();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("закрыт"), QStringLiteral("изменен"), QStringLiteral("создан")}));
    const TGridColumn changeType = grid->Column(type);
    // An item's place in the list is the change type's number, so the unused numbers 2 and 7 keep
    // empty items. Removing them would shift the names of all later types.
    ASSERT_EQ(changeType.Items.size(), 14);
    EXPECT_EQ(changeType.Items.at(0).Text, QStringLiteral("Добавление"));
    EXPECT_TRUE(changeType.Items.at(2).Text.isEmpty());
    EXPECT_TRUE(changeType.Items.at(7).Text.isEmpty());
    EXPECT_EQ(changeType.Items.at(13).Text, QStringLiteral("Аннулирование"));
    const TGridColumn status = grid->Column(grid->FindColumn(QStringLiteral("Status")));
    EXPECT_EQ(status.Kind, TGridColumnKind::Image);
    EXPECT_EQ(status.Items.size(), 6);

    // The journals open it by number with the document's pair.
    ShowFlowDocLog(session, TObjectID::fromInt(7), QStringLiteral("test_op_doc"));
    // The request goes to the recording services, so no form opens. The table name arrives there
    // in upper case although it was passed in lower case.
    EXPECT_EQ(pickers.asked,
              QStringList{QStringLiteral("1022 key ID;TableName list 1 filter 7,TEST_OP_DOC commit read-only")});
}
