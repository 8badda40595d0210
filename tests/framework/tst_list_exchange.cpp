// Moving a list of domain objects to another database and back: three
// in-memory databases stand for the main one, the exchange file and the
// database of another office.
#include "dm_contract_tests.h"
#include "mem_storage_traits.h"
#include "txt/fw_list_exchange.h"

namespace {

// An exchange-file session whose connection can be made to fail.
class TTestFileSession : public TMemSession
{
    // Q_GADGET in a .cpp file needs the moc output included at the end of that file; without it
    // the class's meta-object is undefined at link time.
    Q_GADGET
    FW_META

public:
    bool failConnect = false;
    void Connect() override
    {
        // Thrown before the base class is called, so a failed attempt leaves the session
        // unconnected.
        if (failConnect)
            throw Exception(QStringLiteral("I/O error during open of expimp.gdb"));
        TMemSession::Connect();
    }

protected:
    // With a protected constructor and TFWObject as a friend, outside code has to create the
    // session through TFWObject::Create, as OpenOn does.
    TTestFileSession() = default;
    friend class TFWObject;
};

// One progress call kept as a value. The defaulted comparison lets a test check the whole sequence
// of reports, order included, in one expectation.
struct Report
{
    QString caption;
    int position;
    int percent;
    bool operator==(const Report &other) const = default;
};

// Google Test finds this by argument-dependent lookup, so it must stay in the namespace of Report.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Report &r, std::ostream *os)
{
    *os << '(' << r.caption.toStdString() << ',' << r.position << ',' << r.percent << ')';
}

// The main database is filled and committed first, then one session is opened on the exchange file
// and one on the other office. Both of those start empty, so any row found there was put in by a
// transfer.
class ListExchange : public StorageTest<MemStorage>
{
protected:
    void SetUp() override
    {
        StorageTest<MemStorage>::SetUp();
        // Must be remembered before the first OpenOn, which switches the current database and
        // afterwards puts this one back.
        mainDb = TMemObjectFactory::CurrentDatabase();
        for (const char *kod : {"A1", "B2", "C3"}) {
            TpdTestItem *item = NewItem(session, QString::fromLatin1(kod));
            // ids grows by one per pass, so the quantities are 1, 2 and 3; the import test relies
            // on the third item having 3.
            item->SetQty(int(ids.size()) + 1);
            item->Save();
            // The ID is kept apart from the object, which is freed on the next line, and later
            // finds the same record in the other databases.
            ids << item->GetID();
            item->Free();
        }
        session->Commit();
        fileSession = OpenOn(fileDb, true);
        office = OpenOn(officeDb, false);
    }
    TDMSession *OpenOn(const std::shared_ptr<TMemDatabase> &db, bool asFile)
    {
        // The current database is a shared setting that decides where a new session belongs. It is
        // switched before the session is made and restored at the end, so later sessions use the
        // main database again.
        TMemObjectFactory::CurrentDatabase() = db;
        TDMSession *s = asFile ? TFWObject::Create<TTestFileSession>(TMemObjectFactory::Instance())
                               : Open(QStringLiteral("office"));
        if (asFile)
            s->Connect();
        TMemObjectFactory::CurrentDatabase() = mainDb;
        return s;
    }
    // Builds a handler that stores each report and then passes it to the optional callback. The
    // callback gets the cancel flag by reference, so it can stop the transfer at a chosen
    // position. The owner is the session on which the handler is installed.
    TDMSession::TProgressEvent Recorder(TDMSession *owner, std::function<void(const Report &, bool &)> also = {})
    {
        return [this, owner, also](TDMSession *, const QString &caption, int position, quint16 percent, bool &cancel) {
            // While a transfer runs, its session reports nothing of its own;
            // the end report comes once the handler is back.
            EXPECT_EQ(bool(owner->OnProgress), caption.isEmpty());
            reports.append({caption, position, percent});
            if (also)
                also(reports.last(), cancel);
        };
    }
    // Fills the exchange file for the import tests. The reports are cleared so that those tests
    // compare only what the import itself sends.
    void Export()
    {
        TPDList *source = TPDList::CreateAll(session, &TpdTestItem::Class());
        ExportObjectList(source, session, fileSession, nullptr, nullptr, &TpdTestItem::Class(), QString(), false);
        source->Free();
        reports.clear();
    }
    // By default the restore step reports success without touching anything, because Export has
    // already filled the file database.
    void Import(const std::function<bool(const QString &)> &restore = [](const QString &) { return true; },
                const QString &fileName = QStringLiteral("office.zip"))
    {
        ImportObjectList(office, fileSession, fileName, false, TPDList::Class(), &TpdTestItem::Class(), restore,
                         QStringLiteral("boris"));
    }
    QString ImportError()
    {
        // The narrower exception is caught first and turned into a marker text that matches no
        // expected message. An import that let it through would thus fail the comparison. An
        // import that succeeds gives an empty string.
        try {
            Import();
        } catch (const TIgnorExportException &) {
            return QStringLiteral("(raised as TIgnorExportException)");
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }

    // The fixture shares ownership of the databases, so tests can look at rows directly, without
    // going through a session.
    std::shared_ptr<TMemDatabase> mainDb;
    std::shared_ptr<TMemDatabase> fileDb = std::make_shared<TMemDatabase>();
    std::shared_ptr<TMemDatabase> officeDb = std::make_shared<TMemDatabase>();
    TDMSession *fileSession = nullptr;
    TDMSession *office = nullptr;
    QList<TObjectID> ids;
    QList<Report> reports;
};

const QString Table = QStringLiteral("testitem");

} // namespace

TEST(ListExchangePercent, RoundsHalvesToTheEvenPercent)
{
    // Exact halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives
    // 38, 1 of 200 is 0.5 and gives 0. A count of zero must yield 0 instead of a division by zero.
    const struct
    {
        int position, count, percent;
    } cases[] = {{1, 3, 33}, {2, 3, 67}, {3, 3, 100}, {1, 8, 12}, {3, 8, 38}, {5, 8, 62},
                 {1, 200, 0}, {3, 200, 2}, {1, 40, 2}, {3, 40, 8}, {0, 0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ProgressPercent(c.position, c.count), c.percent) << c.position << "/" << c.count;
}

TEST_F(ListExchange, ExportCopiesTheListInOneCommittedTransactionWithProgress)
{
    QStringList steps;
    session->OnProgress = Recorder(session, [&](const Report &, bool &) { steps << QStringLiteral("item"); });
    TPDList *source = TPDList::CreateAll(session, &TpdTestItem::Class());
    ExportObjectList(
        source, session, fileSession, [&] { steps << QStringLiteral("before"); },
        [&](const QString &name) { steps << QStringLiteral("after ") + name; }, &TpdTestItem::Class(),
        QStringLiteral("anna_2024.zip"), false);
    source->Free();

    EXPECT_EQ(reports, QList<Report>({{QStringLiteral("Экспорт"), 1, 33},
                                      {QStringLiteral("Экспорт"), 2, 67},
                                      {QStringLiteral("Экспорт"), 3, 100},
                                      {QString(), 0, 0}}));
    // Four items for three objects, because the callback also runs for the closing report with its
    // empty caption. The first hook comes before any report and the second after the last one,
    // with the file name passed through.
    EXPECT_EQ(steps, QStringList({"before", "item", "item", "item", "item", "after anna_2024.zip"}));
    EXPECT_TRUE(session->OnProgress);
    ASSERT_EQ(fileDb->RowCount(Table), 3);
    // The lookup uses the ID from the main database, so the copy has to keep the identifier of its
    // source.
    EXPECT_EQ(fileDb->Row(Table, ids.at(1)).values.value(QStringLiteral("Kod")).toString(), QStringLiteral("B2"));
    // Committed: a rollback of the file session takes nothing away.
    fileSession->Rollback();
    EXPECT_EQ(fileDb->RowCount(Table), 3);
}

TEST_F(ListExchange, ACancelledExportLeavesTheTransactionToTheCaller)
{
    // The flag is assigned on every report, so it is true only at the second item.
    session->OnProgress = Recorder(session, [](const Report &r, bool &cancel) { cancel = r.position == 2; });
    TPDList *source = TPDList::CreateAll(session, &TpdTestItem::Class());
    bool packed = false;
    try {
        ExportObjectList(source, session, fileSession, nullptr, [&](const QString &) { packed = true; },
                         &TpdTestItem::Class(), QStringLiteral("x.zip"), false);
        // ADD_FAILURE records the error and goes on, so the list is still freed below; FAIL would
        // leave the test here.
        ADD_FAILURE() << "the export went on";
    } catch (const TIgnorExportException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Операция прервана пользователем"));
    }
    source->Free();
    EXPECT_FALSE(packed);
    // The closing report is sent after a cancel too, so a progress display can be cleared.
    EXPECT_EQ(reports.last(), Report({QString(), 0, 0}));
    EXPECT_TRUE(session->OnProgress);
    // The cancel at the second report takes effect before the second record is stored, so one row
    // is in. It is still uncommitted, and the caller's rollback removes it.
    EXPECT_EQ(fileDb->RowCount(Table), 1);
    fileSession->Rollback();
    EXPECT_EQ(fileDb->RowCount(Table), 0);
}

TEST_F(ListExchange, ImportCopiesTheFileDatabaseIntoTheTarget)
{
    Export();
    // For an import the progress handler is taken from the target session, not from the file
    // session.
    office->OnProgress = Recorder(office);
    QStringList restored;
    Import([&](const QString &name) {
        // The file session is disconnected while its database is replaced.
        EXPECT_FALSE(fileSession->Connected());
        restored << name;
        return true;
    });
    EXPECT_EQ(restored, QStringList{QStringLiteral("office.zip")});
    // The user name given to the import ends up on the file session, which is connected again once
    // the restore has succeeded.
    EXPECT_EQ(fileSession->UserName, QStringLiteral("boris"));
    EXPECT_TRUE(fileSession->Connected());
    EXPECT_EQ(reports, QList<Report>({{QStringLiteral("Импорт"), 1, 33},
                                      {QStringLiteral("Импорт"), 2, 67},
                                      {QStringLiteral("Импорт"), 3, 100},
                                      {QString(), 0, 0}}));
    ASSERT_EQ(officeDb->RowCount(Table), 3);
    EXPECT_EQ(officeDb->Row(Table, ids.at(2)).values.value(QStringLiteral("Qty")).toInt(), 3);
    // A rollback that takes nothing away shows that the import committed the target itself.
    office->Rollback();
    EXPECT_EQ(officeDb->RowCount(Table), 3);
}

TEST_F(ListExchange, ImportDoesNothingWithoutAFileOrWhenRestoreRefuses)
{
    Export();
    int restores = 0;
    // An empty file name ends the import before the restore step and before the file session is
    // disconnected. The comma expression counts the call and then returns the answer.
    Import([&](const QString &) { return ++restores, true; }, QString());
    EXPECT_EQ(restores, 0);
    EXPECT_TRUE(fileSession->Connected());

    Import([&](const QString &) { return ++restores, false; });
    EXPECT_EQ(restores, 1);
    // The disconnect happens before the restore is asked for, and a refusal does not undo it. A
    // caller has to reckon with a closed file session here.
    EXPECT_FALSE(fileSession->Connected());
    EXPECT_EQ(officeDb->RowCount(Table), 0);
}

TEST_F(ListExchange, FailedImportsRaiseTheirTextAndLeaveTheTargetUntouched)
{
    Export();
    // The cast holds because OpenOn creates the file session as this type.
    static_cast<TTestFileSession *>(fileSession)->failConnect = true;
    // The raised text names the exchange file and replaces the driver's own message.
    EXPECT_EQ(ImportError(), QStringLiteral("Ошибка при подключении к базе данных в файле office.zip"));
    EXPECT_EQ(officeDb->RowCount(Table), 0);
    // Reset so that the next imports get past the connection and fail where they are meant to.
    static_cast<TTestFileSession *>(fileSession)->failConnect = false;

    // The second record cannot be stored: the first goes back too.
    office->OnProgress = Recorder(office, [&](const Report &r, bool &) {
        if (r.position == 1)
            officeDb->failInserts = 1;
    });
    EXPECT_EQ(ImportError(), QStringLiteral("Ошибка импорта."));
    EXPECT_EQ(officeDb->RowCount(Table), 0);
    // The handler has to be returned to its session after a failure too, or later work would
    // report no progress.
    EXPECT_TRUE(office->OnProgress);

    // A cancel stops with its own text, as a plain error.
    office->OnProgress = Recorder(office, [](const Report &r, bool &cancel) { cancel = r.position == 2; });
    EXPECT_EQ(ImportError(), QStringLiteral("Операция прервана пользователем"));
    // Unlike the export, a cancelled import rolls its target back itself; no rollback is called
    // here.
    EXPECT_EQ(officeDb->RowCount(Table), 0);
}

#include "tst_list_exchange.moc"
