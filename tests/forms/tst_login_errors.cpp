#include "login_fixture.h"

#include "db/db_error.h"
#include "login/login_error_dialog.h"
#include "login/login_ib.h"
#include "sql/sql_query.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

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
    QTimer::singleShot(0, [&seen] {
        auto *dialog = qobject_cast<TFormSqlSDErr *>(QApplication::activeModalWidget());
        if (!dialog) {
            WatchErrorDialog(seen);
            return;
        }
        seen.seen = true;
        seen.caption = dialog->windowTitle();
        seen.text = dialog->ErrorMessage()->text();
        seen.details = dialog->ErrText()->toPlainText();
        seen.detailsCaption = dialog->BtnDetails()->text();
        dialog->BtnDetails()->click();
        seen.hideCaption = dialog->BtnDetails()->text();
        seen.expandedHeight = dialog->height();
        dialog->BtnDetails()->click();
        seen.collapsedHeight = dialog->height();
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
    EXPECT_THROW(frame->Connect(), EAbort);
    ASSERT_TRUE(seen.seen);
    EXPECT_TRUE(seen.details.contains(QStringLiteral("127.0.0.1"))) << seen.details.toStdString();
}

TEST_F(LoginTest, RefusedLogInShowsTheDialogWithItsText)
{
    std::unique_ptr<TFrameLogin> frame(TFrameSDIBLogin::Class().Create(&owner));
    frame->SetServerName(DataFile(QStringLiteral("no-such-base.fdb")));
    TSeenDialog seen;
    WatchErrorDialog(seen);
    EXPECT_THROW(frame->Connect(), EAbort);
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.caption, QStringLiteral("Ошибка базы данных"));
    EXPECT_EQ(seen.text, QStringLiteral("Неправильно введены имя и(или) пароль INTERBASE"));
    EXPECT_TRUE(seen.details.contains(QStringLiteral("no-such-base.fdb"))) << seen.details.toStdString();
    EXPECT_EQ(seen.detailsCaption, QStringLiteral("Подробно >>"));
    EXPECT_EQ(seen.hideCaption, QStringLiteral("Скрыть <<"));
    EXPECT_EQ(seen.expandedHeight, TFormSqlSDErr::ExpandedHeight);
    EXPECT_EQ(seen.collapsedHeight, TFormSqlSDErr::CollapsedHeight);
    EXPECT_EQ(TSDIBObjectFactory::Instance()->GetChildCount(), 0); // the refused session is gone
}

TEST_F(LoginTest, FailedDeleteOfAReferencedRowShowsTheForeignKeyText)
{
    Direct(QStringLiteral("create table parent (id integer not null primary key)"));
    Direct(QStringLiteral("create table child (id integer, parent_id integer references parent (id))"));
    Direct(QStringLiteral("insert into parent values (1)"));
    Direct(QStringLiteral("insert into child values (1, 1)"));

    InstallDBErrorDialogs();
    std::unique_ptr<TFrameLogin> frame(TFrameSDIBLogin::Class().Create(&owner));
    frame->SetServerName(database);
    TSDSession *session = frame->Connect();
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
    owned.reset();
    session->Free();
}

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
        TFormSqlSDErr dialog(c.kind);
        dialog.SetError(c.code, QStringLiteral("server says"));
        EXPECT_EQ(dialog.ErrorMessage()->text(), c.text) << c.code;
        EXPECT_EQ(dialog.ErrText()->toPlainText(), QStringLiteral("server says"));
    }
}

TEST_F(LoginTest, ErrorDialogInEnglishForAnotherLocale)
{
    WriteFile(ProgramFile(QStringLiteral("Settings.ini")), "[Main]\nLocale=1033\n");
    TFormSqlSDORAErr dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Database error"));
    EXPECT_EQ(dialog.BtnDetails()->text(), QStringLiteral("Details >>"));
    EXPECT_EQ(dialog.ErrorMessage()->text(), QStringLiteral("Unknown error"));
    dialog.btnDetailsClick();
    EXPECT_EQ(dialog.BtnDetails()->text(), QStringLiteral("Hide <<"));
    EXPECT_EQ(dialog.TextForCode(1017), QStringLiteral("The password or(and) name for ORACLE has entered incorrectly"));
    EXPECT_EQ(dialog.TextForCode(2292), QStringLiteral("Cannot delete! The record has links from another tables"));

    WriteFile(ProgramFile(QStringLiteral("Settings.ini")), "[Main]\nLocale=0\n");
    TFormSqlSDIBErr russian;
    EXPECT_EQ(russian.windowTitle(), QStringLiteral("Ошибка базы данных"));
}

TEST_F(LoginTest, ErrorRoutinesWithoutDialog)
{
    // Not an engine error: raised again as it is.
    try {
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
        ADD_FAILURE() << "silent abort";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Удаление невозможно! На запись имеются ссылки из других таблиц\n\r"
                                              "violation of FOREIGN KEY"));
    }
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
    TDMSession *ora = TSDOraObjectFactory::Instance()->CreateSession();
    TSeenDialog seen;
    WatchErrorDialog(seen);
    const EDBError refused(QStringLiteral("ORA-01017: invalid username/password"), 1017, {});
    EXPECT_THROW(DBErrorUI()->ShowDatabaseError(static_cast<TSDSession *>(ora), refused), EAbort);
    UninstallDBErrorDialogs();
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, QStringLiteral("Неправильно введены имя и(или) пароль ORACLE"));
    EXPECT_EQ(seen.details, QStringLiteral("ORA-01017: invalid username/password"));
}
