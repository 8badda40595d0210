// The scheduled jobs' list "Планировщик" on a real database: its node, the
// side bar's kinds, the administrator's band and "Выполнить".

#include "flow_forms_fixture.h"

#include "exchange/flow_jobs_forms.h"
#include "model/flow_registry.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "login/shell_login.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>

namespace {

// Checks the scheduled jobs' form against a real database: the fixture seeds three jobs, opens the
// form, filters its grid through the side bar and triggers the run action. The registered
// procedure appends the params it receives to this list, so a test can tell which job ran. The
// list outlives a single test, so SetUp clears it.
QStringList g_jobRuns;

bool FormJobProc(const TSessionContext &, const QString &, const QString &, const QString &params, TObjectID, TObjectID,
                 int)
{
    g_jobRuns << params;
    return true;
}

} // namespace

class JobsFormTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // The static initialiser registers the procedure once per process, although SetUp runs
        // before every test. The registered name must match the name column of the rows inserted
        // below.
        static const bool registered = [] {
            TFlowUpdateFactory::Instance()->RegisterProc(QStringLiteral("FormJobProc"), FormJobProc,
                                                         QStringLiteral("Задание формы"));
            return true;
        }();
        Q_UNUSED(registered);
        g_jobRuns.clear();
        // The jobs run in the job session.
        InstallServiceSession(OpenSession(QStringLiteral("ADMINISTRATOR")));
        int id = 800;
        // Ids become 801, 802 and 803. The tag is stored as params, so the same word identifies a
        // job in the grid and in g_jobRuns.
        for (const auto &[tag, kind, user] :
             {std::tuple{"in", 2, "BORIS"}, std::tuple{"out", 1, ""}, std::tuple{"other", 0, "ADMINISTRATOR"}})
            Direct(QStringLiteral("insert into korvel_update (korvel_update_id, name, name_rus, params, type_proc, "
                                  "fuser, ftype) values (%1, 'FormJobProc', 'Задание %2', '%2', %3, '%4', 0)")
                       .arg(++id)
                       .arg(QString::fromLatin1(tag))
                       .arg(kind)
                       .arg(QString::fromLatin1(user)));
    }
    void TearDown() override
    {
        // The form was created on the fixture's session, so it goes first, while the sessions are
        // still in place.
        form.reset();
        InstallServiceSession(nullptr);
        FlowTest::TearDown();
    }

    TFormKorvelUpdate *Open()
    {
        listParams = std::make_unique<TParamsCxGrid>();
        form.reset(TFormBaseDB::CreateWithParams(TFormKorvelUpdate::Class(), listParams.get(), QStringLiteral("DEF"),
                                                 session));
        auto *opened = static_cast<TFormKorvelUpdate *>(form.get());
        // The unique_ptr owns the form; deletion on close would leave it holding a dangling
        // pointer and lead to a second delete.
        opened->setAttribute(Qt::WA_DeleteOnClose, false);
        opened->show();
        return opened;
    }

    static QStringList Shown(TFormKorvelUpdate *list)
    {
        QStringList tags;
        TDataSet *data = list->ListController().GridDataSet();
        // The walk leaves the dataset at its end, so the current row is lost. Tags are sorted
        // afterwards to make comparisons independent of grid order.
        for (data->First(); !data->Eof(); data->Next())
            tags << data->FieldByName(QStringLiteral("Params"))->AsString();
        tags.sort();
        return tags;
    }

    // Declared before the form, so it is destroyed after it: the form was given a raw pointer to
    // these params.
    std::unique_ptr<TParamsCxGrid> listParams;
    std::unique_ptr<TFormBaseDB> form;
};

TEST_F(JobsFormTest, TheListShowsTheSideBarsKindsAndRunsTheCurrentJob)
{
    ASSERT_NE(FindFormClass(QStringLiteral("TFormKorvelUpdate")), nullptr);
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormKorvelUpdate")), QStringLiteral("Планировщик"));
    EXPECT_EQ(
        Scalar(QStringLiteral("select count(*) from tree where num = 6112 and form = 'TFormKorvelUpdate'")).toInt(), 1);

    TFormKorvelUpdate *list = Open();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Планировщик"));
    EXPECT_EQ(Shown(list), (QStringList{QStringLiteral("in"), QStringLiteral("other"), QStringLiteral("out")}))
        << "every job, whoever it is for";
    EXPECT_EQ(list->Grid()->Band(0).Caption, QStringLiteral("Процедура"));
    EXPECT_EQ(list->Grid()->Band(1).Caption, QStringLiteral("Описание"));
    EXPECT_TRUE(list->Grid()->Band(1).Visible) << "the administrator sees the set-up";
    // Fatal on mismatch, because item(0) is dereferenced next and would be null in an empty list.
    ASSERT_EQ(list->SideBar()->count(), 3);
    EXPECT_EQ(list->SideBar()->item(0)->toolTip(), QStringLiteral("Направленные для выполнения"));

    list->SideBar()->setCurrentRow(0);
    EXPECT_EQ(list->MessageLabel()->text(), QStringLiteral("Входящие"));
    EXPECT_EQ(Shown(list), QStringList{QStringLiteral("in")});
    list->SideBar()->setCurrentRow(1);
    EXPECT_EQ(Shown(list), QStringList{QStringLiteral("out")});
    list->SideBar()->setCurrentRow(2);
    EXPECT_EQ(list->MessageLabel()->text(), QStringLiteral("Прочие"));
    // The last kind shows all three jobs, not just the one with type_proc 0.
    EXPECT_EQ(Shown(list).size(), 3);

    EXPECT_EQ(list->RunAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    // Going back from row 2 to row 1 narrows the grid to "out", which leaves one job to run.
    list->SideBar()->setCurrentRow(1);
    list->RunAction()->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(g_jobRuns, QStringList{QStringLiteral("out")});
    EXPECT_EQ(list->MessageLabel()->text(), QStringLiteral("Выполнено"));
    // The procedure itself writes nothing to the database, so a filled date_done shows that the
    // run was recorded on the job's row.
    EXPECT_FALSE(Scalar(QStringLiteral("select date_done from korvel_update where params = 'out'")).isNull());
}
