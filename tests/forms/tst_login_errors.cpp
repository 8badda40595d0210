/*
 * Provokes database errors and compares the texts of the resulting error dialog with the expected
 * ones. Some tests make a login frame, a session or the installed error handler open the dialog;
 * it is modal then, so a watcher queued beforehand has to read and close it while the failing call
 * is still blocked. In those tests the order is fixed: queue the watcher, make the call, then
 * check the record that the watcher filled. Other tests build a dialog themselves, hand it a code
 * or an EDBError and read its labels, which needs no server.
 */
#include "login_fixture.h"

#include "db/db_error.h"
#include "login/login_error_dialog.h"
#include "layout_check.h"
#include "login/login_ib.h"
#include "sql/sql_query.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// Copy of what the dialog showed, so that a test can compare it after the dialog has closed. The
// flag tells a dialog with empty texts from no dialog at all.
struct TSeenDialog
{
    bool seen = false;
    QString caption, text, details, detailsCaption, hideCaption;
    int expandedHeight = 0, collapsedHeight = 0;
};

// Waits for the modal error dialog, reads it, works the details toggle both
// ways and closes it with OK.
void WatchErrorDialog(TSeenDialog &seen)
{
    // A zero timer fires only when an event loop runs. Queued before the failing call, it gets its
    // turn inside the dialog's own modal loop. The lambda holds a reference to the caller's
    // record, so that record must outlive the pending shot.
    QTimer::singleShot(0, [&seen] {
        auto *dialog = qobject_cast<TFormSqlSDErr *>(QApplication::activeModalWidget());
        if (!dialog) {
            // The cast gives null both when nothing modal is up and when the active widget is of
            // another class. Queuing a new shot instead of looping here lets events go on, so the
            // dialog can still open.
            WatchErrorDialog(seen);
            return;
        }
        seen.seen = true;
        seen.caption = dialog->windowTitle();
        seen.text = dialog->ErrorMessage()->text();
        seen.details = dialog->ErrText()->toPlainText();
        // Read before the first click, because the same button carries both captions and changes
        // its text when clicked.
        seen.detailsCaption = dialog->BtnDetails()->text();
        dialog->BtnDetails()->click();
        seen.hideCaption = dialog->BtnDetails()->text();
        // Each height is taken straight after its click, with no events processed in between, so
        // the click handler itself has to resize the dialog.
        seen.expandedHeight = dialog->height();
        dialog->BtnDetails()->click();
        seen.collapsedHeight = dialog->height();
        // Must stay last: it ends the modal loop and lets the blocked call go on, after which the
        // dialog pointer can no longer be relied on.
        dialog->BtnOk()->click();
    });
}

} // namespace

TEST_F(LoginTest, UnreachableServerShowsTheDialog)
{
    // Port 1 of this machine: nothing listens, the remote provider is refused at once.
    std::unique_ptr<TFrameLogin> frame(TFrameSDIBLogin::Class().Create(&owner));
    frame->SetServerName(QStringLiteral("127.0.0.1/1:") + database);
    TSeenDialog seen;
    WatchErrorDialog(seen);
    // EAbort is the silent exception: the dialog has already told the user what happened, so the
    // caller has nothing left to display.
    EXPECT_THROW(frame->Connect(), EAbort);
    ASSERT_TRUE(seen.seen);
    EXPECT_TRUE(seen.details.contains(QStringLiteral("127.0.0.1"))) << seen.details.toStdString();
}

TEST_F(LoginTest, FailedLogInShowsTheDialogWithItsText)
{
    std::unique_ptr<TFrameLogin> frame(TFrameSDIBLogin::Class().Create(&owner));
    frame->SetServerName(DataFile(QStringLiteral("no-such-base.fdb")));
    TSeenDialog seen;
    WatchErrorDialog(seen);
    EXPECT_THROW(frame->Connect(), EAbort);
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.caption, QStringLiteral("Ошибка базы данных"));
    EXPECT_EQ(seen.text, QStringLiteral("Не удаётся открыть файл базы данных: его нет или к нему нет доступа"))
        << "a missing file is no wrong password";
    EXPECT_TRUE(seen.details.contains(QStringLiteral("no-such-base.fdb"))) << seen.details.toStdString();
    EXPECT_EQ(seen.detailsCaption, QStringLiteral("Подробно >>"));
    EXPECT_EQ(seen.hideCaption, QStringLiteral("Скрыть <<"));
    // Both toggle states are compared with the class constants, so the second click has to restore
    // the collapsed size exactly, not merely shrink the dialog.
    EXPECT_EQ(seen.expandedHeight, TFormSqlSDErr::ExpandedHeight);
    EXPECT_EQ(seen.collapsedHeight, TFormSqlSDErr::CollapsedHeight);
    EXPECT_EQ(TSDIBObjectFactory::Instance()->GetChildCount(), 0); // the refused session is gone
}

// Here the login succeeds and a later statement fails, so the dialog comes from the installed
// handler rather than from the frame's login.
TEST_F(LoginTest, FailedDeleteOfAReferencedRowShowsTheForeignKeyText)
{
    Direct(QStringLiteral("create table parent (id integer not null primary key)"));
    Direct(QStringLiteral("create table child (id integer, parent_id integer references parent (id))"));
    Direct(QStringLiteral("insert into parent values (1)"));
    // Child row 1 points to parent row 1, which is what makes the delete below break the foreign
    // key.
    Direct(QStringLiteral("insert into child values (1, 1)"));

    // The handler is shared by the whole program, not tied to one session. It goes in before the
    // statement and comes out right after it, so it does not stay active for later tests.
    InstallDBErrorDialogs();
    std::unique_ptr<TFrameLogin> frame(TFrameSDIBLogin::Class().Create(&owner));
    frame->SetServerName(database);
    TDMSession *session = frame->Connect();
    std::unique_ptr<TSQLQuery> owned = session->CreateQuery();
    TSQLQuery *query = owned.get();
    TSeenDialog seen;
    WatchErrorDialog(seen);
    EXPECT_THROW(session->ExecuteSQL(query, QStringLiteral("delete from parent where id = 1"), nullptr, nullptr),
                 EAbort);
    UninstallDBErrorDialogs();
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, QStringLiteral("Удаление невозможно! На запись имеются ссылки из других таблиц"));
    EXPECT_TRUE(seen.details.contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive)) << seen.details.toStdString();
    // The session created this query, so the query goes before the session is freed.
    owned.reset();
    session->Free();
}

// The same number means different things to the two engines: 2292 gives the foreign key text for
// Oracle but the unknown error text for InterBase, and -530 does the reverse.
TEST_F(LoginTest, ErrorDialogTextsByNativeCode)
{
    struct Case
    {
        TFormSqlSDErr::Kind kind;
        int code;
        QString text;
    };
    const QString fk = QStringLiteral("Удаление невозможно! На запись имеются ссылки из других таблиц");
    const QList<Case> cases{
        {TFormSqlSDErr::InterBase, -530, fk},
        {TFormSqlSDErr::InterBase, -902, QStringLiteral("Неправильно введены имя и(или) пароль INTERBASE")},
        {TFormSqlSDErr::InterBase, -901, QStringLiteral("Неизвестная ошибка")},
        {TFormSqlSDErr::InterBase, 2292, QStringLiteral("Неизвестная ошибка")},
        {TFormSqlSDErr::Oracle, 2292, fk},
        {TFormSqlSDErr::Oracle, 1017, QStringLiteral("Неправильно введены имя и(или) пароль ORACLE")},
        {TFormSqlSDErr::Oracle, 1012, QStringLiteral("Неправильно введены имя и(или) пароль ORACLE")},
        {TFormSqlSDErr::Oracle, -530, QStringLiteral("Неизвестная ошибка")},
    };
    for (const Case &c : cases) {
        // A new dialog for each case, so no text can linger from the one before. The server's text
        // must reach the details unchanged whichever headline is chosen.
        TFormSqlSDErr dialog(c.kind);
        dialog.SetError(c.code, QStringLiteral("server says"));
        EXPECT_EQ(dialog.ErrorMessage()->text(), c.text) << c.code;
        EXPECT_EQ(dialog.ErrText()->toPlainText(), QStringLiteral("server says"));
    }
}

// What the engine reports for a database path that cannot be used names the
// cause in the dialog's headline; the engine's text stays behind "Подробно".
TEST_F(LoginTest, LogInFailuresNameTheirCause)
{
    // Runs one refused login from start to end and returns the headline. The frame lives only for
    // the call, so one attempt leaves no field values in it for the next.
    const auto headline = [&](const QString &server) {
        std::unique_ptr<TFrameLogin> frame(TFrameSDIBLogin::Class().Create(&owner));
        frame->SetServerName(server);
        TSeenDialog seen;
        WatchErrorDialog(seen);
        EXPECT_THROW(frame->Connect(), EAbort);
        // Stands in for a check of the flag: with no dialog the details would be empty. The ASSERT
        // macros return without a value, so they cannot be used in a lambda that returns a
        // QString.
        EXPECT_FALSE(seen.details.isEmpty());
        return seen.text;
    };
    // A directory with a database-like name: the path exists, which separates this case from the
    // missing file tested above.
    QDir().mkpath(DataFile(QStringLiteral("folder.fdb")));
    EXPECT_EQ(headline(DataFile(QStringLiteral("folder.fdb"))),
              QStringLiteral("Файл базы данных не читается: по этому пути папка или неполный файл"));
    // 80 * 1024 is 81920 bytes of the letter x. An incomplete file shares the folder's headline,
    // so this one is large enough to be refused for its content instead of its length.
    WriteFile(DataFile(QStringLiteral("garbage.fdb")), QByteArray(80 * 1024, 'x'));
    EXPECT_EQ(headline(DataFile(QStringLiteral("garbage.fdb"))), QStringLiteral("Файл не является базой данных"));

    // Another program (the engine's own tool, in a process of its own) holds the file.
    QProcess holder;
    // Error output joins the normal output, so if the tool cannot connect, its complaint is
    // printed by the check on the collected text.
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), account.userName,
                                             QStringLiteral("-password"), account.password, database});
    ASSERT_TRUE(holder.waitForStarted()) << "isql-fb of firebird3.0-utils";
    // A started process has not necessarily opened the database. An answer to this query proves
    // that it has, and only then is the file known to be held.
    holder.write("select 'held' from rdb$database;\n");
    QByteArray said;
    // Waits up to 60 seconds in steps of at most one second. The query itself has a quote after
    // the word, so an echo of it does not match; the line break is found only in the result.
    for (QDeadlineTimer deadline(60000); !said.contains("held\n") && !deadline.hasExpired();) {
        holder.waitForReadyRead(1000);
        said += holder.readAll();
    }
    ASSERT_TRUE(said.contains("held")) << said.toStdString();
    EXPECT_EQ(headline(database),
              QStringLiteral("Файл базы данных занят другой программой (возможно, уже запущенной копией этой программы)"));
    // Closing its input makes the tool quit by itself. The wait that follows ensures that it no
    // longer holds the database when the test ends.
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(60000));
}

// Uses prepared errors, so causes that are hard to produce on demand are covered too. The SQL code
// alone is often not enough: the engine codes, and in one pair the message, decide the headline.
TEST_F(LoginTest, ErrorDialogTextsByEngineCodes)
{
    struct Case
    {
        const char *name;
        EDBError error;
        QString text;
    };
    // Six cases share -902. Of these, three also share 335544344, so their second code decides:
    // 335544734 gives the missing file, 335545107 the file in use. The case with 335544375 gets
    // the general -902 text about name and password. The two -551 cases have identical codes and
    // differ only in the message, which speaks of a database in one and of a table in the other.
    const QList<Case> cases{
        {"refused", EDBError(QStringLiteral("Your user name and password are not defined"), -902, {335544472}),
         QStringLiteral("Неправильно введены имя и(или) пароль INTERBASE")},
        {"held", EDBError(QStringLiteral("I/O error during \"lock\""), -902, {335544344, 335545107}),
         QStringLiteral("Файл базы данных занят другой программой (возможно, уже запущенной копией этой программы)")},
        {"folder", EDBError(QStringLiteral("I/O error during \"read\""), -902, {335544344, 335544736}),
         QStringLiteral("Файл базы данных не читается: по этому пути папка или неполный файл")},
        {"missing", EDBError(QStringLiteral("I/O error during \"open\""), -902, {335544344, 335544734}),
         QStringLiteral("Не удаётся открыть файл базы данных: его нет или к нему нет доступа")},
        {"read-only",
         EDBError(QStringLiteral("no permission for read-write access to database /data/base.fdb"), -551, {335544352}),
         QStringLiteral("Файл базы данных доступен только для чтения")},
        {"no rights", EDBError(QStringLiteral("no permission for SELECT access to TABLE T"), -551, {335544352}),
         QStringLiteral("Нет прав доступа")},
        {"no server", EDBError(QStringLiteral("Unable to complete network request"), -902, {335544721}),
         QStringLiteral("Нет связи с сервером базы данных")},
        {"other -902", EDBError(QStringLiteral("something else"), -902, {335544375}),
         QStringLiteral("Неправильно введены имя и(или) пароль INTERBASE")},
        {"foreign key", EDBError(QStringLiteral("violation of FOREIGN KEY"), -530, {335544466}),
         QStringLiteral("Удаление невозможно! На запись имеются ссылки из других таблиц")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFormSqlSDIBErr dialog;
        dialog.SetError(c.error);
        EXPECT_EQ(dialog.ErrorMessage()->text(), c.text);
        EXPECT_EQ(dialog.ErrText()->toPlainText(), c.error.message());
    }
}

TEST_F(LoginTest, ErrorDialogInEnglishForAnotherLocale)
{
    // Written before the dialog is built, since the captions are expected in the right language
    // straight after construction.
    WriteFile(ProgramFile(QStringLiteral("Settings.ini")), "[Main]\nLocale=1033\n");
    TFormSqlSDORAErr dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Database error"));
    EXPECT_EQ(dialog.BtnDetails()->text(), QStringLiteral("Details >>"));
    EXPECT_EQ(dialog.ErrorMessage()->text(), QStringLiteral("Unknown error"));
    dialog.btnDetailsClick();
    EXPECT_EQ(dialog.BtnDetails()->text(), QStringLiteral("Hide <<"));
    EXPECT_EQ(dialog.TextForCode(1017), QStringLiteral("The password or(and) name for ORACLE has entered incorrectly"));
    EXPECT_EQ(dialog.TextForCode(2292), QStringLiteral("Cannot delete! The record has links from another tables"));

    // The file changes while the English dialog still exists, and the next dialog comes up in
    // Russian. The language is therefore looked up again for a new dialog, not once for the whole
    // run.
    WriteFile(ProgramFile(QStringLiteral("Settings.ini")), "[Main]\nLocale=0\n");
    TFormSqlSDIBErr russian;
    EXPECT_EQ(russian.windowTitle(), QStringLiteral("Ошибка базы данных"));
}

TEST_F(LoginTest, ErrorRoutinesWithoutDialog)
{
    // Not an engine error: raised again as it is.
    try {
        // EAbort has its own handler ahead of the general one, so a silent abort counts as a
        // failure instead of being judged by its message.
        IBErrorRoutine(Exception(QStringLiteral("plain")));
    } catch (const EAbort &) {
        FAIL() << "silent abort";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("plain"));
    }
    // A console run carries the texts in a plain error.
    SetConsoleRunOverride(1);
    const EDBError foreignKey(QStringLiteral("violation of FOREIGN KEY"), -530, {335544466});
    try {
        IBErrorRoutine(foreignKey);
    } catch (const EAbort &) {
        // Records the failure and carries on. FAIL would leave the test here and skip the call at
        // the end that takes back the console setting.
        ADD_FAILURE() << "silent abort";
    } catch (const Exception &e) {
        // For a code with a headline of its own the message is the headline, then \n\r, then the
        // engine's text.
        EXPECT_EQ(e.message(), QStringLiteral("Удаление невозможно! На запись имеются ссылки из других таблиц\n\r"
                                              "violation of FOREIGN KEY"));
    }
    // This code has no headline of its own, so the engine's text stands alone, without the unknown
    // error text in front.
    const EDBError other(QStringLiteral("deadlock"), -913, {335544336});
    try {
        IBErrorRoutine(other);
    } catch (const EAbort &) {
        ADD_FAILURE() << "silent abort";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("deadlock"));
    }
    SetConsoleRunOverride(-1);
}

TEST_F(LoginTest, InstalledDialogsFollowTheSessionKind)
{
    InstallDBErrorDialogs();
    // Never connected: the handler needs only the kind of the session to pick the Oracle dialog.
    TDMSession *ora = TSDOraObjectFactory::Instance()->CreateSession();
    TSeenDialog seen;
    WatchErrorDialog(seen);
    // With no engine codes in the list, the choice of text rests on 1017 alone.
    const EDBError refused(QStringLiteral("ORA-01017: invalid username/password"), 1017, {});
    EXPECT_THROW(DBErrorUI()->ShowDatabaseError(static_cast<TSDSession *>(ora), refused), EAbort);
    UninstallDBErrorDialogs();
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, QStringLiteral("Неправильно введены имя и(или) пароль ORACLE"));
    EXPECT_EQ(seen.details, QStringLiteral("ORA-01017: invalid username/password"));
}

TEST_F(LoginTest, ErrorDialogShowsItsTextInFullAtEitherFontSize)
{
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "larger font" : "default font");
        // Filled only in the second pass. Locals are destroyed in reverse order, so the dialog
        // goes first and the larger font is dropped at the end of that pass.
        std::optional<TLargerFont> font;
        if (larger)
            font.emplace();
        const QString suffix = larger ? QStringLiteral("_large") : QString();
        TFormSqlSDIBErr dialog;
        dialog.SetError(-530, QStringLiteral("violation of FOREIGN KEY constraint"));
        dialog.show();
        // Comparing with an empty list, rather than testing for emptiness, makes a failure print
        // the problems found. The check runs once collapsed and once with the details open, as
        // each state has its own layout.
        EXPECT_EQ(LayoutProblems(&dialog, QStringLiteral("db_error") + suffix), QStringList());
        dialog.btnDetailsClick();
        EXPECT_EQ(LayoutProblems(&dialog, QStringLiteral("db_error_details") + suffix), QStringList());
    }
}
