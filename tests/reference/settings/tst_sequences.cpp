// Numbering sequences: periods, look-up by name and the restart for a new period.
#include "../../shell/schema_fixture.h"
#include "modules_once.h"

#include "db/db_monitor.h"
#include "settings/ref_sequences.h"
#include "ref_test_dates.h"
#include "reference_module.h"
#include "shell_module.h"
#include "session/shell_state.h"
#include "sql/sql_sequences_book.h"

namespace {

// Checks numbering sequences: how a kind and a start date give the end of a period and its text,
// the look-up by name, the drawing of numbers, and the restart when a period is over. NewSequence
// builds an unsaved object, Store saves and commits it, and Load reads it back by name. The
// restart tests store sequences whose periods have ended, prepare the answers to the questions,
// run the restart for a chosen day and compare what the table then holds.
class SequencesTest : public SchemaTest
{
protected:
    SequencesTest() : SchemaTest(false) {}
    // As in the program: the shell, then the reference books.
    void RegisterModules() override { RegisterShellAndReferenceModules(); }
    void TearDown() override
    {
        // These settings belong to the whole process and not to the test, so a value left behind
        // would change the tests that run after it.
        SetSequencesWorkDateSource(nullptr);
        SQLMonitorProc = nullptr;
        UseSeparateID = 0;
        DeveloperMode = false;
        SchemaTest::TearDown();
    }

    // The kind goes in before the start date, because setting the start date works out the end of
    // the period from the kind.
    TpdSequences *NewSequence(const QString &name, int kind, TDateTime begin, double val, double defVal = 1)
    {
        auto *sequence = TFWObject::Create<TpdSequences>(session);
        sequence->SetName(name);
        sequence->TypeObject()->SetValueIndex(kind);
        sequence->SetDatBeg(begin);
        sequence->SetVal(val);
        sequence->SetDefVal(defVal);
        return sequence;
    }

    void Store(const QString &name, int kind, TDateTime begin, TDateTime end, double val, double defVal = 1)
    {
        TpdSequences *sequence = NewSequence(name, kind, begin, val, defVal);
        // Set last, so the given end replaces the calculated one and a test can store exactly the
        // period it needs.
        sequence->SetDatEnd(end);
        sequence->Save();
        // The commit makes the row visible to other sessions and keeps it from being lost in a
        // later rollback.
        sequence->Free();
        session->Commit();
    }

    // Makes a new object on each call, which the caller frees.
    TpdSequences *Load(const QString &name)
    {
        return TPDObject::CreateByKeyValue<TpdSequences>(session, name);
    }
};

} // namespace

TEST_F(SequencesTest, SchemaTableAgreesWithTheMapperAndServesTheIdentifierBook)
{
    EXPECT_EQ(StructureProposals(TpdSequences::Class()), QStringList());
    // Compared by address: the identifier book must use this very class object.
    EXPECT_EQ(&SequencesBookClass(), &TpdSequences::Class());
}

TEST_F(SequencesTest, IdentifierModeTwoTakesTheNextValueOfTheTablesRow)
{
    // The row holds the last number given out, so 500 makes the next identifier 501. Its name is
    // S_ followed by the table's name.
    Direct(QStringLiteral("insert into sequences (name, fvalue) values ('S_SEQUENCES', 500)"));
    UseSeparateID = 2;
    auto *sequence = TFWObject::Create<TpdSequences>(session);
    sequence->SetName(QStringLiteral("ПКО"));
    sequence->Save();
    EXPECT_EQ(sequence->GetID(), TObjectID::fromInt(501));
    session->Rollback();
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'S_SEQUENCES'")).toInt(), 501)
        << "the value is taken for good, also when the insert is rolled back";

    Direct(QStringLiteral("delete from sequences where name = 'S_SEQUENCES'"));
    try {
        sequence->SetName(QStringLiteral("РКО"));
        // The identifier is emptied so that this save has to draw a new one and runs into the
        // missing row.
        sequence->SetID(TObjectID());
        sequence->Save();
        ADD_FAILURE() << "no row, no identifier";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Последовательность OBJECTID_sequences не найдена."));
    }
    UseSeparateID = 0;
    sequence->Free();
}

TEST_F(SequencesTest, PeriodEndAndTextFollowTheKind)
{
    struct Case
    {
        int kind;
        TDateTime begin;
        TDateTime end;
        QString period;
    };
    // The end is that of the calendar period, not a full length counted from the start: a month
    // begun on 10 February 2026 ends on the 28th, and a year begun on 15 May ends on 31 December.
    // A quarter takes its number from the month, so April gives the second.
    const Case cases[] = {
        {TpdSequences::pkDay, Day(2026, 5, 15), Day(2026, 5, 15), QStringLiteral("15.05.2026")},
        {TpdSequences::pkMonth, Day(2026, 2, 10), Day(2026, 2, 28), QStringLiteral("Февраль")},
        {TpdSequences::pkQuarter, Day(2026, 1, 1), Day(2026, 3, 31), QStringLiteral("1-й квартал")},
        {TpdSequences::pkQuarter, Day(2026, 4, 1), Day(2026, 6, 30), QStringLiteral("2-й квартал")},
        {TpdSequences::pkQuarter, Day(2026, 10, 1), Day(2026, 12, 31), QStringLiteral("4-й квартал")},
        {TpdSequences::pkYear, Day(2026, 5, 15), Day(2026, 12, 31), QStringLiteral("2026 год")},
        {TpdSequences::pkNone, Day(2026, 5, 15), Day(2020, 1, 1), QString()},
    };
    for (const Case &c : cases) {
        auto *sequence = TFWObject::Create<TpdSequences>(session);
        // An end date that fits none of the periods goes in first. Every kind with a period must
        // replace it, and the kind without one must leave it as it is.
        sequence->SetDatEnd(Day(2020, 1, 1));
        sequence->TypeObject()->SetValueIndex(c.kind);
        sequence->SetDatBeg(c.begin);
        EXPECT_EQ(sequence->DatEnd(), c.end) << c.kind << " " << DateToStr(c.begin).toStdString();
        EXPECT_EQ(sequence->Period(), c.period);
        sequence->Free();
    }
}

TEST_F(SequencesTest, ChoosingAKindStartsANewSequenceAtTheWorkingDate)
{
    SetSequencesWorkDateSource([] { return Day(2026, 7, 20); });
    auto *sequence = TFWObject::Create<TpdSequences>(session);
    // The sequence has no start yet, so choosing a kind takes the working date, 20 July, and the
    // month then ends on the 31st.
    sequence->TypeObject()->SetName(QStringLiteral("месяц"));
    EXPECT_EQ(sequence->DatBeg(), Day(2026, 7, 20));
    EXPECT_EQ(sequence->DatEnd(), Day(2026, 7, 31));
    EXPECT_EQ(sequence->Period(), QStringLiteral("Июль"));

    // Only the end is worked out anew: the start stays on 20 July and the end moves to 31
    // December.
    sequence->TypeObject()->SetName(QStringLiteral("год"));
    EXPECT_EQ(sequence->DatBeg(), Day(2026, 7, 20)) << "a sequence with a start keeps it";
    EXPECT_EQ(sequence->DatEnd(), Day(2026, 12, 31));
    try {
        // An unknown name raises an exception and leaves the earlier kind in force, which is
        // checked after the catch.
        sequence->TypeObject()->SetName(QStringLiteral("неделя"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Недопустимое значение"));
    }
    EXPECT_EQ(sequence->PeriodKind(), TpdSequences::pkYear);
    sequence->Free();
}

TEST_F(SequencesTest, SequencesAreFoundByNameWithoutRegardToCase)
{
    Store(QStringLiteral("INVOICE_SF"), TpdSequences::pkYear, Day(2026, 1, 1), Day(2026, 12, 31), 17);
    Store(QStringLiteral("O'NEIL"), TpdSequences::pkNone, TDateTime(), TDateTime(), 3);

    TpdSequences *found = Load(QStringLiteral("invoice_sf"));
    EXPECT_EQ(found->Name(), QStringLiteral("INVOICE_SF"));
    EXPECT_EQ(found->Val(), 17);
    EXPECT_EQ(found->PeriodKind(), TpdSequences::pkYear);
    EXPECT_EQ(found->DatEnd(), Day(2026, 12, 31));
    // Setting a kind or a start date changes other fields too, but loading them from the table
    // must not mark the object as changed.
    EXPECT_FALSE(found->Modified());
    found->Free();

    TpdSequences *quoted = Load(QStringLiteral("o'neil"));
    EXPECT_EQ(quoted->Val(), 3) << "the name is bound, a quote in it is just a character";
    EXPECT_FALSE(quoted->LoadByKeyValue(QStringLiteral("' or '1'='1")));
    quoted->Free();

    // Numbers are taken through the session from the same row; a missing
    // row is made by the session with its name and value alone.
    EXPECT_EQ(session->GetSequenceValue(QStringLiteral("invoice_sf"), 1), TObjectID::fromInt(18));
    UseSeparateID = 1;
    // In this mode a missing row is created and counting starts at 1, whereas in mode 2 above a
    // missing row is an error.
    EXPECT_EQ(session->GetSequenceValue(QStringLiteral("OBJECTID_ORG"), 1), TObjectID::fromInt(1));
    EXPECT_EQ(Rows(QStringLiteral("sequences"), QStringLiteral("name = 'OBJECTID_ORG' and id is null")), 1);
}

namespace {

// Collects the text of the monitored statements for as long as it lives. The hook keeps a pointer
// to this object, so the destructor has to remove it before the list of lines is gone.
struct Monitor
{
    Monitor()
    {
        SQLMonitorProc = [this](TFWObject *, const QString &text, const QString &, const TSQLMonitorParams *,
                                TFWObject *) { lines << text; };
    }
    ~Monitor() { SQLMonitorProc = nullptr; }
    QStringList lines;
};

} // namespace

TEST_F(SequencesTest, AdministratorsListShowsNumberingRowsAndTheTableRowsOnlyToDevelopers)
{
    Store(QStringLiteral("OBJECTID"), TpdSequences::pkNone, TDateTime(), TDateTime(), 9000);
    Store(QStringLiteral("OBJECTID_ORG"), TpdSequences::pkNone, TDateTime(), TDateTime(), 12);
    Store(QStringLiteral("ПКО"), TpdSequences::pkMonth, Day(2026, 5, 1), Day(2026, 5, 31), 3);
    // Inserted directly and with the identifier -1; this row appears in neither list, not even for
    // a developer.
    Direct(QStringLiteral("insert into sequences (id, name, fvalue) values (-1, 'OBJECTID_PEOPLE', 1)"));
    // The condition is built anew on every call, so a change of DeveloperMode takes effect the
    // next time. The names are sorted to keep the comparison independent of the row order.
    const auto listed = [&] {
        QStringList names;
        auto *list = TPDList::CreateByFilter<TpdSequencesList>(session, TpdSequences::ListCondition(),
                                                               &TpdSequences::Class());
        for (int i = 0; i < list->GetCount(); ++i)
            names << list->GetItem(i)->Name();
        list->Free();
        names.sort();
        return names;
    };
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("OBJECTID"), QStringLiteral("ПКО")}));
    // Developer mode adds only OBJECTID_ORG. The plain OBJECTID row is in the list either way.
    DeveloperMode = true;
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("OBJECTID"), QStringLiteral("OBJECTID_ORG"), QStringLiteral("ПКО")}));
}

TEST_F(SequencesTest, NothingToRestartAsksNothingAndCommitsNothing)
{
    // The period ends at the close of 31 May, so on the 31st itself it is not over yet.
    Store(QStringLiteral("ПКО"), TpdSequences::pkMonth, Day(2026, 5, 1), EndOfDay(Day(2026, 5, 31)), 40);
    // Started only after Store, whose own commit would otherwise be among the lines.
    Monitor monitor;
    TpdSequences::ResetForNewPeriodAt(session, Day(2026, 5, 31));
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_FALSE(monitor.lines.contains(QStringLiteral("COMMIT")));
    TpdSequences *same = Load(QStringLiteral("ПКО"));
    EXPECT_EQ(same->Val(), 40);
    same->Free();
}

TEST_F(SequencesTest, RestartMovesEveryPeriodToTodayAndAsksBeforeStartingAgain)
{
    // Every period here is over by 14 August except that of the last sequence, which has none. The
    // starting values differ from the default values, so a restarted number can be told from a
    // continued one.
    Store(QStringLiteral("ДЕНЬ"), TpdSequences::pkDay, Day(2026, 6, 30), Day(2026, 6, 30), 9, 1);
    Store(QStringLiteral("МЕСЯЦ"), TpdSequences::pkMonth, Day(2026, 6, 1), EndOfDay(Day(2026, 6, 30)), 25, 1);
    Store(QStringLiteral("КВАРТАЛ"), TpdSequences::pkQuarter, Day(2026, 4, 1), EndOfDay(Day(2026, 6, 30)), 7, 100);
    Store(QStringLiteral("ГОД"), TpdSequences::pkYear, Day(2025, 1, 1), EndOfDay(Day(2025, 12, 31)), 300, 1);
    Store(QStringLiteral("ВЕЧНЫЙ"), TpdSequences::pkNone, TDateTime(), TDateTime(), 5, 1);

    // In name order: ГОД (yes), КВАРТАЛ (yes), МЕСЯЦ (no).
    dialogs.answers = {mrYes, mrYes, mrNo};
    // Five sequences lead to only three questions: the daily one starts again without asking, and
    // the one without a period is left alone.
    TpdSequences::ResetForNewPeriodAt(session, Day(2026, 8, 14));
    EXPECT_EQ(dialogs.questions,
              (QStringList{QStringLiteral("Начало нового года: Начать нумерацию ГОД (Тип - год) с 1 / продолжить нумерацию?"),
                           QStringLiteral("Начало нового года: Начать нумерацию КВАРТАЛ (Тип - квартал) с 1 / продолжить нумерацию?"),
                           QStringLiteral("Начало нового года: Начать нумерацию МЕСЯЦ (Тип - месяц) с 1 / продолжить нумерацию?")}));
    EXPECT_EQ(dialogs.defaults, (QList<int>{mbNo, mbNo, mbNo})) << "Enter continues the numbering";

    struct Expected
    {
        QString name;
        double val;
        TDateTime begin;
        TDateTime end;
    };
    // A refusal keeps the number but not the old period: the monthly sequence stays at 25 and
    // still moves to August. The quarterly one starts again at its own default of 100, and 14
    // August puts it into July to September. The yearly one, left over from 2025, moves to the
    // whole of 2026.
    const Expected expected[] = {
        {QStringLiteral("ДЕНЬ"), 1, Day(2026, 8, 14), Day(2026, 8, 14)},
        {QStringLiteral("МЕСЯЦ"), 25, Day(2026, 8, 1), EndOfDay(Day(2026, 8, 31))},
        {QStringLiteral("КВАРТАЛ"), 100, Day(2026, 7, 1), EndOfDay(Day(2026, 9, 30))},
        {QStringLiteral("ГОД"), 1, Day(2026, 1, 1), EndOfDay(Day(2026, 12, 31))},
        {QStringLiteral("ВЕЧНЫЙ"), 5, TDateTime(), TDateTime()},
    };
    for (const Expected &e : expected) {
        TpdSequences *sequence = Load(e.name);
        EXPECT_EQ(sequence->Val(), e.val) << e.name.toStdString();
        EXPECT_EQ(sequence->DatBeg(), e.begin) << e.name.toStdString();
        // The end carries a time of day as a fraction of a day, so it is compared with a
        // tolerance; 1e-8 of a day is less than a millisecond.
        EXPECT_NEAR(sequence->DatEnd().value(), e.end.value(), 1e-8) << e.name.toStdString();
        sequence->Free();
    }
}

TEST_F(SequencesTest, ASequenceThatCannotBeSavedIsSkippedSilentlyAndTheOthersAreRestarted)
{
    // The sequence that will be refused comes first by name, so the second one shows that the
    // restart carries on after a failure.
    Store(QStringLiteral("А-ОТКАЗ"), TpdSequences::pkYear, Day(2025, 1, 1), EndOfDay(Day(2025, 12, 31)), 50);
    Store(QStringLiteral("Б-ГОД"), TpdSequences::pkYear, Day(2025, 1, 1), EndOfDay(Day(2025, 12, 31)), 60);
    Direct(QStringLiteral("create exception e_refused 'refused'"));
    // The trigger fires on updates only and for this one name, so the other sequence can still be
    // saved.
    Direct(QStringLiteral("create trigger sequences_refuse for sequences before update as begin "
                          "if (new.name = 'А-ОТКАЗ') then exception e_refused; end"));

    // Two answers are needed, because the question is asked before the save that the trigger
    // refuses.
    dialogs.answers = {mrYes, mrYes};
    TpdSequences::ResetForNewPeriodAt(session, Day(2026, 1, 10));
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_TRUE(ui.dialogs.isEmpty()) << "skipped without the error dialog";
    EXPECT_FALSE(session->InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'А-ОТКАЗ'")).toInt(), 50);
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'Б-ГОД'")).toInt(), 1);

    // The session goes on working, and a later commit brings nothing of the
    // refused sequence with it.
    Store(QStringLiteral("В-НОВЫЙ"), TpdSequences::pkNone, TDateTime(), TDateTime(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select extract(year from dat_beg) from sequences where name = 'А-ОТКАЗ'")).toInt(),
              2025);
}

TEST_F(SequencesTest, ASequenceHeldByAnotherSessionIsSkippedAndLeavesNothingOpen)
{
    // The held sequence comes first by name, so the free one is reached only if the restart gets
    // past it.
    Store(QStringLiteral("А-ЗАНЯТ"), TpdSequences::pkYear, Day(2025, 1, 1), EndOfDay(Day(2025, 12, 31)), 50);
    Store(QStringLiteral("Б-СВОБОДЕН"), TpdSequences::pkYear, Day(2025, 1, 1), EndOfDay(Day(2025, 12, 31)), 60);

    TSDSession *other = OpenSession(QStringLiteral("BORIS"));
    auto *held = TPDObject::CreateByKeyValue<TpdSequences>(other, QStringLiteral("А-ЗАНЯТ"));
    // The second session now holds the row, and keeps it until its rollback below.
    ASSERT_EQ(held->Lock(), lrLocked);

    dialogs.answers = {mrYes, mrYes};
    TpdSequences::ResetForNewPeriodAt(session, Day(2026, 1, 10));
    EXPECT_FALSE(session->InTransaction()) << "the skipped sequence leaves no open work";
    // The row is released only after the restart has returned. A restart that waited for it would
    // never get here, since the same thread does both.
    other->Rollback();
    held->Free();

    // The held sequence keeps its number, while the free one gets both a new number and the new
    // year.
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'А-ЗАНЯТ'")).toInt(), 50);
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'Б-СВОБОДЕН'")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select extract(year from dat_beg) from sequences where name = 'Б-СВОБОДЕН'"))
                  .toInt(),
              2026);
}
