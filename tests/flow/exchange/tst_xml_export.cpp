// The exchange XML document and the export-queue run on a real working
// database and a real exchange database: export scripts written into the
// reports folder of the test (and one through the pack store), the written
// files read back by the XML layer and by Qt's stream reader, the group
// archives opened again and their import rows counted.

#include "exchange_fixture.h"

#include "exchange/flow_export_queue.h"
#include "document/flow_pd_export.h"
#include "exchange/flow_xml_export.h"
#include "login/shell_login.h"
#include "txt/fw_list_exchange.h"
#include "xml/fw_xml.h"
#include "shell_states.h"

#include <QXmlStreamReader>

namespace {

// Stands for an ordinary export error: the queue logs its text, keeps the entry and goes on with
// the other exports.
TObjectID FailingExport(TDMSession *, const QString &, TPDObject *, TObjectID, TObjectID, TpdProcessOut *)
{
    throw Exception(QStringLiteral("сбой выгрузки"));
}

// Throws the special type that ends the whole queue run. RunExportQueue passes it on to its caller
// as a plain Exception with the same text.
TObjectID AbortingExport(TDMSession *, const QString &, TPDObject *, TObjectID, TObjectID, TpdProcessOut *)
{
    throw TIgnorExportException(QStringLiteral("Операция прервана пользователем"));
}

// The export script of the tests: a reference-book row with every kind of
// field, the document's row with a ";" inside a literal, a note, and a
// statement without rows.
const QString ExportScript =
    QStringLiteral("Result := 'select ''ORG_T'' as TableName, 1 as NSI, 5 as ID, ''K1'' as KODVALUE_KOD, "
                   "''Имя'' as KODVALUEARRAY_NAME, ''<b>x</b>'' as NOTE_CDATA, 3 as ORG__ID from rdb$database;' + "
                   "'select ''TEST_FLOW_DOC'' as TableName, 0 as NSI, test_flow_doc_id as ID, dat, num, info, "
                   "''a;b'' as note2, cast(1234.5 as double precision) as summa, cast(''13:45:10'' as time) as t1, "
                   "cast(''2024-03-01 10:20:30'' as timestamp) as moment from test_flow_doc "
                   "where test_flow_doc_id = ' + DocID + ';' + "
                   "'select ''' + X + ''' as REPORTINFO from rdb$database;' + "
                   "'select 1 as nothing from rdb$database where 1 = 0';");

// The loop also ends on broken input, because atEnd turns true after an error. Empty data counts
// as an error too, so a file that ReadAll could not open is reported as not well formed.
bool WellFormed(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// A file that cannot be opened gives empty bytes instead of a failure; the checks on the content
// then fail in the calling test.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Prepares one process A, a route for recipient R1 and an export script, which the tests combine
// into outgoing entries. A test either runs an entry directly through Export, or puts it in the
// queue with Queue and calls RunExportQueue. Results are read from several places: the files in
// the address folders, the counter in sys_export_to, the user's messages, the lines in
// flow_export_log and the import rows packed in the archives. The helpers that write data commit
// at once, so the code under test starts from stored rows.
class FlowXmlExportTest : public FlowExchangeTest
{
protected:
    void RegisterModules() override
    {
        FlowExchangeTest::RegisterModules();
        // RegisterModules runs for every test while the factory is one shared instance, so a local
        // static limits the registration to once per program run.
        static const bool registered = [] {
            TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("FailingExport"), &FailingExport);
            TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("AbortingExport"), &AbortingExport);
            return true;
        }();
        Q_UNUSED(registered);
    }
    void SetUp() override
    {
        FlowExchangeTest::SetUp();
        // An installation's template carries the schema: the run restores
        // a fresh exchange database from it for every group.
        QFile::remove(folder.filePath(ExchangeTemplateName));
        BackupExchangeDatabase(folder.path(), true, QStringLiteral("empty_db"));
        RestoreEmptyExchangeDatabase();
        // The service session takes this session over and TearDown frees it through
        // InstallServiceSession(nullptr), so nothing else may delete it.
        jobs = OpenSession(QStringLiteral("ANNA"));
        InstallServiceSession(jobs);
        Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) "
                              "values (9001, 'SN', 0, 'OFFICE1', 0)"));
        // Has to follow the insert, or the session would not know the constant SN. Its value
        // OFFICE1 is expected later in the sender element.
        LoadSessionConstants(session);
        process.reset(LifeProcess(QStringLiteral("A")));
        // R1 is the one recipient with a route. Entries for R9 are meant to fail because they have
        // none.
        Route(QStringLiteral("R1"), 1);
        script = Script(QStringLiteral("export.sql"), ExportScript);
        xmlDir = folder.filePath(QStringLiteral("xml"));
    }
    void TearDown() override
    {
        // As a member, process would otherwise live until the fixture is destroyed, after the base
        // TearDown has already run.
        process.reset();
        InstallServiceSession(nullptr); // frees the job session
        FlowExchangeTest::TearDown();
    }

    // num is the number the next file will get, not the last one used: starting at 1, two exports
    // write numbers 1 and 2 and leave 3 in the row.
    void Route(const QString &kod, double num)
    {
        TFWPtr<TpdSysExportTo> route(New<TpdSysExportTo>());
        route->SetOrgKod(kod);
        route->SetNum(num);
        route->Save();
        session->Commit();
    }

    // An XML export entry of the process to the recipient.
    // One export address per folder name.
    TObjectID AddressID(const QString &name)
    {
        // Entries that name the same folder get the same address row, so good and failing in the
        // queue test, both sent to out1, share one address.
        if (!addresses.contains(name))
            addresses.insert(name, Address(name));
        return addresses.value(name);
    }

    // The entry is created under process and saved with it. Callers get a plain pointer that they
    // do not own, and after changing the entry they have to save process and commit again.
    TpdProcessOut *XmlEntry(const QString &recipient)
    {
        TpdProcessOut *entry = Outgoing(process.get(), QStringLiteral("ExportDocToXml"), 0);
        entry->SetPDAddressID(AddressID(QStringLiteral("xml")));
        entry->SetOrgKod(recipient);
        entry->SetFilePath(script);
        // The name in brackets becomes the script variable X, so the third statement of
        // ExportScript returns примечание as REPORTINFO. The raw text also appears in the message
        // to the user.
        entry->SetInfo(QStringLiteral("[X]=примечание"));
        process->Save();
        session->Commit();
        return entry;
    }

    // Calls the registered procedure by name, with the document given by its id and no object. The
    // queue and its log take no part.
    TObjectID Export(TpdProcessOut *entry, TObjectID docID)
    {
        return TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportDocToXml"), session, entry->Info(),
                                                             nullptr, docID, TObjectID(), entry);
    }

    // A queued export of the document by the entry.
    void Queue(TpdProcessOut *entry, TObjectID docID, const QString &description)
    {
        // The description opens the log line of this export: "Док 1" becomes "Док 1. Экспорт
        // прошёл успешно".
        TFWPtr<TpdExport> queued(New<TpdExport>());
        queued->SetDocID(docID);
        queued->SetProcessOutID(entry->GetID());
        queued->SetDescription(description);
        queued->Save();
        session->Commit();
    }

    // B is the code of the receiving process and is found again as kod_process_in in the import
    // rows. An entry without a procedure name is still exported, as other shows in the queue test.
    TpdProcessOut *ExchangeEntry(const QString &proc, const QString &address, const QString &fileName)
    {
        TpdProcessOut *entry = Outgoing(process.get(), proc, 0, QStringLiteral("B"));
        entry->SetPDAddressID(AddressID(address));
        entry->SetFileName(fileName);
        process->Save();
        session->Commit();
        return entry;
    }

    // Compares just the beginning of the content, and counts failures as well as successes because
    // this export stores both with gtype 0. The text goes into the SQL literal as it is, so it
    // must not contain an apostrophe.
    int Messages(const QString &content)
    {
        return Rows(QStringLiteral("korvel_message"),
                    QStringLiteral("info = 'Экспорт документов в xml' and gtype = 0 and user_get_id = 901 and "
                                   "content starting with '") +
                        content + QLatin1Char('\''));
    }

    // Unlike Messages, this compares the whole description, so a changed error text gives 0. An
    // apostrophe in the text would break the statement.
    int Logged(const QString &description)
    {
        return Rows(QStringLiteral("flow_export_log"),
                    QStringLiteral("description = '") + description + QLatin1Char('\''));
    }

    // The import rows of the exchange database packed in the archive.
    int ImportRows(const QString &archive, const QString &condition)
    {
        // The archive is restored into the exchange database first and the rows are counted there,
        // so a call changes what later ExchangeCount calls see. EXPECT is used because ASSERT
        // cannot be used in a method that returns a value.
        EXPECT_TRUE(RestoreExchangeDatabase(archive)) << archive.toStdString();
        return ExchangeCount(QStringLiteral("flow_import"), condition);
    }

    TSDSession *jobs = nullptr;
    QHash<QString, TObjectID> addresses;
    TFWPtr<TpdProcessIn> process;
    QString script;
    QString xmlDir;
};

TEST_F(FlowXmlExportTest, ParameterListGivesDocIdAndDatFirst)
{
    // Parts are split at ";" and count when they start with a name in brackets. In the last case
    // junk is dropped, [C] keeps an empty value, and [D]=a=b is cut at the first "=", which gives
    // a=b.
    const struct
    {
        const char *text;
        QStringList names;
        QStringList values;
    } cases[] = {
        {"", {}, {}},
        {"no brackets=1;x=2", {}, {}},
        {"[A]=1;[B]=x", {"A", "B"}, {"1", "x"}},
        {"[A]=1;junk;[C]=;[D]=a=b", {"A", "C", "D"}, {"1", "", "a=b"}},
    };
    for (const auto &c : cases) {
        QStringList names;
        QVariantList values;
        ExchangeScriptVariables(QString::fromUtf8(c.text), QStringLiteral("12"), Day(2024, 3, 1), names, values);
        EXPECT_EQ(names, QStringList({QStringLiteral("DocID"), QStringLiteral("Dat")}) + c.names) << c.text;
        // A fatal check, because the code below indexes values by position.
        ASSERT_EQ(values.size(), names.size()) << c.text;
        EXPECT_EQ(values.at(0).toString(), QStringLiteral("12"));
        EXPECT_EQ(values.at(1).value<TDateTime>(), Day(2024, 3, 1));
        // Positions 0 and 1 hold DocID and Dat, so value i of the case stands at i + 2.
        for (int i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(values.at(i + 2).toString(), c.values.at(i)) << c.text;
    }
}

TEST_F(FlowXmlExportTest, DocumentHasTheExchangeShapeAndValueFormats)
{
    TFWPtr<TpdLifeDoc> doc(NewDoc(process->GetID(), QStringLiteral("для обмена")));
    session->Commit();
    // The companion shares the base name of export.sql and ends in .sqlupd. With X set to
    // примечание it computes: set info = 'отправлен ' || 'примечание' for the exported document.
    // It therefore sees the same variables as the export script.
    Script(QStringLiteral("export.sqlupd"),
           QStringLiteral("Result := 'update test_flow_doc set info = ''отправлен '' || ''' + X + ''' "
                          "where test_flow_doc_id = ' + DocID;"));
    const QString target = folder.filePath(QStringLiteral("out.xml"));
    WriteExchangeDocument(session, target, script, QStringLiteral("R1"), QStringLiteral("[X]=примечание"),
                          QStringLiteral("3"), Day(2024, 2, 1), IDToStr(doc->GetID()));

    const QByteArray data = ReadAll(target);
    // The file is checked by Qt's stream reader and then loaded by the XML layer, so a mistake
    // shared by that layer's writing and reading does not go unnoticed.
    EXPECT_TRUE(WellFormed(data)) << data.toStdString();
    EXPECT_TRUE(data.startsWith("<?xml version = '1.0' encoding='utf-8'?>\r\n<!-- Подготовлено с помощью "
                                "программы Корвел "))
        << data.toStdString();
    QString error;
    const TXmlNode read = XmlLoadFromData(data, &error);
    ASSERT_FALSE(read.isNull()) << error.toStdString();
    // Child 0 is the XML declaration, so the comment that follows it is child 1.
    EXPECT_TRUE(read.children().value(1).isComment());
    const TXmlNode file = read.documentElement();
    QStringList order;
    for (const TXmlNode &child : XmlChildElements(file))
        order << child.name();
    // Both the names and their order are fixed here. reportinfo comes last, after body, although
    // it is filled from a row of the script; the fourth statement returns no rows and adds
    // nothing.
    EXPECT_EQ(order, QStringList({"caption", "num", "senderName", "sender", "recipient", "dat", "senderorg",
                                  "senderpdr", "senderadress", "sendermolname", "senderemail", "body", "reportinfo"}));
    EXPECT_EQ(XmlGetElementText(file, QStringLiteral("caption")), QStringLiteral("[X]=примечание"));
    EXPECT_EQ(XmlGetElementText(file, QStringLiteral("num")), QStringLiteral("3"));
    EXPECT_EQ(XmlGetElementText(file, QStringLiteral("sender")), QStringLiteral("OFFICE1"));
    EXPECT_EQ(XmlGetElementText(file, QStringLiteral("recipient")), QStringLiteral("R1"));
    // The header carries the day of the run, not the 1 February 2024 passed to the call.
    EXPECT_EQ(XmlGetElementText(file, QStringLiteral("dat")),
              QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(XmlGetElementText(file, QStringLiteral("reportinfo")), QStringLiteral("примечание"));

    // NSI = 1 places a row under body/NSI and 0 under body/DOC; TableName gives the element its
    // name.
    const TXmlNode org = XmlSelectNode(read, QStringLiteral("/file/body/NSI/ORG_T"));
    ASSERT_TRUE(org.isElement());
    EXPECT_EQ(XmlGetElementText(org, QStringLiteral("ID")), QStringLiteral("5"));
    // The column name carries the markup. KODVALUE_KOD becomes KOD with CHECKING,
    // KODVALUEARRAY_NAME becomes NAME with CHECKINGARRAY, NOTE_CDATA becomes NOTE with a CDATA
    // section, and ORG__ID becomes ORG_ID with TABLE set to ORG.
    EXPECT_EQ(XmlGetAttribute(XmlSelectNode(org, QStringLiteral("KOD")), QStringLiteral("CHECKING")),
              QStringLiteral("true"));
    EXPECT_EQ(XmlGetAttribute(XmlSelectNode(org, QStringLiteral("NAME")), QStringLiteral("CHECKINGARRAY")),
              QStringLiteral("true"));
    EXPECT_TRUE(XmlSelectNode(org, QStringLiteral("NOTE")).firstChild().isCData());
    EXPECT_EQ(XmlGetElementText(org, QStringLiteral("NOTE")), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(XmlGetAttribute(XmlSelectNode(org, QStringLiteral("ORG_ID")), QStringLiteral("TABLE")),
              QStringLiteral("ORG"));
    // TableName and NSI direct where the row goes and must not appear as fields of it.
    EXPECT_TRUE(XmlSelectNode(org, QStringLiteral("TABLENAME")).isNull());
    EXPECT_TRUE(XmlSelectNode(org, QStringLiteral("NSI")).isNull());

    const TXmlNode row = XmlSelectNode(read, QStringLiteral("/file/body/DOC/TEST_FLOW_DOC"));
    ASSERT_TRUE(row.isElement());
    QStringList fields;
    for (const TXmlNode &child : XmlChildElements(row))
        fields << child.name() + QLatin1Char('=') + child.text();
    // Fixes the text form of the values: dates as dd.MM.yyyy, a decimal point, and 2024-03-01
    // 10:20:30 as 01.03.2024 10:20:30. NOTE2 shows that a ";" inside a literal does not end the
    // statement.
    EXPECT_EQ(fields,
              QStringList({QStringLiteral("ID=") + IDToStr(doc->GetID()), "DAT=01.03.2024", "NUM=7", "INFO=для обмена",
                           "NOTE2=a;b", "SUMMA=1234.5", "T1=13:45:10", "MOMENT=01.03.2024 10:20:30"}));
    // The companion ran after the file, in its own committed transaction.
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"), QStringLiteral("info = 'отправлен примечание'")), 1);
}

TEST_F(FlowXmlExportTest, FailingRowsLeaveNoFileAndDoNotRunTheCompanion)
{
    TFWPtr<TpdLifeDoc> doc(NewDoc(process->GetID(), QStringLiteral("исходный")));
    session->Commit();
    // A missing, zero or null ID all count as empty, a row with NSI = 1 also needs a filled
    // KODVALUE column, and table and field names must be valid element names. Quotes are doubled
    // because the text is placed inside the quoted Result string: '''' reaches the database as '',
    // an empty value.
    const struct
    {
        const char *select;
        QString message;
    } cases[] = {
        {"select ''DOCS'' as TableName, 0 as NSI, 1 as x from rdb$database", "Пустое поле ID для таблицы DOCS"},
        {"select ''DOCS'' as TableName, 0 as NSI, 0 as ID from rdb$database", "Пустое поле ID для таблицы DOCS"},
        {"select ''DOCS'' as TableName, 0 as NSI, cast(null as integer) as ID from rdb$database",
         "Пустое поле ID для таблицы DOCS"},
        {"select ''BOOK'' as TableName, 1 as NSI, 4 as ID from rdb$database", "Пустое поле KODVALUE для таблицы BOOK"},
        {"select ''BOOK'' as TableName, 1 as NSI, 4 as ID, '''' as KODVALUE_KOD from rdb$database",
         "Пустое поле KODVALUE для таблицы BOOK"},
        {"select ''DOCS'' as TableName, 0 as NSI, 4 as ID, 1 as \"1BAD\" from rdb$database",
         "Поле 1BAD не может быть именем элемента XML"},
        {"select ''A B'' as TableName, 0 as NSI, 4 as ID from rdb$database",
         "Имя таблицы \"A B\" не может быть именем элемента XML"},
    };
    // Named after bad.sql, so it would run after a successful export. Its update has no condition
    // and would leave its mark on any document row.
    const QString companion = Script(QStringLiteral("bad.sqlupd"),
                                     QStringLiteral("Result := 'update test_flow_doc set info = ''изменён''';"));
    for (const auto &c : cases) {
        // A good row first: the failure comes after something was written.
        const QString bad = Script(QStringLiteral("bad.sql"),
                                   QStringLiteral("Result := 'select ''DOCS'' as TableName, 0 as NSI, 9 as ID from "
                                                  "rdb$database; ") +
                                       QString::fromUtf8(c.select) + QStringLiteral("';"));
        const QString target = folder.filePath(QStringLiteral("bad.xml"));
        try {
            WriteExchangeDocument(session, target, bad, QStringLiteral("R1"), QString(), QStringLiteral("1"),
                                  TDateTime(), IDToStr(doc->GetID()));
            ADD_FAILURE() << c.select;
        } catch (const Exception &e) {
            // The message names the script file before the reason, so whoever set up the export
            // can find it.
            EXPECT_EQ(e.message(),
                      QStringLiteral("Ошибка настройки в файле ") + bad + QStringLiteral(". ") + c.message);
        }
        // The good first row must not survive as a partial file. All cases share this target, so a
        // leftover would also spoil the next check.
        EXPECT_FALSE(QFile::exists(target)) << c.select;
    }
    // One count after the loop covers all cases, since the companion would have left the same text
    // in each of them.
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"), QStringLiteral("info = 'изменён'")), 0);
    Q_UNUSED(companion);
}

TEST_F(FlowXmlExportTest, ExportDocToXmlNumbersFilesAndTellsTheUser)
{
    const int index = TFlowExportFactory::Instance()->IndexOf(QStringLiteral("ExportDocToXml"));
    ASSERT_GE(index, 0);
    const TFlowItem *item = TFlowExportFactory::Instance()->Item(index);
    EXPECT_EQ(item->Caption, QStringLiteral("Экспорт документа в XML"));
    EXPECT_EQ(item->Revision, QStringLiteral("$Revision:1.7$"));
    EXPECT_EQ(item->PDClass, &TPDObject::Class());

    TFWPtr<TpdLifeDoc> doc(NewDoc(process->GetID(), QStringLiteral("для обмена")));
    session->Commit();
    TpdProcessOut *entry = XmlEntry(QStringLiteral("R1"));
    // An empty id is the result of a successful export here; the outcome is told through the file
    // and the message. The second call repeats the same entry to show that the number moves on.
    EXPECT_EQ(Export(entry, doc->GetID()), TObjectID());
    EXPECT_EQ(Export(entry, doc->GetID()), TObjectID());
    for (const char *name : {"ExportDocToXml_1_R1.xml", "ExportDocToXml_2_R1.xml"}) {
        const QByteArray data = ReadAll(QDir(xmlDir).filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(WellFormed(data)) << name;
        EXPECT_TRUE(data.contains("<recipient>R1</recipient>")) << name;
    }
    // Two exports from 1 leave 3 as the next number, and the date of the route is filled in as
    // well.
    EXPECT_EQ(Rows(QStringLiteral("sys_export_to"), QStringLiteral("org_kod = 'R1' and num = 3 and dat is not null")),
              1);
    // The second line of the message is the entry's Info. With the line break included, the
    // comparison cannot match a number that merely begins with 1.
    EXPECT_EQ(Messages(QStringLiteral("Документы успешно экспортированы. Получатель R1 Номер экспорта 1\r\n"
                                      "[X]=примечание")),
              1);
    EXPECT_EQ(Messages(QStringLiteral("Документы успешно экспортированы. Получатель R1 Номер экспорта 2")), 1);
}

TEST_F(FlowXmlExportTest, ExportDocToXmlFailuresAreToldAndKeepTheNumber)
{
    TFWPtr<TpdLifeDoc> doc(NewDoc(process->GetID()));
    session->Commit();
    // Four entries that fail for different reasons. The recipient R9 has no route, while the other
    // three use the valid R1 and fail later or elsewhere.
    TpdProcessOut *noRoute = XmlEntry(QStringLiteral("R9"));
    TpdProcessOut *noAddress = XmlEntry(QStringLiteral("R1"));
    noAddress->SetPDAddressID(TObjectID());
    TpdProcessOut *gone = XmlEntry(QStringLiteral("R1"));
    gone->SetPDAddressID(AddressID(QStringLiteral("gone")));
    // The address row stays as it is and just its folder is taken away, so the export meets a
    // configured path that does not exist.
    QDir(folder.filePath(QStringLiteral("gone"))).removeRecursively();
    TpdProcessOut *badRow = XmlEntry(QStringLiteral("R1"));
    badRow->SetFilePath(Script(QStringLiteral("norow.sql"),
                               QStringLiteral("Result := 'select ''DOCS'' as TableName, 0 as ID from rdb$database';")));
    process->Save();
    session->Commit();
    const struct
    {
        TpdProcessOut *entry;
        QString message;
    } cases[] = {
        {noRoute, QStringLiteral("Нет настройки экспорта для организации R9")},
        {noAddress, QStringLiteral("Не указана директория для адреса экспорта.")},
        {gone, QStringLiteral("Директория для адреса экспорта ") + folder.filePath(QStringLiteral("gone")) +
                   QStringLiteral(" не существует")},
        {badRow, QStringLiteral("Ошибка настройки в файле ") + badRow->FilePath() +
                     QStringLiteral(". Пустое поле ID для таблицы DOCS")},
    };
    for (const auto &c : cases) {
        // A document's close goes on: the procedure returns normally.
        EXPECT_NO_THROW(Export(c.entry, doc->GetID())) << c.message.toStdString();
        // Counted before the second call, so the one message belongs to the run that returned
        // normally.
        EXPECT_EQ(Messages(QStringLiteral("Ошибка экспорт документов. ") + c.message), 1) << c.message.toStdString();
        // Run by the queue, the failure reaches the caller too.
        TXmlExportFailureRaise raise;
        // While raise is alive the same failure is thrown to the caller. It ends with the loop
        // body, so the next case again starts in the mode where Export returns normally.
        try {
            Export(c.entry, doc->GetID());
            ADD_FAILURE() << c.message.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Three of the four entries use R1 and fail twice each, yet its number is still 1: a number is
    // used up by a successful export alone.
    EXPECT_EQ(Rows(QStringLiteral("sys_export_to"), QStringLiteral("org_kod = 'R1' and num = 1")), 1);
    EXPECT_EQ(QDir(xmlDir).entryList(QDir::Files), QStringList());
}

TEST_F(FlowXmlExportTest, QueueRunGroupsArchivesLogsAndKeepsFailures)
{
    TFWPtr<TpdLifeDoc> d1(NewDoc(process->GetID(), QStringLiteral("первый")));
    TFWPtr<TpdLifeDoc> d2(NewDoc(process->GetID(), QStringLiteral("второй")));
    TFWPtr<TpdLifeDoc> d3(NewDoc(process->GetID(), QStringLiteral("третий")));
    TFWPtr<TpdLifeDoc> dx(NewDoc(process->GetID(), QStringLiteral("в xml")));
    TFWPtr<TpdLifeDoc> dy(NewDoc(process->GetID(), QStringLiteral("в xml без настройки")));
    // Set by hand so that the effect can be seen: the successful XML export moves dx on to status
    // 4, while dy keeps 3.
    dx->SetProcessStatusID(FlowStatus::Queued);
    dx->Save();
    dy->SetProcessStatusID(FlowStatus::Queued);
    dy->Save();
    session->Commit();
    // good and failing share the folder out1 and the file name pack and so form one group. other
    // has its own folder and name, and the two XML entries produce no archive.
    TpdProcessOut *good =
        ExchangeEntry(QStringLiteral("ExportToExpImpSession"), QStringLiteral("out1"), QStringLiteral("pack"));
    TpdProcessOut *failing =
        ExchangeEntry(QStringLiteral("FailingExport"), QStringLiteral("out1"), QStringLiteral("pack"));
    TpdProcessOut *other = ExchangeEntry(QString(), QStringLiteral("out2"), QStringLiteral("pack2"));
    TpdProcessOut *xml = XmlEntry(QStringLiteral("R1"));
    TpdProcessOut *xmlFailing = XmlEntry(QStringLiteral("R9"));
    // Queued apart from their groups: the run brings a group together.
    Queue(good, d1->GetID(), QStringLiteral("Док 1"));
    Queue(other, d3->GetID(), QStringLiteral("Док 3"));
    Queue(xml, dx->GetID(), QStringLiteral("Док X"));
    Queue(failing, d2->GetID(), QStringLiteral("Док 2"));
    Queue(xmlFailing, dy->GetID(), QStringLiteral("Док Y"));
    Queue(good, d2->GetID(), QStringLiteral("Док 2б"));

    QStringList progress;
    // The handler captures the local list progress, so it must be taken off the session before
    // this test returns.
    session->OnProgress = [&](TDMSession *, const QString &caption, int position, quint16 percent, bool &) {
        progress << QStringLiteral("%1 %2 %3").arg(caption).arg(position).arg(percent);
    };
    RunExportQueue(session);
    // The archive work uses the same event during the run, so this checks that the session's own
    // handler is in place again afterwards.
    EXPECT_TRUE(bool(session->OnProgress));
    session->OnProgress = nullptr;
    // The run's own steps, the archive work it hands the event to, and the
    // closing call.
    EXPECT_EQ(progress.filter(QStringLiteral("Экспорт")),
              QStringList({"Экспорт 1 17", "Экспорт 2 33", "Экспорт 3 50", "Экспорт 4 67"}));
    // The percentages in the list above are one to four sixths, rounded, so 1 of 6 gives 17. The
    // total is therefore all six queued exports, although four steps are reported.
    EXPECT_FALSE(progress.filter(QStringLiteral("expimp.gdb")).isEmpty());
    EXPECT_EQ(progress.last(), QStringLiteral(" 0 0"));
    // One wait window for the whole run, not one per group.
    EXPECT_EQ(ui.waitShown, 1);
    EXPECT_EQ(ui.waitHidden, 1);

    // What failed stays queued, with its line in the log.
    EXPECT_EQ(Rows(QStringLiteral("flow_export")), 2);
    // d2 was queued twice, by failing and by good. One row left means that entries are removed one
    // by one, not by document.
    EXPECT_EQ(Rows(QStringLiteral("flow_export"), QStringLiteral("doc_id = ") + IDToStr(d2->GetID())), 1);
    EXPECT_EQ(Rows(QStringLiteral("flow_export"), QStringLiteral("doc_id = ") + IDToStr(dy->GetID())), 1);
    // One line per queued export: four successes and two failures.
    EXPECT_EQ(Rows(QStringLiteral("flow_export_log")), 6);
    for (const char *line :
         {"Док 1. Экспорт прошёл успешно", "Док 2б. Экспорт прошёл успешно", "Док 3. Экспорт прошёл успешно",
          "Док X. Экспорт прошёл успешно", "Док 2. Экспорт был прерван. сбой выгрузки",
          "Док Y. Экспорт был прерван. Нет настройки экспорта для организации R9"})
        EXPECT_EQ(Logged(QString::fromUtf8(line)), 1) << line;

    // The XML export wrote its file and marked its document; the failed one
    // left its document queued.
    EXPECT_TRUE(WellFormed(ReadAll(QDir(xmlDir).filePath(QStringLiteral("ExportDocToXml_1_R1.xml")))));
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"),
                   QStringLiteral("status = 4 and test_flow_doc_id = ") + IDToStr(dx->GetID())),
              1);
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"),
                   QStringLiteral("status = 3 and test_flow_doc_id = ") + IDToStr(dy->GetID())),
              1);

    // One archive per group, each with the import rows of its exports.
    const QString pack = folder.filePath(QStringLiteral("out1/pack.zip"));
    const QString pack2 = folder.filePath(QStringLiteral("out2/pack2.zip"));
    // The exports of this group were queued with others between them, and they still end in a
    // single archive.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("out1"))).entryList({QStringLiteral("*.zip")}),
              QStringList{QStringLiteral("pack.zip")});
    // Док 1 and Док 2б are packed; the failed Док 2 left no import row, and its failure did not
    // spoil the archive of its group.
    EXPECT_EQ(ImportRows(pack, QStringLiteral("0=0")), 2);
    // The name of an import row joins the process name and the queued description.
    EXPECT_EQ(ImportRows(pack, QStringLiteral("kod_process_in = 'B' and name = 'Процесс A Док 1' and doc_id = ") +
                                   IDToStr(d1->GetID())),
              1);
    EXPECT_EQ(ImportRows(pack2, QStringLiteral("name = 'Процесс A Док 3' and doc_id = ") + IDToStr(d3->GetID())), 1);
}

TEST_F(FlowXmlExportTest, QueueRunStopsOnTheUsersAbort)
{
    TFWPtr<TpdLifeDoc> d1(NewDoc(process->GetID(), QStringLiteral("первый")));
    TFWPtr<TpdLifeDoc> d2(NewDoc(process->GetID(), QStringLiteral("второй")));
    TFWPtr<TpdLifeDoc> d3(NewDoc(process->GetID(), QStringLiteral("третий")));
    session->Commit();
    // Three separate folders make three groups. The first is finished before the abort, the second
    // aborts, and the third must not be reached.
    Queue(ExchangeEntry(QStringLiteral("ExportToExpImpSession"), QStringLiteral("a1"), QStringLiteral("p")),
          d1->GetID(), QStringLiteral("Док 1"));
    Queue(ExchangeEntry(QStringLiteral("AbortingExport"), QStringLiteral("a2"), QStringLiteral("p")), d2->GetID(),
          QStringLiteral("Док 2"));
    Queue(ExchangeEntry(QStringLiteral("ExportToExpImpSession"), QStringLiteral("a3"), QStringLiteral("p")),
          d3->GetID(), QStringLiteral("Док 3"));
    try {
        RunExportQueue(session);
        ADD_FAILURE() << "no error";
    } catch (const TIgnorExportException &) {
        // The special type is caught ahead of Exception, so that it cannot pass unnoticed as the
        // expected error.
        ADD_FAILURE() << "the abort reaches the caller as a plain error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Операция прервана пользователем"));
    }
    // The wait window is closed even though the run ends with an exception.
    EXPECT_EQ(ui.waitShown, ui.waitHidden);
    // The aborted export and the one not reached both stay queued, so a later run can take them up
    // again.
    EXPECT_EQ(Rows(QStringLiteral("flow_export")), 2);
    EXPECT_EQ(Logged(QStringLiteral("Док 1. Экспорт прошёл успешно")), 1);
    EXPECT_EQ(Logged(QStringLiteral("Док 2. Экспорт был прерван. Операция прервана пользователем")), 1);
    // Two lines for three queued exports: the third was not started and leaves no trace in the
    // log.
    EXPECT_EQ(Rows(QStringLiteral("flow_export_log")), 2);
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"),
                   QStringLiteral("status = 1 and test_flow_doc_id = ") + IDToStr(d3->GetID())),
              1);
}

TEST_F(FlowXmlExportTest, QueueRunChecksEveryEntryBeforeAnyExport)
{
    TFWPtr<TpdLifeDoc> d1(NewDoc(process->GetID()));
    TFWPtr<TpdLifeDoc> dx(NewDoc(process->GetID()));
    session->Commit();
    TpdProcessOut *xml = XmlEntry(QStringLiteral("R1"));
    // The valid XML export is queued ahead of the bad one. If entries were checked one at a time,
    // its file would exist by the time the missing folder is found.
    Queue(xml, dx->GetID(), QStringLiteral("Док X"));
    Queue(ExchangeEntry(QStringLiteral("ExportToExpImpSession"), QStringLiteral("zz"), QStringLiteral("p")),
          d1->GetID(), QStringLiteral("Док 1"));
    const QString missing = folder.filePath(QStringLiteral("zz"));
    QDir(missing).removeRecursively();

    // A refusal must change nothing: both entries stay queued, the log is empty and no file has
    // been written. The same check serves both reasons for refusing.
    const auto expectRefused = [&](const QString &message) {
        try {
            RunExportQueue(session);
            ADD_FAILURE() << message.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_EQ(Rows(QStringLiteral("flow_export")), 2);
        EXPECT_EQ(Rows(QStringLiteral("flow_export_log")), 0);
        EXPECT_EQ(QDir(xmlDir).entryList(QDir::Files), QStringList());
    };
    expectRefused(QStringLiteral("Директория ") + missing + QStringLiteral(" не существует"));
    // With the folder back, the first reason is gone and the next run can get as far as the
    // missing script.
    QDir().mkpath(missing);

    // In packed mode the script must be in the store.
    const QString key = QStringLiteral("SQL\\TEST_FLOW_DOC\\Export.sql");
    // In the source the backslashes are doubled; the key itself has single ones. It must match the
    // key under which loadPack stores the text.
    xml->SetFilePath(key);
    process->Save();
    session->Commit();
    // From here on scripts are looked up by key in KorvelBin() instead of on disk.
    PackedMode = true;
    expectRefused(QStringLiteral("Файл ") + key + QStringLiteral(" не существует"));

    // Packs a single text under key into a container file and loads it into the shared store. The
    // file is closed before loading, so its whole content is on disk.
    const auto loadPack = [&](const QString &text) {
        QFile container(folder.filePath(QStringLiteral("export.bin")));
        ASSERT_TRUE(container.open(QIODevice::WriteOnly));
        container.write(TKorvelBin::Pack({{key, text}}));
        container.close();
        KorvelBin().LoadFromFile(container.fileName());
    };
    loadPack(ExportScript);
    RunExportQueue(session);
    loadPack(QString()); // removes the key again
    // The same two entries that were refused twice now both go through, which shows that the
    // refusals left them usable.
    EXPECT_EQ(Rows(QStringLiteral("flow_export")), 0);
    const QByteArray data = ReadAll(QDir(xmlDir).filePath(QStringLiteral("ExportDocToXml_1_R1.xml")));
    EXPECT_TRUE(WellFormed(data));
    // The variable X is replaced in a script from the store just as in one from a file.
    EXPECT_TRUE(data.contains("<reportinfo>примечание</reportinfo>"));
}

TEST_F(FlowXmlExportTest, EmptyQueueShowsTheWaitWindowAndCommits)
{
    // Saved without a commit on purpose: this is the open work that the run has to commit even
    // when it has nothing to export.
    TFWPtr<TpdExportLog> pending(New<TpdExportLog>());
    pending->SetDescription(QStringLiteral("открытая работа"));
    pending->Save();
    // No export is queued for document 77, so the list is empty, and the overload that takes a
    // list is given no work.
    TFWPtr<TpdExportList> none(TpdExportList::CreateByDoc(session, TObjectID::fromInt(77)));
    RunExportQueue(none.get());
    EXPECT_EQ(ui.waitShown, 1);
    EXPECT_EQ(ui.waitHidden, 1);
    EXPECT_EQ(Logged(QStringLiteral("открытая работа")), 1);
}

TEST_F(FlowXmlExportTest, ClosingADocumentWritesItsFileAndAFailureDoesNotStopTheClose)
{
    // Marks both entries to run when a document of the process closes. XmlEntry has already saved
    // them, so process is saved and committed once more below.
    XmlEntry(QStringLiteral("R1"))->SetInExt(1);
    XmlEntry(QStringLiteral("R9"))->SetInExt(1);
    process->Save();
    session->Commit();
    TFWPtr<TpdLifeDoc> doc(NewDoc(process->GetID(), QStringLiteral("закрываемый")));
    // Close must succeed although the R9 entry fails: it runs without the raising mode, so the
    // failure becomes a message instead of an exception.
    ASSERT_TRUE(doc->Close());
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::Closed);
    const QByteArray data = ReadAll(QDir(xmlDir).filePath(QStringLiteral("ExportDocToXml_1_R1.xml")));
    EXPECT_TRUE(WellFormed(data));
    // Finds the text of this very document, so the file was written from the closed document's
    // row.
    EXPECT_TRUE(data.contains(QStringLiteral("<INFO>закрываемый</INFO>").toUtf8())) << data.toStdString();
    EXPECT_EQ(Messages(QStringLiteral("Ошибка экспорт документов. Нет настройки экспорта для организации R9")), 1);
}
