// The merge command of the reference-book lists: the external tool found by
// the constant "LinkerPath", its command line and its report under the list.
#include "login_fixture.h"

#include "form_ref_grid.h"
#include "list/list_params.h"
#include "geo/ref_geo_list.h"
#include "sql/sd_session.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

namespace {

// Drives the merge action of the country list with a stand-alone shell script in place of the real
// tool. A test calls SetLinkerPath before OpenCountries, because the constant is picked up at
// log-in and not when the list opens.
class NsiMerge : public LoggedInRefTest
{
protected:
    void SetUp() override
    {
        LoggedInRefTest::SetUp();
        ASSERT_TRUE(tools.isValid());
        ASSERT_TRUE(empty.isValid());
    }
    void TearDown() override
    {
        // If a test stops before OpenCountries, form is still null and the delete does nothing.
        delete form;
        LoggedInRefTest::TearDown();
    }

    // The common constant, then a new log-in reads it.
    void SetLinkerPath(const QString &folder)
    {
        // Removing the old row first leaves a single LinkerPath row and frees id 900, so the
        // helper can be called again in the same test.
        Direct(QStringLiteral("delete from constants where Kod = 'LinkerPath'"));
        Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (900, "
                              "'LinkerPath', 0, '%1', 0)")
                   .arg(folder));
        LogIn(QStringLiteral("ADMINISTRATOR"));
    }

    TFormCountry *OpenCountries()
    {
        // The form is given the address of params, which is why params is a member of the fixture:
        // it outlives the form that TearDown deletes.
        params.TreeNode = tree.FindByNum(6026);
        form = TFormBaseDB::CreateWithParams(TFormCountry::Class(), &params, QStringLiteral("DEF"), session);
        // Closing the window must not free the form, since TearDown deletes it through the same
        // pointer.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        return static_cast<TFormCountry *>(form);
    }

    QTemporaryDir tools;
    QTemporaryDir empty;
    TParamsCxGrid params;
    TFormBaseDB *form = nullptr;
};

} // namespace

TEST_F(NsiMerge, TheToolGetsTheBooksTableAndItsReportShowsUnderTheList)
{
    // A tool that reports its arguments and what it reads.
    const QString tool = QDir(tools.path()).filePath(QStringLiteral("ic.exe"));
    {
        // The inner block ends the life of the QFile, so the script is flushed and closed before
        // anything starts it.
        QFile file(tool);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The echo prints the arguments on one line and cat then copies standard input, so the
        // report shows both ways in which data reaches the tool.
        file.write("#!/bin/sh\necho \"$@\"\ncat\n");
    }
    // Without the execute bit the system would refuse to start the script.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetLinkerPath(tools.path());
    TFormCountry *list = OpenCountries();
    QAction *merge = list->ExecuteLinkAction();
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->text(), QStringLiteral("Запустить объединение"));
    // isVisibleTo asks whether the report would show once the list itself is shown, so the check
    // doesn't depend on the state of the outer window.
    EXPECT_FALSE(list->LinkResult()->isVisibleTo(list));

    merge->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The first line is the argument list and the second is what arrived on standard input, so the
    // password is expected there and not on the command line.
    const QString expected =
        QStringLiteral("-database=%1 -USERNAME=%2 -TABLES=COUNTRY\nPASSWORD=%3\n")
            .arg(session->ParamValue(QStringLiteral("REMOTE DATABASE")),
                 session->ParamValue(QStringLiteral("USER NAME")), session->ParamValue(QStringLiteral("PASSWORD")));
    EXPECT_EQ(list->LinkResult()->toPlainText(), expected);
    EXPECT_TRUE(list->LinkResult()->isVisibleTo(list));
}

TEST_F(NsiMerge, AMissingToolIsNamedAndNothingRuns)
{
    // This folder exists but has no ic.exe in it, so the failure comes from the missing file and
    // not from a bad path.
    SetLinkerPath(empty.path());
    TFormCountry *list = OpenCountries();
    list->ExecuteLinkAction()->trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Файл ") + QDir(empty.path()).filePath(QStringLiteral("ic.exe")) +
                                  QStringLiteral(" не найден!")});
    EXPECT_FALSE(list->LinkResult()->isVisibleTo(list));
}
