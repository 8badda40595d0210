/*
 * Checks the first start, which builds a missing local database from the registered schema scripts
 * and stores the administrator's password in it. The password comes from KORVEL_ADMIN_PASSWORD,
 * from a file in the program folder, or from a dialog. The fixture supplies a small schema and a
 * password writer, the tests run the creation, and Scalar reads the result back from the finished
 * file. Scripts, writer, program folder and variable are process-wide, so TearDown undoes them
 * after each test.
 */
#include "layout_check.h"
#include "../../framework/tst_db_fixture.h"
#include "embedded_db.h"
#include "db/db_connection.h"
#include "db/db_query.h"
#include "db/db_schema.h"
#include "fw_services.h"
#include "login/shell_first_start.h"
#include "sql/sd_session.h"

#include <optional>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class FirstStartTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UseTestEngineFolders(); }

    void SetUp() override
    {
        SetProgramFolder(dir.path());
        // The folders data and new are not made here, so the creation has to make them along with
        // the file.
        database = dir.filePath(QStringLiteral("data/new/korvel.fdb"));
        // The script inserts the administrator's row without a password; the writer below finds it
        // by its id of -3 and fills it in.
        RegisterSchemaScript(QStringLiteral("first-start-test"), 200,
                             QStringLiteral("create table fs_users (id integer not null primary key, "
                                            "name varchar(40), password varchar(100));\n"
                                            "insert into fs_users (id, name) values (-3, 'ADMINISTRATOR');\n"));
        // The prefix stands in for real hashing. A stored value that begins with it proves that
        // the password went through this writer.
        SetAdminPasswordWriter([](TDMSession *session, const QString &password) {
            auto *sd = static_cast<TSDSession *>(session);
            TSQLParams params;
            params.SetValue(QStringLiteral("P"), QStringLiteral("hashed:") + password);
            std::unique_ptr<TSQLQuery> query(sd->CreateQuery());
            sd->ExecuteSQL(query.get(), QStringLiteral("update fs_users set password = :P where id = -3"), &params,
                           nullptr);
        });
    }

    void TearDown() override
    {
        UnregisterSchemaScripts(QStringLiteral("first-start-test"));
        // Only one test registers this script. Removing it here also covers that test ending
        // early, as otherwise every later creation would fail on it.
        UnregisterSchemaScripts(QStringLiteral("first-start-broken"));
        SetAdminPasswordWriter(nullptr);
        TSDIBObjectFactory::ReleaseInstance();
        DropDatabaseFile(database);
        SetProgramFolder(QString());
        qunsetenv("KORVEL_ADMIN_PASSWORD");
    }

    QVariant Scalar(const QString &sql) { return ScalarIn(database, sql); }

    QTemporaryDir dir;
    QString database;
};

} // namespace

TEST_F(FirstStartTest, LocalAndServerAddresses)
{
    // A single drive letter before the colon is not a host, while dbhost: and dbhost/3051: are. A
    // database on a server never asks for creation here, even when the path looks like a file.
    EXPECT_TRUE(IsLocalDatabase(QStringLiteral("/var/db/korvel.fdb")));
    EXPECT_TRUE(IsLocalDatabase(QStringLiteral("korvel.fdb")));
    EXPECT_TRUE(IsLocalDatabase(QStringLiteral("C:\\db\\korvel.fdb")));
    EXPECT_FALSE(IsLocalDatabase(QStringLiteral("dbhost:/var/db/korvel.fdb")));
    EXPECT_FALSE(IsLocalDatabase(QStringLiteral("dbhost/3051:korvel")));
    EXPECT_TRUE(DatabaseNeedsCreation(database));
    EXPECT_FALSE(DatabaseNeedsCreation(QStringLiteral("dbhost:/none.fdb")));
}

TEST_F(FirstStartTest, CreatesTheDatabaseWithTheSchemaAndTheAdministratorPassword)
{
    // With the variable set the start needs no dialog, so the test runs unattended.
    qputenv("KORVEL_ADMIN_PASSWORD", "s3cret");
    ASSERT_TRUE(RunFirstStart(database));
    ASSERT_TRUE(QFileInfo::exists(database));
    EXPECT_EQ(Scalar(QStringLiteral("select password from fs_users where id = -3")).toString(),
              QStringLiteral("hashed:s3cret"));
    // An existing database is left alone.
    qputenv("KORVEL_ADMIN_PASSWORD", "other");
    // The second run also returns true, but the stored password must still be the first one
    // although the variable has changed.
    ASSERT_TRUE(RunFirstStart(database));
    EXPECT_EQ(Scalar(QStringLiteral("select password from fs_users where id = -3")).toString(),
              QStringLiteral("hashed:s3cret"));
}

TEST_F(FirstStartTest, PasswordFileIsReadOnceAndRemoved)
{
    const QString passwordFile = dir.filePath(QStringLiteral("admin_password"));
    // The line end is not part of the password: the value expected below is from-file alone.
    ASSERT_TRUE(WriteTestFile(passwordFile, QByteArray("from-file\r\n")));
    QString used;
    // Asking for the password reports the file it came from but leaves the file in place, since
    // RunFirstStart still gets the same password from it. The file is gone only after the database
    // has been created.
    EXPECT_EQ(UnattendedAdminPassword(&used), QStringLiteral("from-file"));
    EXPECT_EQ(used, passwordFile);
    ASSERT_TRUE(RunFirstStart(database));
    EXPECT_FALSE(QFileInfo::exists(passwordFile));
    EXPECT_EQ(Scalar(QStringLiteral("select password from fs_users where id = -3")).toString(),
              QStringLiteral("hashed:from-file"));
}

TEST_F(FirstStartTest, FailedSchemaDropsTheHalfMadeDatabase)
{
    // The unknown column type makes this script fail, and its name must appear in the error.
    RegisterSchemaScript(QStringLiteral("first-start-broken"), 300, QStringLiteral("create table broken (id nosuchtype);"));
    try {
        // Called directly so that the exception reaches the test. The message has to begin with
        // the path of the database.
        CreateFirstDatabase(database, QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось создать базу данных ") + database))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("first-start-broken")));
    }
    EXPECT_FALSE(QFileInfo::exists(database));
}

// The database takes its name only once complete; what a cut-off start left
// under the building name is no database and is made again.
TEST_F(FirstStartTest, DatabaseTakesItsNameOnlyWhenComplete)
{
    const QString building = database + QStringLiteral(".creating");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(database).absolutePath()));
    // Stands for the remains of an interrupted start: the file exists under the building name, but
    // the database must still count as missing.
    ASSERT_TRUE(WriteTestFile(building, QByteArray("left by a start that was killed")));
    EXPECT_TRUE(DatabaseNeedsCreation(database));
    // Starts as true so that the check below also fails if the writer is never called.
    bool nameTakenEarly = true;
    // Replaces the fixture's writer to look at the disk while the creation is still running: at
    // this moment the final name must not exist yet.
    SetAdminPasswordWriter([&](TDMSession *session, const QString &password) {
        nameTakenEarly = QFileInfo::exists(database);
        auto *sd = static_cast<TSDSession *>(session);
        TSQLParams params;
        params.SetValue(QStringLiteral("P"), QStringLiteral("hashed:") + password);
        std::unique_ptr<TSQLQuery> query(sd->CreateQuery());
        sd->ExecuteSQL(query.get(), QStringLiteral("update fs_users set password = :P where id = -3"), &params,
                       nullptr);
    });
    CreateFirstDatabase(database, QStringLiteral("s3cret"));
    EXPECT_FALSE(nameTakenEarly) << "the database had its name before it was complete";
    EXPECT_TRUE(QFileInfo::exists(database));
    EXPECT_FALSE(QFileInfo::exists(building));
    EXPECT_FALSE(DatabaseNeedsCreation(database));
    EXPECT_EQ(Scalar(QStringLiteral("select password from fs_users where id = -3")).toString(),
              QStringLiteral("hashed:s3cret"));
}

TEST_F(FirstStartTest, PasswordDialogWantsTwoEqualPasswords)
{
    // AskAdminPassword blocks until its dialog closes, so the answer is queued beforehand and runs
    // in the dialog's own event loop. ASSERT_NE leaves only the lambda, not the test.
    QTimer::singleShot(0, [] {
        auto *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("один"));
        dialog->findChild<QLineEdit *>(QStringLiteral("edConfirm"))->setText(QStringLiteral("один"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(AskAdminPassword(), QStringLiteral("один"));

    // The layout is checked at normal size and with the larger font. The optional keeps the font
    // object alive for the whole second pass, including the time the dialog is open.
    for (const bool larger : {false, true}) {
        std::optional<TLargerFont> font;
        if (larger)
            font.emplace();
        QTimer::singleShot(0, [larger] {
            auto *dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(LayoutProblems(dialog, larger ? QStringLiteral("admin_password_large")
                                                    : QStringLiteral("admin_password")),
                      QStringList());
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        });
        // Cancelling gives an empty password.
        EXPECT_TRUE(AskAdminPassword().isEmpty());
    }
    // Cancelled: no database.
    QTimer::singleShot(0, [] {
        if (auto *dialog = QApplication::activeModalWidget())
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    // Neither variable nor password file exists in this test, so the start has to ask. Cancelling
    // makes it return false and leave no file.
    EXPECT_FALSE(RunFirstStart(database));
    EXPECT_FALSE(QFileInfo::exists(database));
}
