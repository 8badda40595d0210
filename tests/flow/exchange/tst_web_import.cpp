// Receiving exchange documents from the web service and importing their
// records, both kinds, on a real database: packets served by the SOAP
// service of the test (zipped with the SN2 password), files left in the
// working folder, the test's own import scripts of a reference book and a
// document table on disk (and once in the packed store), the loopback SMTP
// server. Hostile packets and files end as ".bad" and change nothing.

#include "web_fixture.h"

#include "db/db_dialect.h"
#include "model/flow_pd_update.h"
#include "exchange/flow_web_import.h"
#include "script/korvel_bin.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"
#include "zip/fw_zip.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

// The default sender of Document and the default script folder of WriteScript, so the two agree
// unless a test passes another one. The import also stores it as org_kod in the link rows.
const QString Sender = QStringLiteral("OFC1");
const TExchangeImportKind Links = TExchangeImportKind::Links;
const TExchangeImportKind Proc = TExchangeImportKind::ProcScripts;

// The import scripts of the test tables, each kind under its own names.
const QList<QPair<QString, QString>> Scripts = {
    {QStringLiteral("TST_IMP_BOOK.CreateByKodValue0"),
     QStringLiteral("Result := 'select tst_imp_book_id as id from tst_imp_book where kod = :value';")},
    {QStringLiteral("TST_IMP_BOOK.CreateByKodValue1"),
     QStringLiteral("Result := 'select tst_imp_book_id as id from tst_imp_book where code2 = :value';")},
    {QStringLiteral("TST_IMP_BOOK.CreateByKodValueArray"),
     QStringLiteral("Result := 'select tst_imp_book_id as id from tst_imp_book where name = ' + QuotedStr(NAME) + "
                    "' and region = ' + QuotedStr(REGION);")},
    {QStringLiteral("TST_IMP_BOOK.InsertByKodValue"),
     QStringLiteral("Result := 'insert into tst_imp_book (tst_imp_book_id, kod, code2, name, region, owner, "
                    "changetime) values (:NewID, :KOD, :CODE2, :NAME, :REGION, :Owner, :ChangeTime)';")},
    // The variable goes in as a literal only to show what it holds.
    {QStringLiteral("TST_IMP_DOC.InsertByKodValue"),
     QStringLiteral("Result := 'insert into tst_imp_doc (tst_imp_doc_id, book_id, info, info_var, book_var, dat, "
                    "amount, qty) values (:NewID, :BOOK_ID, :INFO, ' + QuotedStr(INFO) + ', ' + QuotedStr(BOOK_ID) + "
                    "', :D_DAT, :F_AMOUNT, :I_QTY)';")},
    {QStringLiteral("TST_IMP_BOOKProc.CreateByKodValue0"),
     QStringLiteral("Result := 'select tst_imp_book_id as id from tst_imp_book where kod = :value';")},
    {QStringLiteral("SysExportToProc.InsertNew"),
     QStringLiteral("Result := 'insert into sys_export_from (sys_export_from_id, org_kod, table_name, id_from, id_to, "
                    "rec_type, num, dat) values ((select coalesce(max(sys_export_from_id), 0) + 1 from "
                    "sys_export_from), :OrgFrom, :TableName, :IdFrom, :IDTo, :RECTYPE, :NumExp, :DatExp)';")},
    {QStringLiteral("TST_IMP_BOOKProc.InsertByKodValue"),
     QStringLiteral("Result := 'insert into tst_imp_book (tst_imp_book_id, kod, code2, name) values (cast(:IdFrom as "
                    "numeric(18,0)) + 5000, :KOD, :CODE2, :NAME); insert into sys_export_from (sys_export_from_id, "
                    "org_kod, table_name, id_from, id_to, rec_type) values ((select coalesce(max(sys_export_from_id), "
                    "0) + 1 from sys_export_from), :OrgFrom, :TableName, :IdFrom, cast(:IdFrom as numeric(18,0)) + "
                    "5000, 1)';")},
    {QStringLiteral("TST_IMP_DOCProc.InsertByKodValue"),
     QStringLiteral("Result := 'insert into tst_imp_doc (tst_imp_doc_id, book_id, info, info_var) values (cast(:IdFrom "
                    "as numeric(18,0)) + 6000, :BOOK_ID, :INFO, ' + QuotedStr(INFO) + '); insert into sys_export_from "
                    "(sys_export_from_id, org_kod, table_name, id_from, id_to, rec_type) values ((select "
                    "coalesce(max(sys_export_from_id), 0) + 1 from sys_export_from), :OrgFrom, :TableName, :IdFrom, "
                    "cast(:IdFrom as numeric(18,0)) + 6000, 0)';")},
    {QStringLiteral("FISCAL_OPERATIONSProc.InsertByKodValue"),
     QStringLiteral("Result := 'insert into tst_imp_doc (tst_imp_doc_id, info) values (cast(:IdFrom as "
                    "numeric(18,0)) + 7000, :INFO)';")},
};

// Records of an exchange document.
QString Book(int id, const QString &kod, const QString &code2 = QString(),
             const QString &name = QStringLiteral("Книга"))
{
    // KOD and CODE2 carry CHECKING and are the codes an existing book is looked up by; NAME and
    // REGION are plain values here. The number is put in first, then the three strings in one arg
    // call, so a percent sign inside a string is not taken for a place marker.
    return QStringLiteral("<TST_IMP_BOOK><ID>%1</ID><TABLENAMEINFO>Книги</TABLENAMEINFO><KOD CHECKING=\"true\">%2</KOD>"
                          "<CODE2 CHECKING=\"true\">%3</CODE2><NAME>%4</NAME><REGION></REGION></TST_IMP_BOOK>")
        .arg(id)
        .arg(kod, code2, name);
}

QString Doc(int id, const QString &book, const QString &info = QStringLiteral("Заказ"))
{
    // BOOK_ID holds the book's identifier in the sender's numbering, and TABLE says where to
    // resolve it: Doc(21, "12") refers to the record made by Book(12, ...), and the import has to
    // replace 12 by the local identifier. The date, amount and quantity are fixed and come back in
    // the checks of the first test.
    return QStringLiteral("<TST_IMP_DOC><ID>%1</ID><TABLENAMEINFO>Заказы</TABLENAMEINFO><BOOK_ID "
                          "TABLE=\"TST_IMP_BOOK\">%2</BOOK_ID><INFO>%3</INFO><DAT>14.12.2026 10:30:00</DAT>"
                          "<AMOUNT>12.5</AMOUNT><QTY>7</QTY></TST_IMP_DOC>")
        .arg(id)
        .arg(book, info);
}

QString Document(const QStringList &nsi, const QStringList &docs, const QString &sender = Sender,
                 const QString &prolog = QString())
{
    // The parts are joined as they are, without escaping, so a caller can pass broken records or a
    // document type as the prolog, which lands between the XML declaration and the root. The fixed
    // num 42 and the date return in the link rows, and "Офис 2" with "Петров" in the notice title
    // "Импорт Офис 2 Петров".
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + prolog +
           QStringLiteral("<file><caption>Обмен</caption><num>42</num><sender>") + sender +
           QStringLiteral("</sender><dat>15.12.2026</dat><senderorg>ООО Север</senderorg><senderpdr>Офис 2</senderpdr>"
                          "<senderadress>Минск</senderadress><sendermolname>Петров</sendermolname>"
                          "<senderemail>petrov@north.by</senderemail><body><NSI>") +
           nsi.join(QString()) + QStringLiteral("</NSI><DOC>") + docs.join(QString()) +
           QStringLiteral("</DOC></body><reportinfo>Отчёт за день</reportinfo></file>");
}

// A named piece of data, used both as an entry of a packet and as a file left in the working
// folder.
struct Item
{
    QString name;
    QByteArray data;
};

} // namespace

// Drives the import from both of its inputs, packets scripted on the fake service and files
// written to the working folder, and then looks at the tables, the folders, the tray hints, the
// messages and the mail. Settings of the engine that live outside the object are changed for the
// test and put back afterwards, so tests here must not rely on what an earlier one left.
class WebImportTest : public WebServiceFixture
{
protected:
    void SetUp() override
    {
        WebServiceFixture::SetUp();
        // Packet zips with the same key, so the import can unpack what the test serves; a test
        // that empties this constant gets a refusal instead.
        Constant(QStringLiteral("SN2"), ZipKey);
        Direct(QStringLiteral("create table tst_imp_book (tst_imp_book_id numeric(18,0) not null primary key, kod "
                              "varchar(20), code2 varchar(20), name varchar(100), region varchar(20), owner "
                              "varchar(32), changetime timestamp)"));
        Direct(QStringLiteral("create table tst_imp_doc (tst_imp_doc_id numeric(18,0) not null primary key, book_id "
                              "numeric(18,0), info varchar(100), info_var varchar(100), book_var varchar(30), dat "
                              "timestamp, amount double precision, qty integer)"));
        // These three are globals shared by the whole test program. They are saved before the
        // first of them is changed, because TearDown writes back whatever was stored here.
        savedMode = UseSeparateID;
        savedPacked = PackedMode;
        savedReports = ReportsFolder;
        UseSeparateID = IDModeShared;
        // The shipped register query, copied to the disk the scripts are read from.
        const QString sync = ReadSharedText(QStringLiteral("SQL\\sys_export_from\\Sync.sql"));
        // A fatal failure in SetUp keeps the test body from running, which is better than a series
        // of import errors caused by a missing query.
        ASSERT_FALSE(sync.isEmpty());
        reports = dir.filePath(QStringLiteral("reports"));
        WriteText(reports + QStringLiteral("/SQL/sys_export_from/Sync.sql"), sync);
        // The names are written with slashes for the disk; ReadSharedText wants backslashes, so
        // the same name is converted for reading.
        for (const char *shipped : {"sequences/GetNextID.sqlib", "korvel_update/UpdateKorvelUpdateProc.sql"})
            WriteText(reports + QStringLiteral("/SQL/") + QLatin1String(shipped),
                      ReadSharedText(QStringLiteral("SQL\\") +
                                     QString::fromLatin1(shipped).replace(QLatin1Char('/'), QLatin1Char('\\'))));
        for (const auto &script : Scripts)
            WriteScript(script.first, script.second);
        PackedMode = false;
        ReportsFolder = reports;
        // An empty service unless a test serves packets.
        fake.Script(QStringLiteral("GetData"), QStringLiteral("GetRprts"), SoapFake::Data(QString()));
        // Keeps each call as caption|position|percent, for example "...Всего НСИ 2|1|50" for
        // position 1 of 2. The lambda holds this, so it must not outlive the fixture.
        MainSession->OnProgress = [this](TDMSession *, const QString &caption, int position, quint16 percent, bool &) {
            progress << QStringLiteral("%1|%2|%3").arg(caption).arg(position).arg(percent);
        };
    }
    void TearDown() override
    {
        // Removed first: the handler refers to this object, and the session must not call it once
        // the fixture is being taken down. The base class is closed last, after the globals are
        // back.
        MainSession->OnProgress = nullptr;
        UseSeparateID = savedMode;
        PackedMode = savedPacked;
        ReportsFolder = savedReports;
        WebServiceFixture::TearDown();
    }

    // Creates the parent folders as needed. A failed ASSERT leaves only this helper and not the
    // calling test, which is also why the function returns void: the macro needs that.
    static void WriteText(const QString &path, const QString &text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // Puts the text where the disk mode looks for it, one folder per sender: for the default
    // sender the name TST_IMP_BOOK.InsertByKodValue becomes
    // SQL/sys_export_to/OFC1/TST_IMP_BOOK.InsertByKodValue.sql under the reports folder.
    void WriteScript(const QString &name, const QString &text, const QString &sender = Sender)
    {
        WriteText(reports + QStringLiteral("/SQL/sys_export_to/") + sender + QLatin1Char('/') + name +
                      QStringLiteral(".sql"),
                  text);
    }

    // A packet of the service: the files zipped with the SN2 password, in Base64.
    QString Packet(const QList<Item> &items)
    {
        const QString staging = dir.filePath(QStringLiteral("packet"));
        // The helper may be called more than once in a test, so files of an earlier packet are
        // removed before the new ones are written.
        QDir(staging).removeRecursively();
        QDir().mkpath(staging);
        QStringList files;
        for (const Item &item : items) {
            files << QDir(staging).filePath(item.name);
            QFile file(files.last());
            // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
            // form. The file closes at the end of the round, so its data is on disk before
            // ZipFileList reads it.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(item.data);
        }
        const QString zip = dir.filePath(QStringLiteral("packet.zip"));
        // An archive from an earlier call is deleted so that the new packet holds the given items
        // alone.
        QFile::remove(zip);
        ZipFileList(zip, files, ZipKey);
        return QString::fromLatin1(Base64EncodeBytes(ReadAll(zip)));
    }
    // A packet as a hostile peer writes it: item names as given, no password.
    QString RawPacket(const QList<Item> &items)
    {
        const QString zip = dir.filePath(QStringLiteral("raw.zip"));
        QFile::remove(zip);
        // Written with QuaZip directly, because the entry name goes into the archive exactly as
        // given. A name such as ../evil.xml would be resolved to another place if it first had to
        // exist as a staging file.
        QuaZip archive(zip);
        EXPECT_TRUE(archive.open(QuaZip::mdCreate));
        for (const Item &item : items) {
            QuaZipFile file(&archive);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(item.name)));
            file.write(item.data);
            // QuaZip writes one entry at a time, so this one is closed before the next is opened.
            file.close();
        }
        // The directory of a zip is written when the archive is closed; read earlier, the file
        // would be incomplete.
        archive.close();
        return QString::fromLatin1(Base64EncodeBytes(ReadAll(zip)));
    }
    // The service has this packet once, then nothing.
    void Serve(const QString &packet, const QString &number)
    {
        // The import asks again after a packet until the service has no more, so the second answer
        // is empty; with one answer repeated for ever the same packet would come back. The
        // confirmation has its own reply, and tests compare its data element with the number given
        // here.
        fake.ScriptSequence(QStringLiteral("GetData"), QStringLiteral("GetRprts"),
                            {SoapFake::Data(packet, number), SoapFake::Data(QString())});
        fake.Script(QStringLiteral("ConfirmGetData"), QStringLiteral("ConfGetRprts"),
                    SoapFake::Answer(QStringLiteral("ConfirmGetData"), QStringLiteral("OK")));
    }

    // Runs one import of the chosen kind against the fake service and the working folder. Without
    // a user group the result is reported by tray hints, which is what the tests without one read;
    // with a group it goes out as messages, apart from the empty import of the first kind.
    bool Load(TExchangeImportKind kind, TObjectID userGroup = TObjectID(), TObjectID mailList = TObjectID(),
              int onlyError = 0)
    {
        return kind == Links
                   ? LoadObjectFromXml(jobs->Context(), fake.Url(), outDir, QString(), userGroup, mailList, onlyError)
                   : LoadObjectFromXmlProc(jobs->Context(), fake.Url(), outDir, QString(), userGroup, mailList,
                                           onlyError);
    }

    QString Text(const QString &sql) { return Scalar(sql).toString(); }
    // The default condition is true for every row, so a call without arguments counts the whole
    // link table.
    int LinkRows(const QString &condition = QStringLiteral("0=0"))
    {
        return Rows(QStringLiteral("sys_export_from"), condition);
    }
    // Everything the import may have changed.
    QString State()
    {
        // Joins row counts with identifiers and codes into one string: a single book 500 with kod
        // A1 gives "1/500A1" for its table. The list of an empty table is null, and null would
        // swallow the whole expression, hence coalesce. Of the link table only the count is taken,
        // and changed values in other columns do not show.
        return Text(QStringLiteral("select count(*) || '/' || coalesce(list(tst_imp_book_id || kod), '') from "
                                   "tst_imp_book")) +
               Text(QStringLiteral("select count(*) || '/' || coalesce(list(tst_imp_doc_id), '') from tst_imp_doc")) +
               Text(QStringLiteral("select count(*) from sys_export_from"));
    }
    QStringList Statuses(const QString &file)
    {
        QStringList statuses;
        const QString text = QString::fromUtf8(ReadAll(file));
        // The lazy match stops at the nearest closing tag; a greedy one would take everything
        // between the first and last status on a line as one. The statuses come in the order of
        // the records, which the tests depend on.
        QRegularExpressionMatchIterator it =
            QRegularExpression(QStringLiteral("<IMP_STATUS>(.*?)</IMP_STATUS>")).globalMatch(text);
        while (it.hasNext())
            statuses << it.next().captured(1);
        return statuses;
    }

    int savedMode = 0;
    bool savedPacked = true;
    QString savedReports;
    QString reports;
    QStringList progress;
};

// Follows one packet through a stored job. The first file holds two books, one known here by its
// code and one new; the second holds a document that refers to the new one by the sender's number.
// It therefore imports only if the files are taken in order and the links of the first are visible
// to the second.
TEST_F(WebImportTest, AJobReceivesAPacketImportsItsRecordsArchivesAndReports)
{
    // Has the code A1 of the sender's book 11, so that book must be linked to 500 and not inserted
    // again.
    Direct(QStringLiteral("insert into tst_imp_book (tst_imp_book_id, kod, name) values (500, 'A1', 'Старая')"));
    const QString first = Document({Book(11, QStringLiteral("A1")), Book(12, QStringLiteral("N2"))}, {});
    // The apostrophe and the semicolon show the two ways a value reaches a script: a parameter
    // keeps both, while the variable pasted into the SQL text arrives with the apostrophe doubled
    // and the semicolon taken out.
    const QString second = Document({}, {Doc(21, QStringLiteral("12"), QStringLiteral("O'Brien; и сын"))});
    Serve(Packet({{QStringLiteral("ExportDocToXml_7_0002.xml"), first.toUtf8()},
                  {QStringLiteral("ExportDocToXml_8_0002.xml"), second.toUtf8()}}),
          QStringLiteral("77"));
    TFWPtr<TpdFlowMailExport> list(MailList());

    TFWPtr<TpdKorvelUpdate> job(New<TpdKorvelUpdate>(jobs));
    // The job's name is also the name under which the import procedure is registered, so it
    // decides what Run starts.
    job->SetName(QStringLiteral("LoadObjectFromXml"));
    job->SetNameRus(QStringLiteral("Получение"));
    job->SetURL(fake.Url());
    job->SetPath(outDir);
    job->SetUserMessage(QStringLiteral("ANNA"));
    job->SetFlowMailExpId(list->GetID());
    job->Save();
    jobs->Commit();
    job->Run();

    // The match by code is linked; the new record got the next identifier.
    const QString newBook = Text(QStringLiteral("select tst_imp_book_id from tst_imp_book where kod = 'N2'"));
    // The identifier is pasted into the conditions below; an empty one would turn them into broken
    // SQL instead of a plain failure.
    ASSERT_FALSE(newBook.isEmpty());
    EXPECT_EQ(Text(QStringLiteral("select owner from tst_imp_book where kod = 'N2'")), QStringLiteral("ANNA"));
    // The link row ties the sender's number to the local one and carries the number and date of
    // the file. A reference record is stored with rec_type 1, and the document further down with
    // 0.
    EXPECT_EQ(LinkRows(QStringLiteral("org_kod = 'OFC1' and table_name = 'TST_IMP_BOOK' and id_from = 11 and id_to = "
                                      "500 and rec_type = 1 and num = 42 and dat = '15.12.2026'")),
              1);
    EXPECT_EQ(LinkRows(QStringLiteral("table_name = 'TST_IMP_BOOK' and id_from = 12 and rec_type = 1 and id_to = ") +
                       newBook),
              1);
    // The document refers to the local record; its values came as parameters,
    // the variable with ";" removed and quotes doubled.
    EXPECT_EQ(Text(QStringLiteral("select book_id || '|' || info || '|' || info_var || '|' || book_var || '|' || qty "
                                  "from tst_imp_doc")),
              newBook + QStringLiteral("|O'Brien; и сын|O''Brien и сын|") + newBook + QStringLiteral("|7"));
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select amount from tst_imp_doc")).toDouble(), 12.5);
    // The hour alone is enough to show that the time part of "14.12.2026 10:30:00" was kept and
    // not cut to a date.
    EXPECT_EQ(Text(QStringLiteral("select extract(hour from dat) from tst_imp_doc")), QStringLiteral("10"));
    EXPECT_EQ(LinkRows(QStringLiteral("table_name = 'TST_IMP_DOC' and id_from = 21 and rec_type = 0")), 1);

    // Received, confirmed, archived: the packet holds the archive copies with
    // their statuses; nothing is left in the working folder.
    const QList<SoapFake::Request> confirmed = fake.Requests(QStringLiteral("ConfirmGetData"));
    // One confirmation for the one packet, with the number it was served under; the two GetData
    // requests are the packet and the empty answer that ends the loop.
    ASSERT_EQ(confirmed.size(), 1);
    EXPECT_EQ(confirmed.first().Element(QStringLiteral("data")), QStringLiteral("77"));
    EXPECT_EQ(fake.Requests(QStringLiteral("GetData")).size(), 2);
    EXPECT_EQ(Files(outDir), QStringList());
    EXPECT_EQ(Files(archiveDir), QStringList{QStringLiteral("xml_77.zip")});
    const QString unpacked = dir.filePath(QStringLiteral("unpacked"));
    const QStringList copies =
        UnzipFiles(QDir(archiveDir).filePath(QStringLiteral("xml_77.zip")), unpacked, QString(), ZipKey)
            .split(QLatin1Char(','));
    ASSERT_EQ(copies.size(), 2);
    // The digits of the name are not known beforehand, so only the shape is checked: six groups of
    // two digits, then 0 or 1 for the place of the file in the packet.
    const QRegularExpression copyName(QStringLiteral("^\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_[01]\\.xml$"));
    EXPECT_TRUE(copyName.match(copies.at(0)).hasMatch()) << copies.at(0).toStdString();
    EXPECT_TRUE(copies.at(0).endsWith(QStringLiteral("_0.xml")));
    // One status per record in file order: book 11 was found by its code, book 12 was inserted.
    EXPECT_EQ(Statuses(QDir(unpacked).filePath(copies.at(0))),
              QStringList({QStringLiteral("Найдено соответствие. Поле: KOD Значение: A1"),
                           QStringLiteral("Добавлена новая запись")}));
    EXPECT_EQ(Statuses(QDir(unpacked).filePath(copies.at(1))), QStringList{QStringLiteral("Добавлена новая запись")});

    EXPECT_EQ(Rows(QStringLiteral("flow_import_log"),
                   QStringLiteral("description = 'Получение XML-документов от Web-сервиса.' and file_path like "
                                  "'%xml_77.zip'")),
              1);
    // The counts cover the whole run, not one file: two books from the first file and one document
    // from the second give a single message.
    EXPECT_EQ(Messages(QStringLiteral("info = 'Импорт Офис 2 Петров' and gtype = 0 and user_get_id = 901 and "
                                      "content = 'Процедура завершена успешно.\r\nВсего импортировано НСИ: 2 "
                                      "Документов: 1\r\nПодробная информация содержиться в логе импорта'")),
              1);
    EXPECT_TRUE(hints.isEmpty()) << hints.value(0).text.toStdString();
    ASSERT_EQ(smtp.Messages().size(), 1);
    EXPECT_TRUE(smtp.Messages().first().contains("boss@korvel.by"));
    EXPECT_FALSE(
        Scalar(QStringLiteral("select date_done from korvel_update where korvel_update_id = ") + IDToStr(job->GetID()))
            .isNull());
    // Position 1 of 2 makes 50 percent, so the first book is reported as position 0. The single
    // document gives 0 and 0 in the same way.
    EXPECT_TRUE(progress.contains(QStringLiteral("Импорт НСИ (Книги). Всего НСИ 2|1|50")));
    EXPECT_TRUE(progress.contains(QStringLiteral("Импорт док-тов (Заказы). Всего записей 1|0|0")));
    EXPECT_FALSE(Everything().contains(ServerPassword));
}

TEST_F(WebImportTest, LeftFilesRepeatedExportsSecondCodesCodeSetsAndIdentifierModes)
{
    // Two books for two ways of matching: 600 can be found by its second code alone, 700 both by
    // its code and by the pair of name and region.
    Direct(QStringLiteral("insert into tst_imp_book (tst_imp_book_id, kod, code2, name, region) values (600, 'X', "
                          "'B7', 'Вторая', 'R')"));
    Direct(QStringLiteral("insert into tst_imp_book (tst_imp_book_id, kod, name, region) values (700, 'Y', 'Набор', "
                          "'R9')"));
    // Rows for the mode that takes identifiers from the sequences table, named S_ and the table.
    // The values lie far apart from those of the other modes, so the expected 5000001 cannot come
    // from another source by chance. The link table and the import log draw identifiers as well
    // and need rows of their own.
    Direct(QStringLiteral("insert into sequences (id, name, fvalue) values (1, 'S_TST_IMP_BOOK', 5000000)"));
    Direct(QStringLiteral("insert into sequences (id, name, fvalue) values (2, 'S_SYS_EXPORT_FROM', 6000000)"));
    Direct(QStringLiteral("insert into sequences (id, name, fvalue) values (3, 'S_FLOW_IMPORT_LOG', 7000000)"));
    // A field with CHECKING is searched by itself, while the fields with CHECKINGARRAY are
    // searched together by the script ending in CreateByKodValueArray. This record has both, and
    // both find book 700.
    const QString codeSet = QStringLiteral("<TST_IMP_BOOK><ID>33</ID><KOD CHECKING=\"true\">Y</KOD><NAME "
                                           "CHECKINGARRAY=\"true\">Набор</NAME><REGION "
                                           "CHECKINGARRAY=\"true\">R9</REGION></TST_IMP_BOOK>");
    // The first code of book 31 is empty, so the match has to come from CODE2, as the status below
    // confirms.
    WriteXml(QStringLiteral("left.xml"), Document({Book(31, QString(), QStringLiteral("B7")), codeSet}, {}));
    // A name the archive already holds: both copies are kept.
    WriteText(QDir(archiveDir).filePath(QStringLiteral("left.xml")), QStringLiteral("earlier"));

    // The service has nothing, yet the result is true: a file found in the working folder is
    // enough for a run.
    EXPECT_TRUE(Load(Links, TObjectID::fromInt(902)));
    EXPECT_EQ(LinkRows(QStringLiteral("id_from = 31 and id_to = 600")), 1);
    // A single code and the code set both matched: two links.
    EXPECT_EQ(LinkRows(QStringLiteral("id_from = 33 and id_to = 700")), 2);
    EXPECT_EQ(fake.Requests(QStringLiteral("ConfirmGetData")).size(), 0);
    // No packet came: the copy stays in the archive folder as it is.
    EXPECT_EQ(Files(archiveDir), QStringList({QStringLiteral("left.xml"), QStringLiteral("left_1.xml")}));
    // The archive already had a file of this name; it keeps its content, and the new copy gets the
    // suffix _1.
    EXPECT_EQ(ReadAll(QDir(archiveDir).filePath(QStringLiteral("left.xml"))), QByteArray("earlier"));
    EXPECT_EQ(Statuses(QDir(archiveDir).filePath(QStringLiteral("left_1.xml"))),
              QStringList({QStringLiteral("Найдено соответствие. Поле: CODE2 Значение: B7"),
                           QStringLiteral("Найдено соответствие. Поле: KOD Значение: Y"),
                           QStringLiteral("Найдено соответствие. Поле: NAME Значение: Набор")}));

    // The same export again: nothing but the status, also with changed values.
    const QString before = State();
    // Book 31 is linked by the first file, so its number alone makes this a repeat. The code ZZ
    // matches no book, and without the link a new record would have been inserted.
    WriteXml(QStringLiteral("again.xml"), Document({Book(31, QStringLiteral("ZZ"), QStringLiteral("ZZ"))}, {}));
    EXPECT_TRUE(Load(Links));
    EXPECT_EQ(State(), before);

    // New records in every identifier mode.
    // (The shared sequence hands out blocks: the identifier lies within the
    // reserved part.)
    const struct
    {
        int mode;
        int id;
        QString sequence; // its value after the import, when the identifier is that value
        QString expected;
    } modes[] = {
        {IDModeShared, 41, QString(), QString()},
        {IDModePerTable, 42, QStringLiteral("OBJECTID_TST_IMP_BOOK"), QString()},
        {IDModeSequenceBook, 43, QString(), QStringLiteral("5000001")},
    };
    // The per-table sequences start past what the shared one handed out.
    for (const char *table : {"TST_IMP_BOOK", "sys_export_from"})
        jobs->GetSequenceValue(QStringLiteral("OBJECTID_") + QLatin1String(table), 3000000);
    // Each mode imports one new book, coded M41, M42 and M43, and the identifier is compared in
    // the way its mode allows: with the current value of a sequence, with a fixed number, or with
    // an upper bound.
    for (const auto &m : modes) {
        SCOPED_TRACE(m.mode);
        UseSeparateID = m.mode;
        WriteXml(QStringLiteral("new.xml"), Document({Book(m.id, QStringLiteral("M%1").arg(m.id))}, {}));
        hints.clear();
        // The text of the last hint is added to the failure, because Load itself returns just
        // false and the reason is told in the tray.
        ASSERT_TRUE(Load(Links)) << (hints.isEmpty() ? std::string() : hints.last().text.toStdString());
        // The identifier is taken from the link and then used to find the book, so the check fails
        // if link and record were given different numbers.
        const QString id = Text(QStringLiteral("select id_to from sys_export_from where id_from = %1").arg(m.id));
        EXPECT_EQ(Text(QStringLiteral("select kod from tst_imp_book where tst_imp_book_id = ") + id),
                  QStringLiteral("M%1").arg(m.id));
        // A step of 0 reads the sequence without moving it. For the per-table mode the value must
        // equal the identifier just given out, since nothing was reserved ahead.
        if (!m.sequence.isEmpty())
            EXPECT_EQ(id, IDToStr(jobs->GetSequenceValue(m.sequence, 0)));
        else if (!m.expected.isEmpty())
            EXPECT_EQ(id, m.expected);
        else
            EXPECT_LE(StrToID(id), jobs->GetSequenceValue(QStringLiteral("OBJECTID"), 0));
    }
}

TEST_F(WebImportTest, AFailureMidFileLeavesNothingMarksTheFileBadAndAFixedFileImportsClean)
{
    // The number 99 is the sender's identifier of a book that is neither in the file nor linked
    // earlier.
    const QString unresolved = QStringLiteral("Ошибка! Неопределен идентификатор для справочника. \r\nТаблица "
                                              "TST_IMP_BOOK код офиса OFC1 ID_FROM=99");
    const struct
    {
        const char *name;
        TExchangeImportKind kind;
        // May be null; it makes a change that the case needs, after the mode has been reset to the
        // shared one.
        std::function<void()> prepare;
        QString broken; // the failing document
        // Empty when the cause lies in the settings and not in the document; such a case ends
        // after its failing half.
        QString fixed;  // the same after the fix
        QString error;
    } cases[] = {
        {"unresolved reference", Links, nullptr,
         Document({Book(51, QStringLiteral("K51"))}, {Doc(52, QStringLiteral("99"))}),
         Document({Book(51, QStringLiteral("K51")), Book(99, QStringLiteral("K99"))}, {Doc(52, QStringLiteral("99"))}),
         unresolved},
        {"unresolved reference, proc scripts", Proc, nullptr,
         Document({Book(51, QStringLiteral("K51"))}, {Doc(52, QStringLiteral("99"))}),
         Document({Book(51, QStringLiteral("K51")), Book(99, QStringLiteral("K99"))}, {Doc(52, QStringLiteral("99"))}),
         unresolved},
        {"no ID", Links, nullptr,
         Document({Book(51, QStringLiteral("K51")), QStringLiteral("<TST_IMP_BOOK><ID></ID></TST_IMP_BOOK>")}, {}),
         Document({Book(51, QStringLiteral("K51"))}, {}), QStringLiteral("Ошибка загрузки поле ID неопеределено")},
        {"no sequence", Links, [] { UseSeparateID = IDModeSequenceBook; },
         Document({Book(51, QStringLiteral("K51"))}, {}), QString(),
         QStringLiteral("Последовательность S_TST_IMP_BOOK не найдена.")},
    };
    TFWPtr<TpdFlowMailExport> list(MailList());
    int mails = 0;
    // Every case first runs the broken file and compares the state, then, if there is a repaired
    // one, imports it under the same name. The second half would go wrong if the first had left a
    // record or a link behind, because the book would then count as a repeat.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UseSeparateID = IDModeShared;
        if (c.prepare)
            c.prepare();
        hints.clear();
        const QString before = State();
        WriteXml(QStringLiteral("doc.xml"), c.broken);

        EXPECT_FALSE(Load(c.kind, TObjectID(), list->GetID(), 1));
        // In the first cases the good book 51 stands before the failing record, so an equal state
        // shows that work already done on the file was taken back.
        EXPECT_EQ(State(), before);
        const QStringList left = Files(outDir);
        ASSERT_EQ(left.size(), 1);
        EXPECT_TRUE(left.first().endsWith(QStringLiteral(".bad")));
        ASSERT_EQ(hints.size(), 1); // the error notice, no completion notice
        EXPECT_EQ(hints.first().title, QStringLiteral("Импорт данных"));
        EXPECT_EQ(hints.first().text, QStringLiteral("Ошибка импорта их XML.\r\n") + c.error);
        EXPECT_EQ(hints.first().icon, 3);
        // The error mail goes whatever the only-errors flag says, with the
        // failed file, to the list alone (never to the file's sender).
        ASSERT_EQ(smtp.Messages().size(), ++mails);
        const QByteArray mail = smtp.Messages().last();
        EXPECT_FALSE(smtp.Transcript().contains("petrov@north.by"));
        EXPECT_TRUE(mail.contains("doc.xml"));
        // Removed so that the next check of the folder sees the files of its own run alone.
        QFile::remove(QDir(outDir).filePath(left.first()));

        if (c.fixed.isEmpty())
            continue;
        WriteXml(QStringLiteral("doc.xml"), c.fixed);
        hints.clear();
        EXPECT_TRUE(Load(c.kind, TObjectID(), list->GetID(), 1));
        EXPECT_EQ(Files(outDir), QStringList());
        // One notice again, but this time the completion, with the sender's office and name in the
        // title instead of the general one.
        ASSERT_EQ(hints.size(), 1);
        EXPECT_EQ(hints.first().title, QStringLiteral("Импорт Офис 2 Петров"));
        EXPECT_EQ(LinkRows(QStringLiteral("id_from = 51")), 1);
        // The next case uses the same numbers 51, 52 and 99; with the links still there, its
        // records would be skipped as repeats and the failure would not appear.
        Direct(QStringLiteral("delete from tst_imp_doc"));
        Direct(QStringLiteral("delete from tst_imp_book"));
        Direct(QStringLiteral("delete from sys_export_from"));
    }
}

// An identifier that is no number would be read as 0, and a second such
// record would pass as a repeat of the first: the document is refused with
// the record and the field named, before anything is written (not even a
// sequence moves).
TEST_F(WebImportTest, IdentifiersThatAreNoNumbersRefuseTheWholeFile)
{
    // Book takes a number, so records with an arbitrary text as identifier need a template of
    // their own. The same goes for the document below, whose reference is free text too.
    const auto book = [](const QString &id, const QString &kod) {
        return QStringLiteral("<TST_IMP_BOOK><ID>%1</ID><KOD CHECKING=\"true\">%2</KOD><NAME>Книга</NAME>"
                              "</TST_IMP_BOOK>")
            .arg(id, kod);
    };
    const auto doc = [](const QString &id, const QString &bookRef) {
        return QStringLiteral("<TST_IMP_DOC><ID>%1</ID><BOOK_ID TABLE=\"TST_IMP_BOOK\">%2</BOOK_ID><INFO>И</INFO>"
                              "</TST_IMP_DOC>")
            .arg(id, bookRef);
    };
    // Stands before the bad record in each case. If the identifiers were checked record by record
    // during the writing, this book would already have drawn an identifier when the error came.
    const QString good = book(QStringLiteral("31"), QStringLiteral("G31"));
    const struct
    {
        const char *name;
        TExchangeImportKind kind;
        QString document;
        QString error;
    } cases[] = {
        {"two books named by words", Links,
         Document({good, book(QStringLiteral("abc"), QStringLiteral("W1")),
                   book(QStringLiteral("xyz"), QStringLiteral("W2"))},
                  {}),
         QStringLiteral("Ошибка загрузки записи TST_IMP_BOOK: поле ID содержит не число \"abc\"")},
        {"proc scripts", Proc, Document({good, book(QStringLiteral("1x"), QStringLiteral("W1"))}, {}),
         QStringLiteral("Ошибка загрузки записи TST_IMP_BOOK: поле ID содержит не число \"1x\"")},
        {"document after good books", Links,
         Document({good},
                  {doc(QStringLiteral("7"), QStringLiteral("31")), doc(QStringLiteral("--"), QStringLiteral("31"))}),
         QStringLiteral("Ошибка загрузки записи TST_IMP_DOC: поле ID содержит не число \"--\"")},
        {"reference", Links, Document({good}, {doc(QStringLiteral("8"), QStringLiteral("31 OR 1=1"))}),
         QStringLiteral("Ошибка загрузки записи TST_IMP_DOC: поле BOOK_ID содержит не число \"31 OR 1=1\"")},
    };
    // Lists each sequence as name=value. State covers the rows alone, so a number drawn for a
    // record that was never inserted would go unnoticed without this.
    const auto sequences = [this] {
        return Text(QStringLiteral("select count(*) || '/' || coalesce(list(name || '=' || fvalue), '') from "
                                   "sequences"));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hints.clear();
        const QString before = State();
        const QString sequencesBefore = sequences();
        WriteXml(QStringLiteral("ids.xml"), c.document);

        EXPECT_FALSE(Load(c.kind));
        EXPECT_EQ(State(), before);
        EXPECT_EQ(sequences(), sequencesBefore);
        // The refused file keeps its name and gets the ending .bad in place of .xml, so ids.xml is
        // found as ids.bad.
        EXPECT_EQ(Files(outDir), QStringList{QStringLiteral("ids.bad")});
        ASSERT_EQ(hints.size(), 1);
        EXPECT_EQ(hints.first().text, QStringLiteral("Ошибка импорта их XML.\r\n") + c.error);
        QFile::remove(QDir(outDir).filePath(QStringLiteral("ids.bad")));
    }
    // Numbers as senders write them still pass.
    WriteXml(QStringLiteral("ids.xml"), Document({book(QStringLiteral(" 32 "), QStringLiteral("N32")),
                                                  book(QStringLiteral("33,0"), QStringLiteral("N33"))},
                                                 {doc(QStringLiteral("34"), QStringLiteral("32"))}));
    EXPECT_TRUE(Load(Links)) << (hints.isEmpty() ? std::string() : hints.last().text.toStdString());
    // Three links under plain numbers: " 32 " was read without its blanks and "33,0" as 33. The
    // document's reference "32" has to meet the book written as " 32 ", so both sides are brought
    // to the same form.
    EXPECT_EQ(LinkRows(QStringLiteral("id_from in (32, 33, 34)")), 3);
}

// The failure mail carries this office's log: it goes to the mailing list's
// own addresses (its copy address included) whatever the received file says,
// and the log's secrets are masked in it.
TEST_F(WebImportTest, TheFailureMailGoesToTheListOnlyWithTheLogMasked)
{
    // The failure mail attaches errors.log from the program folder, so the test points that folder
    // at its own directory. The scope guard puts the old one back even when an ASSERT leaves the
    // test early.
    const QString program = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(program);
    const QString savedProgram = ProgramFolder();
    SetProgramFolder(program);
    const auto restore = qScopeGuard([&] { SetProgramFolder(savedProgram); });
    {
        QFile log(QDir(program).filePath(QStringLiteral("errors.log")));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        // The program writes its log in Windows-1251.
        log.write(ToCp1251(QStringLiteral("\r\nОшибка произошла: '05.03.2024 14:07:09'\r\nПользователь: ANNA\r\n"
                                          "Параметры сессии:\r\nUSER NAME=SYSDBA\r\nPASSWORD=log-secret-1\r\n"
                                          "ISC_PASSWORD=log-secret-2\r\nSQL строка:\r\nalter user anna password "
                                          "'log-secret-3'\r\nСообщение : \r\nlock conflict\r\n\r\n")));
    }
    TFWPtr<TpdFlowMailExport> list(MailList());
    // The copy address is stored in the working session and committed, because the import runs in
    // the jobs session and has to read it from the database.
    list->SetCCAddress(QStringLiteral("audit@korvel.by"));
    list->Save();
    session->Commit();

    // Three forms of sender address: two addresses in one field, text that is no address, and a
    // line break followed by a header line.
    const QString odd[] = {
        QStringLiteral("petrov@north.by, spy@evil.example"),
        QStringLiteral("not an address;;<>"),
        QStringLiteral("a@evil.example\nBcc: b@evil.example"),
    };
    int mails = 0;
    for (const QString &senderEmail : odd) {
        SCOPED_TRACE(senderEmail.toStdString());
        QString document = Document({QStringLiteral("<TST_IMP_BOOK><ID>x</ID></TST_IMP_BOOK>")}, {});
        // Escaping keeps the document well-formed: the "<>" of the second value would otherwise
        // break the XML, and the address would not be read at all.
        document.replace(QStringLiteral("petrov@north.by"), senderEmail.toHtmlEscaped());
        WriteXml(QStringLiteral("mail.xml"), document);
        // The transcript grows with every mail, so its length before the run is needed to cut out
        // the conversation of this one.
        const QByteArray before = smtp.Transcript();

        EXPECT_FALSE(Load(Links, TObjectID(), list->GetID(), 1));
        ASSERT_EQ(smtp.Messages().size(), ++mails);
        const QByteArray talk = smtp.Transcript().mid(before.size());
        // Taken from the RCPT commands and not from the message headers, since a blind copy would
        // show up here and nowhere in the message text.
        QList<QByteArray> recipients;
        for (const QByteArray &line : talk.split('\n'))
            if (line.startsWith("RCPT"))
                recipients << line.trimmed();
        EXPECT_EQ(recipients, (QList<QByteArray>{"RCPT TO:<boss@korvel.by>", "RCPT TO:<audit@korvel.by>"}));
        EXPECT_FALSE(talk.contains("evil.example"));
        EXPECT_FALSE(talk.contains("petrov@north.by"));

        // The attached log, masked; the log itself stays as it was.
        const QByteArray mail = smtp.Messages().last();
        // The attachment is cut out by hand: from its file name to the blank line that ends the
        // headers of the part, plus the four characters of that blank line, up to the next
        // boundary. The content between them is Base64.
        const qsizetype part = mail.indexOf("filename=\"errors.log\"");
        ASSERT_GE(part, 0);
        const qsizetype start = mail.indexOf("\r\n\r\n", part) + 4;
        const QByteArray attached = QByteArray::fromBase64(mail.mid(start, mail.indexOf("\r\n--", start) - start));
        EXPECT_TRUE(attached.contains("USER NAME=SYSDBA"));
        EXPECT_TRUE(attached.contains("PASSWORD=*\r\nISC_PASSWORD=*\r\n"));
        EXPECT_TRUE(attached.contains("alter user anna password '*'"));
        // The three planted values share the beginning "log-secret", so one search covers the two
        // settings and the literal in the SQL text.
        EXPECT_FALSE(attached.contains("log-secret")) << attached.toStdString();
        EXPECT_FALSE(mail.contains("log-secret"));
        // Masking applies to the copy in the mail; the log on disk still has the original lines.
        EXPECT_TRUE(ReadAll(QDir(program).filePath(QStringLiteral("errors.log"))).contains("log-secret-1"));
        QFile::remove(QDir(outDir).filePath(QStringLiteral("mail.bad")));
    }
}

// In this kind the scripts choose the identifiers, by adding a fixed amount to the sender's
// number: 5000 for books, 6000 for documents and 7000 for fiscal operations. So 62 becomes 5062,
// 63 becomes 6063 and 71 becomes 7071.
TEST_F(WebImportTest, ProcScriptsMakeIdentifiersAndLinksThemselves)
{
    Direct(QStringLiteral("insert into tst_imp_book (tst_imp_book_id, kod, name) values (500, 'A1', 'Старая')"));
    // The book 404 is neither in the file nor linked, the same situation that makes an ordinary
    // document fail.
    const QString fiscal = QStringLiteral("<FISCAL_OPERATIONS><ID>71</ID><BOOK_ID TABLE=\"TST_IMP_BOOK\">404</BOOK_ID>"
                                          "<INFO>Чек</INFO></FISCAL_OPERATIONS>");
    WriteXml(QStringLiteral("proc.xml"), Document({Book(61, QStringLiteral("A1")), Book(62, QStringLiteral("P2"))},
                                                  {Doc(63, QStringLiteral("62"), QStringLiteral("a'b;c")), fiscal}));
    EXPECT_TRUE(Load(Proc, TObjectID::fromInt(902)));
    // Book 61 was found by its code, so no insert script ran for it; its link comes from the
    // script SysExportToProc.InsertNew, which also stores the number of the file.
    EXPECT_EQ(LinkRows(QStringLiteral("id_from = 61 and id_to = 500 and rec_type = 1 and num = 42")), 1);
    EXPECT_EQ(Text(QStringLiteral("select kod from tst_imp_book where tst_imp_book_id = 5062")), QStringLiteral("P2"));
    // The second kind passes no value as a variable; the reference comes bound.
    EXPECT_EQ(Text(QStringLiteral("select book_id || '|' || info || '|' || coalesce(info_var, '-') from tst_imp_doc "
                                  "where tst_imp_doc_id = 6063")),
              QStringLiteral("5062|a'b;c|"));
    // An unknown reference of a fiscal operation is left out, not an error.
    EXPECT_EQ(Text(QStringLiteral("select info from tst_imp_doc where tst_imp_doc_id = 7071")), QStringLiteral("Чек"));
    // Matched and inserted books are counted alike, 61 and 62, and the fiscal operation counts as
    // a document beside 63.
    EXPECT_EQ(Messages(QStringLiteral("info = 'Импорт Офис 2 Петров' and gtype = 0 and content starting with "
                                      "'Процедура завершена успешно.\r\nВсего импортировано НСИ: 2 Документов: 2'")),
              1);
}

TEST_F(WebImportTest, NothingImportedIsToldByTrayOnlyInTheFirstKind)
{
    for (const TExchangeImportKind kind : {Links, Proc}) {
        SCOPED_TRACE(int(kind));
        hints.clear();
        // Cleared in every round so that the count of messages belongs to the kind being tested;
        // recipients go before the messages they belong to.
        Direct(QStringLiteral("delete from korvel_message_recipient"));
        Direct(QStringLiteral("delete from korvel_message"));
        WriteXml(QStringLiteral("empty.xml"), Document({}, {}));
        // A file without records is still a file taken, so the result is true in both kinds; only
        // the way of telling the user differs.
        EXPECT_TRUE(Load(kind, TObjectID::fromInt(902)));
        const QString text = QStringLiteral("Процедура завершена успешно.\r\nВсего импортировано НСИ: 0 Документов: "
                                            "0\r\nПодробная информация содержиться в логе импорта");
        if (kind == Links) {
            ASSERT_EQ(hints.size(), 1);
            EXPECT_EQ(hints.first().text, text);
            EXPECT_EQ(hints.first().icon, 1);
            EXPECT_EQ(Messages(QStringLiteral("0=0")), 0);
        } else {
            EXPECT_TRUE(hints.isEmpty());
            EXPECT_EQ(Messages(QStringLiteral("content = '") + text + QLatin1Char('\'')), 1);
        }
    }
    // Nothing at the service and nothing in the folder: no notice, False.
    hints.clear();
    // The earlier runs moved their files out of the folder, so this time there is no input at all.
    // That is told apart from an empty file by the false result and the missing notice.
    EXPECT_FALSE(Load(Links, TObjectID::fromInt(902)));
    EXPECT_TRUE(hints.isEmpty());
}

TEST_F(WebImportTest, HostilePacketsAndFilesEndAsBadAndChangeNothing)
{
    // A valid document, so if an entry that must be refused were imported after all, book G81
    // would change the state.
    const QByteArray good = Document({Book(81, QStringLiteral("G81"))}, {}).toUtf8();
    const struct
    {
        const char *name;
        QList<Item> files; // left in the folder
        QString packet;    // served
        // Compared as a beginning, so an empty text accepts whatever follows the general heading,
        // and "Файл " leaves the parser's own wording open.
        QString error;     // start of the error text
    } cases[] = {
        {"climbing item",
         {},
         RawPacket({{QStringLiteral("../evil.xml"), good}, {QStringLiteral("ok.xml"), good}}),
         QString()},
        {"sender with separators",
         {{QStringLiteral("s.xml"),
           Document({Book(81, QStringLiteral("G81"))}, {}, QStringLiteral("../OFC1")).toUtf8()}},
         QString(),
         QStringLiteral("Код отправителя \"../OFC1\" не является допустимым именем")},
        {"table name",
         {{QStringLiteral("t.xml"), Document({QStringLiteral("<A..B><ID>1</ID></A..B>")}, {}).toUtf8()}},
         QString(),
         QStringLiteral("Имя элемента \"A..B\" не является допустимым именем")},
        {"document type",
         {{QStringLiteral("d.xml"),
           Document({Book(81, QStringLiteral("&x;"))}, {}, Sender,
                    QStringLiteral("<!DOCTYPE file [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"))
               .toUtf8()}},
         QString(),
         QStringLiteral("Файл ")},
        {"not xml", {{QStringLiteral("n.xml"), QByteArray("<file><body>")}}, QString(), QStringLiteral("Файл ")},
    };
    // Taken once for all cases, as none of them may change anything; a record let through in one
    // would make the later ones fail too.
    const QString before = State();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hints.clear();
        // Removes the ".bad" file of the previous case, which would otherwise be mistaken for a
        // result of this one.
        for (const QString &name : Files(outDir))
            QFile::remove(QDir(outDir).filePath(name));
        for (const Item &item : c.files)
            WriteText(QDir(outDir).filePath(item.name), QString::fromUtf8(item.data));
        // A case without a packet sets the empty answer again, so that nothing scripted for an
        // earlier case is served.
        if (!c.packet.isEmpty())
            Serve(c.packet, QStringLiteral("90"));
        else
            fake.Script(QStringLiteral("GetData"), QStringLiteral("GetRprts"), SoapFake::Data(QString()));

        EXPECT_FALSE(Load(Links));
        EXPECT_EQ(State(), before);
        ASSERT_EQ(hints.size(), 1);
        EXPECT_EQ(hints.first().icon, 3);
        EXPECT_TRUE(hints.first().text.startsWith(QStringLiteral("Ошибка импорта их XML.\r\n") + c.error))
            << hints.first().text.toStdString();
        // The folder may also be empty here, as with a refused packet; what must not remain is a
        // file that the next run would take up again.
        for (const QString &name : Files(outDir))
            EXPECT_TRUE(name.endsWith(QStringLiteral(".bad"))) << name.toStdString();
    }
    // The refused packet is kept as ".bad" and not fetched again; nothing
    // came out of it, inside the folder or beside it.
    EXPECT_TRUE(Files(archiveDir).contains(QStringLiteral("xml_90.bad")));
    // The refused packet was confirmed as well, once. This is how the service learns not to send
    // it again.
    EXPECT_EQ(fake.Requests(QStringLiteral("ConfirmGetData")).size(), 1);
    // One level above the working folder is where the entry ../evil.xml would have ended up.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("evil.xml"))));

    // Items in sub-folders or with other endings are not taken.
    Serve(RawPacket({{QStringLiteral("sub/inner.xml"), good},
                     {QStringLiteral("notes.txt"), "x"},
                     {QStringLiteral("ok.xml"), good}}),
          QStringLiteral("91"));
    for (const QString &name : Files(outDir))
        QFile::remove(QDir(outDir).filePath(name));
    EXPECT_TRUE(Load(Links));
    // The packet has one entry that qualifies, ok.xml; it sits between none of the refused cases
    // now, so the same book 81 goes in normally.
    EXPECT_EQ(LinkRows(QStringLiteral("id_from = 81")), 1);
    // Lists folders and hidden entries too, so an unpacked sub-folder or a leftover text file
    // would be found, not just remaining documents.
    EXPECT_EQ(QDir(outDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Runs the same pair of files twice with their names swapped in order, because the files are read
// by name and a failure must not stop the good one on either side of it.
TEST_F(WebImportTest, AFileNestedTooDeepBecomesBadOnceAndTheOtherFilesImport)
{
    // A record whose field holds 50 000 levels of elements.
    const QString deep = Document({QStringLiteral("<TST_IMP_BOOK><ID>91</ID><KOD CHECKING=\"true\">D91</KOD><NAME>") +
                                   QStringLiteral("<a>").repeated(50000) + QStringLiteral("</a>").repeated(50000) +
                                   QStringLiteral("</NAME></TST_IMP_BOOK>")},
                                  {});
    // An ordinary file beside the deep one; its link is the sign that the run went on.
    const QString good = Document({Book(92, QStringLiteral("G92"))}, {});
    const struct
    {
        const char *name;
        QString deepFile;
        QString goodFile;
    } orders[] = {
        {"deep file read last", QStringLiteral("b_deep.xml"), QStringLiteral("a_good.xml")},
        {"deep file read first", QStringLiteral("a_deep.xml"), QStringLiteral("b_good.xml")},
    };
    for (const auto &order : orders) {
        SCOPED_TRACE(order.name);
        // The archive is emptied too, so copies from the first order do not pile up in the second.
        for (const QString &folder : {outDir, archiveDir})
            for (const QString &name : Files(folder))
                QFile::remove(QDir(folder).filePath(name));
        Direct(QStringLiteral("delete from tst_imp_book"));
        // The links have to go with the books: with the link of 92 left, the good file would pass
        // as a repeat in the second order and its import would prove nothing.
        Direct(QStringLiteral("delete from sys_export_from"));
        hints.clear();
        WriteXml(order.deepFile, deep);
        WriteXml(order.goodFile, good);

        // Two scheduled runs: the deep file fails the first, the second does
        // not take it again.
        Load(Links);
        Load(Links);
        EXPECT_EQ(LinkRows(QStringLiteral("id_from = 92")), 1);
        EXPECT_EQ(LinkRows(QStringLiteral("id_from = 91")), 0);
        EXPECT_EQ(Text(QStringLiteral("select count(*) from tst_imp_book where kod = 'D91'")), QStringLiteral("0"));
        // Drops the four characters of ".xml", so b_deep.xml gives b_deep.bad.
        const QString bad = order.deepFile.left(order.deepFile.size() - 4) + QStringLiteral(".bad");
        EXPECT_EQ(Files(outDir), QStringList{bad});
        // The file is renamed and not rewritten, so whoever looks into the failure finds what the
        // sender delivered.
        EXPECT_EQ(ReadAll(QDir(outDir).filePath(bad)), deep.toUtf8());
        // Counts error notices over both runs, since successful imports leave hints as well.
        // Exactly one means that the second run passed the ".bad" file by.
        int failures = 0;
        for (const Hint &hint : std::as_const(hints))
            if (hint.icon == 3) {
                ++failures;
                EXPECT_TRUE(hint.text.contains(QStringLiteral("Элементы документа вложены глубже 256 уровней")))
                    << hint.text.toStdString();
            }
        EXPECT_EQ(failures, 1);
    }
}

// The packed keys have no sender folder, unlike the files WriteScript puts on disk. The first
// import must find them that way; with the constant switched on, the key with the sender in it is
// wanted and the import fails.
TEST_F(WebImportTest, PackedScriptsAreSharedBySendersUnlessTheConstantSaysOtherwise)
{
    PackedMode = true;
    QList<QPair<QString, QString>> packed;
    for (const auto &script : Scripts)
        packed << qMakePair(QStringLiteral("SQL\\sys_export_to\\") + script.first + QStringLiteral(".sql"),
                            script.second);
    const QString pack = dir.filePath(QStringLiteral("import.bin"));
    {
        QFile file(pack);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TKorvelBin::Pack(packed));
    }
    // The store is shared by the whole test program, and the loaded scripts are added to what it
    // holds, so they have to be taken out again at the end.
    KorvelBin().LoadFromFile(pack);
    const auto removePack = qScopeGuard([&] {
        for (auto &script : packed)
            script.second.clear(); // an empty text removes the key
        QFile file(pack);
        if (file.open(QIODevice::WriteOnly))
            file.write(TKorvelBin::Pack(packed));
        // Closed explicitly, because the file is read again by its name on the next line and the
        // text still buffered would be missing.
        file.close();
        KorvelBin().LoadFromFile(pack);
    });

    WriteXml(QStringLiteral("p.xml"), Document({Book(91, QStringLiteral("P91"))}, {}));
    EXPECT_TRUE(Load(Links));
    EXPECT_EQ(LinkRows(QStringLiteral("id_from = 91")), 1);

    // With the constant on, the sender's folder is asked for, and it has none.
    Constant(QStringLiteral("SYS_EXPORT_FROM_ORG_FROM"), QStringLiteral("1"));
    WriteXml(QStringLiteral("q.xml"), Document({Book(92, QStringLiteral("P92"))}, {}));
    hints.clear();
    EXPECT_FALSE(Load(Links));
    ASSERT_EQ(hints.size(), 1);
    // The error names the key with OFC1 in front. The scripts do lie in such a folder on disk
    // since SetUp, so this also shows that packed mode does not fall back to the disk.
    EXPECT_TRUE(hints.first().text.contains(QStringLiteral("OFC1\\TST_IMP_BOOK.CreateByKodValue0")))
        << hints.first().text.toStdString();
}

TEST_F(WebImportTest, ChecksComeFirstAndAnUnreachableServiceIsTold)
{
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const struct
    {
        const char *name;
        std::function<void()> prepare;
        QString path;
        QString error;
    } cases[] = {
        {"no folder", nullptr, QString(), QStringLiteral("Не указана директория.")},
        {"missing folder", nullptr, missing,
         QStringLiteral("Директория ") + missing + QStringLiteral(" не существует")},
        {"no archive", [this] { Constant(QStringLiteral("XML_ARHIV"), QString()); }, outDir,
         QStringLiteral("Не установлена константа \"Архив XML\"")},
        {"no key", [this] { Constant(QStringLiteral("SN2"), QString()); }, outDir,
         QStringLiteral("Не установлена константа \"Ключ2\"")},
    };
    // Both constants are restored at the start of each round, so a case lacks one thing only and
    // its error cannot come from the case before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Constant(QStringLiteral("XML_ARHIV"), archiveDir);
        Constant(QStringLiteral("SN2"), ZipKey);
        if (c.prepare)
            c.prepare();
        try {
            LoadObjectFromXml(jobs->Context(), fake.Url(), c.path, QString(), TObjectID(), TObjectID(), 0);
            // Without this line a call that goes through would leave the round without a single
            // check and count as passed.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
    Constant(QStringLiteral("SN2"), ZipKey);
    Constant(QStringLiteral("XML_ARHIV"), archiveDir);
    // An empty address is no exception, just a false result, unlike the four cases above.
    EXPECT_FALSE(LoadObjectFromXmlProc(jobs->Context(), QString(), outDir, QString(), TObjectID(), TObjectID(), 0));
    // Covers everything up to here: neither the refused settings nor the empty address led to a
    // request.
    EXPECT_TRUE(fake.Requests().isEmpty());

    // The service's own page now answers 404, which the import takes as a service that is not
    // available.
    fake.ScriptGet(QStringLiteral("/service"), SoapFake::Reply{404, {}, false, {}});
    WriteXml(QStringLiteral("waiting.xml"), Document({Book(1, QStringLiteral("W"))}, {}));
    EXPECT_FALSE(Load(Links));
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().title, QStringLiteral("Импорт данных"));
    EXPECT_EQ(hints.first().text, QStringLiteral("Ошибка.") + fake.Url() +
                                      QStringLiteral("\r\nWeb-сервис в настоящий момент не доступен.\r\nПовторите "
                                                     "попытку позже."));
    // The waiting file keeps its name: it was neither imported nor archived nor marked as bad, so
    // a later run can take it once the service answers.
    EXPECT_EQ(Files(outDir), QStringList{QStringLiteral("waiting.xml")});

    // Jobs find their procedure by name, so a missing registration would leave a stored job
    // without anything to run although the direct calls above still work.
    const QStringList names = TFlowUpdateFactory::Instance()->Names();
    EXPECT_TRUE(names.contains(QStringLiteral("LoadObjectFromXml")));
    EXPECT_EQ(TFlowUpdateFactory::Instance()
                  ->Item(TFlowUpdateFactory::Instance()->IndexOf(QStringLiteral("LoadObjectFromXmlProc")))
                  ->Caption,
              QStringLiteral("Получение XML-документов от Web-сервиса новый"));
}
