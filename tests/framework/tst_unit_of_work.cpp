/*
 * Runs RunJobStep through the four ways a step can end and checks what is left in the database.
 * The step writes a work row and then ends as its case says; the failure handler writes a notice
 * row through the same session. The rows are then counted from outside that session, and once more
 * after an extra Commit on it.
 */
#include "tst_sql_fixture.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_unit_of_work.h"
#include "sql/sql_query.h"

#include <QString>

namespace {

// How the step of a job ends after it wrote its row.
enum class TStepEnd
{
    Done,
    NothingToDo,
    Fails,
    Cancelled
};

struct TJobStepCase
{
    const char *name;
    TStepEnd end;
    // Compared only when passedOn is false, since a cancelled step returns nothing.
    bool result;
    int workRows;
    int noticeRows;
    bool passedOn;
};

// The case's name, not its bytes, in the test's listing.
void PrintTo(const TJobStepCase &c, std::ostream *os)
{
    *os << c.name;
}

class JobStep : public SDTest, public ::testing::WithParamInterface<TJobStepCase>
{
protected:
    // Does not commit: whether the row stays is left to RunJobStep.
    void Insert(TDMSession *session, const QString &sql)
    {
        const std::unique_ptr<TSQLQuery> query(session->CreateQuery());
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
    }

    int Rows(const QString &table) { return Scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
};

} // namespace

TEST_P(JobStep, KeepsTheWorkOfADoneStepAndOnlyTheNoticeOfAFailedOne)
{
    const TJobStepCase &c = GetParam();
    Direct(QStringLiteral("create table step_work (n integer)"));
    Direct(QStringLiteral("create table step_notice (text varchar(100))"));
    TFWPtr<TSDSession> jobs(OpenSession());

    // Starts as the opposite of the expected value, so an unexpected EAbort fails the result check
    // too.
    bool result = !c.result;
    bool passedOn = false;
    try {
        result = RunJobStep(
            jobs.get(),
            [&] {
                // The row is written before any end is chosen, so a count of 0 later means it was
                // rolled back, not that it was never inserted.
                Insert(jobs.get(), QStringLiteral("insert into step_work values (1)"));
                switch (c.end) {
                case TStepEnd::Done: return true;
                case TStepEnd::NothingToDo: return false;
                case TStepEnd::Fails: throw Exception(QStringLiteral("the service refused"));
                // Abort throws EAbort, which RunJobStep must pass on without calling the failure
                // handler: no notice is expected here.
                case TStepEnd::Cancelled: Abort();
                }
                return true;
            },
            [&](const Exception &failure) {
                Insert(jobs.get(),
                       QStringLiteral("insert into step_notice values ('") + failure.message() + QStringLiteral("')"));
            });
    } catch (const EAbort &) {
        passedOn = true;
    }

    EXPECT_EQ(passedOn, c.passedOn);
    if (!c.passedOn)
        EXPECT_EQ(result, c.result);
    // Read on a connection of its own: only what was committed counts.
    EXPECT_EQ(Rows(QStringLiteral("step_work")), c.workRows);
    EXPECT_EQ(Rows(QStringLiteral("step_notice")), c.noticeRows);
    if (c.noticeRows > 0)
        EXPECT_EQ(Scalar(QStringLiteral("select text from step_notice")).toString(),
                  QStringLiteral("the service refused"));
    // Nothing of the step waits in the session for a later commit.
    jobs->Commit();
    // A row still pending in the session would show up now, turning the expected 0 of NothingToDo
    // into 1.
    EXPECT_EQ(Rows(QStringLiteral("step_work")), c.workRows);
}

INSTANTIATE_TEST_SUITE_P(Ends, JobStep,
                         ::testing::Values(TJobStepCase{"Done", TStepEnd::Done, true, 1, 0, false},
                                           TJobStepCase{"NothingToDo", TStepEnd::NothingToDo, false, 0, 0, false},
                                           TJobStepCase{"Fails", TStepEnd::Fails, false, 0, 1, false},
                                           TJobStepCase{"Cancelled", TStepEnd::Cancelled, false, 0, 0, true}),
                         [](const ::testing::TestParamInfo<TJobStepCase> &info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });
