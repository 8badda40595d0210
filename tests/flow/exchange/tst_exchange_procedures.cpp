// The engine's exchange procedures with both databases real: the copy of a
// document into the exchange database restored from its template and the
// import back into another working database, the export of a script's rows
// to a DBF file read back here, and a process run end to end on the built-in
// procedures alone.

#include "exchange_fixture.h"

#include "model/flow_books.h"
#include "txt/fw_codepage.h"

#include <QRegularExpression>

namespace {

// Builds the value from the highest byte down, so the byte at offset ends up lowest: bytes E8 03
// give 3, then 3 * 256 + 232 = 1000. The quint8 cast keeps bytes above 7F from being sign-extended
// into the upper bits. Nothing is checked here: the caller has to make sure that offset + size
// lies within the array and that size is at most 4.
quint32 LittleEndian(const QByteArray &bytes, int offset, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

// A dBASE table read by the format's own rules, apart from the writer.
struct TDbfRead
{
    struct Field
    {
        QString name;
        char type;
        int width;
    };
    // Reads the whole file at once: header numbers first, then the field list, then the rows cut
    // by the field widths. A file that is missing or too short leaves the lists empty and codePage
    // 0, so tests have to assert the row count before they index rows.
    explicit TDbfRead(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        // The fixed header takes 32 bytes and the field list needs at least its end mark, so a
        // shorter file cannot be a table.
        if (bytes.size() < 33)
            return;
        codePage = quint8(bytes.at(29));
        const int records = int(LittleEndian(bytes, 4, 4));
        const int headerLength = int(LittleEndian(bytes, 8, 2));
        const int recordLength = int(LittleEndian(bytes, 10, 2));
        // Field descriptors of 32 bytes follow the fixed header up to a carriage return. With two
        // fields the header length is 32 + 2 * 32 + 1 = 97: descriptors at 32 and 64 fit, and at
        // 96 the loop ends because 128 is past 97. The length test stands first so that the end
        // mark is not looked up beyond the header.
        for (int at = 32; at + 32 <= headerLength && bytes.at(at) != '\r'; at += 32) {
            // The name occupies 11 bytes padded with zeros, so it is cut at the first zero;
            // otherwise the padding would become part of the string and comparisons with plain
            // names would fail.
            const QByteArray name = bytes.mid(at, 11);
            fields.append({QString::fromLatin1(name.left(name.indexOf('\0'))), bytes.at(at + 11),
                           int(quint8(bytes.at(at + 16)))});
        }
        for (int r = 0; r < records; ++r) {
            // Records follow the header without gaps: with a header of 97 bytes and records of 21,
            // record 2 starts at 97 + 2 * 21 = 139.
            const QByteArray record = bytes.mid(headerLength + r * recordLength, recordLength);
            QStringList values;
            // The first byte of a dBASE record is its deletion mark, so the values begin at 1. The
            // mark itself is not looked at: a row marked as deleted would be listed like the
            // others.
            int offset = 1;
            for (const Field &field : std::as_const(fields)) {
                values << FromCp1251(record.mid(offset, field.width)).trimmed();
                offset += field.width;
            }
            rows << values;
        }
    }
    int codePage = 0;
    QList<Field> fields;
    QList<QStringList> rows;
};

} // namespace

// --- the exchange database ---

TEST_F(FlowExchangeTest, QueuedExportCopiesMatchingDocumentWithItsTrace)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TpdProcessOut *entry = Outgoing(a.get(), QStringLiteral("ExportToExpImpSession"), 0);
    entry->SetPDAddressID(Address(QStringLiteral("out")));
    entry->SetFileName(QStringLiteral("pack"));
    // The condition lets through documents whose Info begins with "для": "для обмена" is exported
    // below, "чужой" is passed over.
    entry->SetInfo(QStringLiteral("[Info]=для*"));
    a->Save();
    TFWPtr<TpdLifeDoc> other(NewDoc(a->GetID(), QStringLiteral("чужой")));
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID(), QStringLiteral("для обмена")));
    session->Commit();
    const QString log = folder.filePath(QStringLiteral("out/pack.log"));

    // No match: nothing written, no log, the status stays.
    EXPECT_EQ(RunQueued(entry, other->GetID()), TObjectID());
    EXPECT_FALSE(QFile::exists(log));

    QFile stale(log);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("старый журнал\n");
    stale.close();
    const TObjectID made = RunQueued(entry, doc->GetID());
    EXPECT_EQ(made, doc->GetID());
    // Nothing is committed: the queue run commits both sessions.
    EXPECT_EQ(ExchangeRows(QStringLiteral("0=0")), 0);
    exchange->Commit();
    session->Commit();
    EXPECT_EQ(ExchangeRows(QStringLiteral("info = 'для обмена' and num = 7")), 1);
    // The status moves to 4 for the exported document alone; the one that did not match keeps 1.
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"),
                   QStringLiteral("status = 4 and test_flow_doc_id = ") + IDToStr(doc->GetID())),
              1);
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"),
                   QStringLiteral("status = 1 and test_flow_doc_id = ") + IDToStr(other->GetID())),
              1);
    QFile trace(log);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(trace.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("старый"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("TpdLifeDoc_"))) << text.toStdString();
    // The trace is off again.
    EXPECT_EQ(ImportLogFile(), QString());
}

// Calls the export through the factory with unfit arguments and compares the thrown text.
// ExpImpError builds the expected message around the plain text, so the checks hold the prefix as
// well as the reason.
TEST_F(FlowExchangeTest, ExchangeExportRefusesWithItsPrefix)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TpdProcessOut *entry = Outgoing(a.get(), QStringLiteral("ExportToExpImpSession"), 0);
    entry->SetPDAddressID(Address(QStringLiteral("out")));
    entry->SetFileName(QStringLiteral("pack"));
    a->Save();
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID()));
    session->Commit();
    // Returns the message instead of throwing, and "no error" for a call that goes through, so a
    // missing refusal fails the comparison with a readable value. The entry is the same in each
    // call; the session, the object and the two identifiers vary.
    const auto refusal = [&](TDMSession *in, TPDObject *object, TObjectID docID, TObjectID target) {
        try {
            TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportToExpImpSession"), in, QString(),
                                                          object, docID, target, entry);
        } catch (const Exception &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    const QString params = QStringLiteral("Неверные параметры в процедуре экспорта ExportToExpImpSession");
    EXPECT_EQ(refusal(exchange, nullptr, TObjectID(), entry->GetID()), ExpImpError(params));
    EXPECT_EQ(refusal(exchange, nullptr, doc->GetID(), TObjectID()), ExpImpError(params));
    // As an automatic export of a close: the working session and the document itself.
    const QString queueOnly = QStringLiteral("Экспорт в базу обмена выполняется только из очереди экспорта");
    EXPECT_EQ(refusal(session, doc.get(), doc->GetID(), a->GetID()), ExpImpError(queueOnly));
    // Without the object the answer is the same, so the refusal does not hang on a document object
    // being passed.
    EXPECT_EQ(refusal(session, nullptr, doc->GetID(), a->GetID()), ExpImpError(queueOnly));
    EXPECT_TRUE(
        refusal(exchange, nullptr, doc->GetID(), TObjectID::fromInt(987654)).startsWith(ExpImpError(QString())));
    EXPECT_EQ(refusal(exchange, nullptr, TObjectID::fromInt(987654), entry->GetID()),
              ExpImpError(QStringLiteral("Не найден документ с идентификатором 987654")));

    // A copy that fails leaves the trace off and its log closed.
    Direct(QStringLiteral("update test_flow_doc set info = 'x' where test_flow_doc_id = ") + IDToStr(doc->GetID()));
    // The column dropped here has just been given a value in the working row, so the copy has
    // something that the exchange table can no longer take. The change goes through its own
    // connection and is committed before the export starts.
    TDBConnection connection;
    connection.Open(ExchangeConnectParams());
    {
        TDBTransaction transaction(connection);
        run(transaction, QStringLiteral("alter table test_flow_doc drop info"));
        transaction.Commit();
    }
    EXPECT_TRUE(refusal(exchange, nullptr, doc->GetID(), entry->GetID()).startsWith(ExpImpError(QString())));
    // The trace file is shared state outside the call: left set after an error, it would send
    // later work into this log.
    EXPECT_EQ(ImportLogFile(), QString());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("out/pack.log"))));
    session->Rollback();
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"), QStringLiteral("status = 1")), 1);
}

// Exports a document and imports it back into the database it came from, where a row with its
// identifier already exists. The status of that row decides: the source itself is refused, the
// same row with status 5 is overwritten from the exchange copy.
TEST_F(FlowExchangeTest, ImportReplacesOnlyAnEarlierImport)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TpdProcessOut *entry = Outgoing(a.get(), QStringLiteral("ExportToExpImpSession"), 0);
    entry->SetPDAddressID(Address(QStringLiteral("out")));
    entry->SetFileName(QStringLiteral("pack"));
    a->Save();
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID(), QStringLiteral("отправлен")));
    session->Commit();
    ASSERT_EQ(RunQueued(entry, doc->GetID()), doc->GetID());
    exchange->Commit();
    session->Commit();

    // The same database: the source itself is no earlier import.
    TFWPtr<TpdProcessIn> b(LifeProcess(QStringLiteral("B")));
    session->Commit();
    const QString refused =
        QStringLiteral("Найден ранее импортированный документ со статусом  отличающимся от \"Импортирован\"");
    const auto import = [&](TObjectID docID, TObjectID process) {
        try {
            TFlowImportFactory::Instance()->RunImportProc(QStringLiteral("ImportFromExpImpSession"), session->Context(),
                                                          docID, process);
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(import(doc->GetID(), b->GetID()), refused);
    EXPECT_EQ(import(doc->GetID(), TObjectID()),
              QStringLiteral("Не найден бизнес процесс по идентификатору в текущей сессии"));
    EXPECT_EQ(import(TObjectID::fromInt(987654), b->GetID()),
              QStringLiteral("Не найден документ по идентификатору в сессии импорта"));

    // An earlier import (status 5) is replaced under the same identifier.
    Direct(QStringLiteral("update test_flow_doc set status = 5, info = 'старый' where test_flow_doc_id = ") +
           IDToStr(doc->GetID()));
    // The row was changed by plain SQL, past the session's objects, so the caches are dropped to
    // keep the import from working with an older state of it.
    session->ClearCaches();
    EXPECT_EQ(import(doc->GetID(), b->GetID()), QString());
    session->Commit();
    // The row was given the text 'старый' above, so 'отправлен' has to come from the exchange
    // copy, and the process is the one passed to the import, not A.
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"),
                   QStringLiteral("info = 'отправлен' and test_flow_doc_id = ") + IDToStr(doc->GetID()) +
                       QStringLiteral(" and flow_process_in_id = ") + IDToStr(b->GetID())),
              1);
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc")), 1);
}

// --- DBF ---

TEST_F(FlowExchangeTest, ScriptRowsGoToADbfFileOtherProgramsRead)
{
    QStringList hints;
    SetTrayHintHandler([&](const QString &title, const QString &text, int icon) {
        hints << title + QLatin1Char('|') + text + QLatin1Char('|') + QString::number(icon);
    });
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TpdProcessOut *entry = Outgoing(a.get(), QStringLiteral("ExportToDbf"), 0);
    entry->SetPDAddressID(Address(QStringLiteral("dbf")));
    entry->SetFileName(QStringLiteral("rows_"));
    // The two long aliases share their first ten characters, which makes their field names
    // collide. The three forms of dat give a date, a timestamp and a time. The document itself has
    // num 7 and the second one 8, so the order by fixes the row order.
    entry->SetFilePath(
        Script(QStringLiteral("rows.sql"),
               QStringLiteral("Result := 'select info as description_of_doc, info as description_again, num, "
                              "cast(dat as date) as day_of_doc, dat, cast(dat as time) as at_time "
                              "from test_flow_doc where test_flow_doc_id = ' + DocID + ' or num = 8 order by num';")));
    a->Save();
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID(), QStringLiteral("Счёт №1")));
    TFWPtr<TpdLifeDoc> second(NewDoc(a->GetID(), QStringLiteral("второй")));
    second->SetNum(8);
    second->Save();
    session->Commit();

    // From the queue: no document object, the identifier is the suffix.
    EXPECT_EQ(TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportToDbf"), session, QStringLiteral("x"),
                                                            nullptr, doc->GetID(), entry->GetID(), entry),
              TObjectID());
    // The notice shows the path with a backslash before the file name, so it is built by hand
    // here, and LocalFilePath turns it into one that can be opened.
    const QString name = folder.filePath(QStringLiteral("dbf")) + QStringLiteral("\\rows_") + IDToStr(doc->GetID()) +
                         QStringLiteral(".dbf");
    EXPECT_EQ(hints, QStringList{QStringLiteral("Экспорт в DBF|Сохранено в ") + name + QStringLiteral("|1")});

    const TDbfRead table(LocalFilePath(name));
    EXPECT_EQ(table.codePage, 0xC9);
    QStringList names;
    QString types;
    for (const TDbfRead::Field &field : table.fields) {
        names << field.name;
        types += QLatin1Char(field.type);
    }
    // Field names are cut to ten characters: description_of_doc gives DESCRIPTIO;
    // description_again would give the same, so its last character becomes a number, DESCRIPTI1.
    // DAY_OF_DOC is exactly ten and stays whole.
    EXPECT_EQ(names, (QStringList{QStringLiteral("DESCRIPTIO"), QStringLiteral("DESCRIPTI1"), QStringLiteral("NUM"),
                                  QStringLiteral("DAY_OF_DOC"), QStringLiteral("DAT"), QStringLiteral("AT_TIME")}));
    // Dates and times as text.
    EXPECT_EQ(types, QStringLiteral("CCNCCC"));
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(table.rows.at(0).mid(0, 2), (QStringList{QStringLiteral("Счёт №1"), QStringLiteral("Счёт №1")}));
    EXPECT_EQ(table.rows.at(0).at(2).toDouble(), 7);
    EXPECT_EQ(table.rows.at(0).at(3), QStringLiteral("01.03.2024"));
    EXPECT_EQ(table.rows.at(0).at(4), QStringLiteral("01.03.2024 00:00:00"));
    EXPECT_EQ(table.rows.at(0).at(5), QStringLiteral("00:00:00"));
    EXPECT_EQ(table.rows.at(1).at(0), QStringLiteral("второй"));

    // Closed as a document: its own file suffix (none for this class).
    EXPECT_EQ(TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportToDbf"), session, QString(),
                                                            doc.get(), doc->GetID(), a->GetID(), entry),
              TObjectID());
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("dbf/rows_.dbf"))));
}

// --- a process on the built-in procedures alone ---

TEST_F(FlowExchangeTest, ProcessOnBuiltInProceduresRunsEndToEnd)
{
    // What one step sets the next ones read: the description passes the check, the update sets num
    // to 42, the exchange export carries both, and the import has to bring them to the second
    // database.
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TpdProcessOut *check = Check(a.get(), fekCheck, QStringLiteral("CheckDoc"), 0);
    // The check script returns a message for a document that fails and no row for one that passes;
    // coalesce makes a null description count as empty.
    check->SetFileName(Script(QStringLiteral("check.sql"),
                              QStringLiteral("Result := 'select ''Не заполнено описание'' from test_flow_doc "
                                             "where test_flow_doc_id = :DocID and coalesce(info, '''') = ''''';")));
    check->SetInExt(1);
    TpdProcessOut *change = Check(a.get(), fekUpdateDoc, QStringLiteral("UpdateDoc"), 0);
    change->SetFileName(
        Script(QStringLiteral("change.sql"), QStringLiteral("Result := 'update test_flow_doc set num = 42 "
                                                            "where test_flow_doc_id = ' + DocID;")));
    TpdProcessOut *toExchange = Outgoing(a.get(), QStringLiteral("ExportToExpImpSession"), 0);
    toExchange->SetPDAddressID(Address(QStringLiteral("out")));
    toExchange->SetFileName(QStringLiteral("pack"));
    TpdProcessOut *toDbf = Outgoing(a.get(), QStringLiteral("ExportToDbf"), 0);
    toDbf->SetPDAddressID(Address(QStringLiteral("dbf")));
    toDbf->SetFileName(QStringLiteral("doc"));
    toDbf->SetFilePath(
        Script(QStringLiteral("rows.sql"), QStringLiteral("Result := 'select info, num from test_flow_doc "
                                                          "where test_flow_doc_id = ' + DocID;")));
    a->Save();
    session->Commit();

    TpdFlowDoc *made = nullptr;
    CreateFlowDoc(made, a.get(), false, TObjectID());
    TFWPtr<TpdLifeDoc> doc(static_cast<TpdLifeDoc *>(made));
    const QString id = IDToStr(doc->GetID());

    // The check refuses a document without a description, then passes it.
    QString messages;
    EXPECT_THROW(doc->RunChecks(0, messages), Exception);
    doc->SetInfo(QStringLiteral("в обмен"));
    // The check reads the table, so the description has to be saved before the check is repeated.
    doc->Save();
    EXPECT_TRUE(doc->RunChecks(0, messages));
    EXPECT_TRUE(doc->RunUpdateDocProcs(0, id));
    // The update ran as SQL on the row, so the object is loaded again before its Num is read.
    doc->Load(doc->GetID());
    EXPECT_EQ(doc->Num(), 42);

    // The answer names the exports to choose at closing and has to be set before Close runs.
    ui.answer = {toExchange->GetID(), toDbf->GetID()};
    ASSERT_TRUE(doc->Close());
    session->Commit();
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::Queued);

    // The queue run: every queued export in the exchange session.
    TFWPtr<TpdExportList> queue(TpdExportList::CreateByDoc(session, doc->GetID()));
    ASSERT_EQ(queue->GetCount(), 2);
    for (int i = 0; i < queue->GetCount(); ++i)
        RunQueued(queue->Item(i)->ProcessOut(), doc->GetID());
    session->Commit();
    exchange->Commit();
    EXPECT_EQ(ExchangeRows(QStringLiteral("num = 42 and test_flow_doc_id = ") + id), 1);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("out/pack.log"))));
    const TDbfRead table(folder.filePath(QStringLiteral("dbf/doc") + id + QStringLiteral(".dbf")));
    ASSERT_EQ(table.rows.size(), 1);
    EXPECT_EQ(table.rows.at(0).at(0), QStringLiteral("в обмен"));

    // The import brings it into another working database under the same id.
    TSDSession *other = OpenOtherDatabase();
    {
        // The tables are created through a connection of their own, which the block closes before
        // the import needs them; the parameters differ from the first database in the name alone.
        TDBConnection connection;
        TDBConnectParams otherParams = params;
        otherParams.database = other->DatabaseName();
        connection.Open(otherParams);
        CreateTestTables(connection);
    }
    SetMainSession(other);
    TFWPtr<TpdProcessIn> receiving(New<TpdProcessIn>(other));
    receiving->SetKod(QStringLiteral("IN"));
    receiving->SetPDSClass(QStringLiteral("TpdLifeDoc"));
    receiving->Save();
    ImportFromExpImpSession(other->Context(), doc->GetID(), receiving->GetID());
    other->Commit();
    TFWPtr<TpdLifeDoc> arrived(TPDObject::CreateById<TpdLifeDoc>(other, doc->GetID()));
    EXPECT_EQ(arrived->Info(), QStringLiteral("в обмен"));
    EXPECT_EQ(arrived->Num(), 42);
    EXPECT_EQ(arrived->FlowProcessInID(), receiving->GetID());
}
