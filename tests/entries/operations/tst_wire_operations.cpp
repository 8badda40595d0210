/*
 * Stores finance operations with their balance settings and checks what the database gives back.
 * Each test starts from two committed processes, builds operations through one helper that saves
 * the operation, then its settings, then commits, and compares reloaded objects or counted rows
 * with what was put in. The cases cover loading, moving a setting between operations, copying with
 * and without a stored source, and selecting by process. One test compares the table columns with
 * the mappers' declarations instead.
 */
#include "entries_fixture.h"

#include "operations/wire_doc_detail.h"
#include "operations/wire_type_calc.h"

namespace {

// Keeps the order of the list, so comparing the result with a literal list checks the order of the
// settings as well as their formulas.
QStringList Names(TpdBalanceSettingNewList *list)
{
    QStringList names;
    for (int i = 0; i < list->GetCount(); ++i)
        names << list->Item(i)->PsummCurr();
    return names;
}

} // namespace

class WireOperations : public EntriesTest
{
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        processA = NewProcess(QStringLiteral("WA"));
        processB = NewProcess(QStringLiteral("WB"));
        session->Commit();
    }

    // Saves but does not commit; SetUp commits once after both processes. The identifier is read
    // after Save, when the process has been stored.
    TObjectID NewProcess(const QString &kod)
    {
        auto *process = New<TpdFinProcessIn>();
        process->SetKod(kod);
        process->SetName(QStringLiteral("Процесс ") + kod);
        process->SetPDSClass(QStringLiteral("TpdTestFlowDoc"));
        process->Save();
        return process->GetID();
    }

    // A stored operation of the process with a setting per amount formula.
    TpdFinTypeCalcNew *NewOperation(const QString &name, TObjectID process, const QStringList &formulas)
    {
        auto *op = New<TpdFinTypeCalcNew>();
        op->SetName(name);
        op->SetShortName(name.left(20));
        op->SetKod(7.5);
        op->SetFinProcessInId(process);
        // The operation is saved before its settings, because their rows refer to it through
        // type_calc_id. The settings are then created inside its own list, which is where they get
        // their operation from.
        op->Save();
        for (const QString &formula : formulas) {
            auto *setting = TFWObject::Create<TpdBalanceSettingNew>(op->BalanceSettingNewList());
            setting->SetPsummCurr(formula);
            setting->Setdt(QStringLiteral("[DebetId]"));
            setting->SetLinesDoc(QStringLiteral("T"));
            // A long text, so that the reload test can notice a cut: it expects all 1500
            // characters back. The grouping text set next is expected to be empty after a reload.
            setting->SetFilterSql(QString(1500, QLatin1Char('x')));
            setting->SetFieldsForGroup(QStringLiteral("only in memory"));
            setting->Save();
        }
        session->Commit();
        return op;
    }

    // Counts rows in the table rather than items in a list, so a setting changed only in memory
    // does not count.
    int SettingsOf(TObjectID op)
    {
        return Rows(QStringLiteral("fin_balance_setting"), QStringLiteral("type_calc_id = ") + IDToStr(op));
    }

    TObjectID processA;
    TObjectID processB;
};

TEST_F(WireOperations, ASettingsListHoldsExactlyTheOperationsSettingsAndLosesTheMemoryOnlyText)
{
    // The second operation belongs to the same process on purpose: a list filled by process
    // instead of by operation would also bring in "[.PSum]".
    const TObjectID a =
        NewOperation(QStringLiteral("Приход"), processA, {"[PSumTotal] - [PSumNDS]", "[PSumNDS]"})->GetID();
    NewOperation(QStringLiteral("Другая"), processA, {"[.PSum]"});
    TFWPtr<TpdFinTypeCalcNew> loaded(TPDObject::CreateById<TpdFinTypeCalcNew>(session, a));
    TpdBalanceSettingNewList *settings = loaded->BalanceSettingNewList();
    EXPECT_EQ(Names(settings), (QStringList{"[PSumTotal] - [PSumNDS]", "[PSumNDS]"}));
    EXPECT_EQ(loaded->FinProcessInId(), processA);
    EXPECT_DOUBLE_EQ(loaded->Kod(), 7.5);
    for (int i = 0; i < settings->GetCount(); ++i) {
        TpdBalanceSettingNew *s = settings->Item(i);
        EXPECT_EQ(s->TypeCalcNewID(), a);
        EXPECT_EQ(s->dt(), QStringLiteral("[DebetId]"));
        EXPECT_EQ(s->LinesDoc(), QStringLiteral("T"));
        EXPECT_EQ(s->FilterSql().size(), 1500);
        EXPECT_TRUE(s->FieldsForGroup().isEmpty());
    }
}

TEST_F(WireOperations, ASettingMovedIntoAnotherOperationReportsAndSavesThatOperation)
{
    TpdFinTypeCalcNew *from = NewOperation(QStringLiteral("Из"), processA, {"1", "2"});
    TpdFinTypeCalcNew *to = NewOperation(QStringLiteral("В"), processA, {});
    TpdBalanceSettingNew *moved = from->BalanceSettingNewList()->Item(1);
    // Changing the parent list is enough to change the reported operation, even before Save. The
    // row follows on Save: the source goes from two settings to one and the target from none to
    // one.
    moved->SetParent(to->BalanceSettingNewList());
    EXPECT_EQ(moved->TypeCalcNewID(), to->GetID());
    moved->Save();
    session->Commit();
    EXPECT_EQ(SettingsOf(from->GetID()), 1);
    EXPECT_EQ(SettingsOf(to->GetID()), 1);
}

TEST_F(WireOperations, CopyingWithSettingsReplacesTheTargetsSettingsByFreshCopies)
{
    TpdFinTypeCalcNew *source = NewOperation(QStringLiteral("Образец"), processB, {"[A]", "[B]", "[C]"});
    TpdFinTypeCalcNew *target = NewOperation(QStringLiteral("Старая"), processA, {"[Old]"});
    const TObjectID targetId = target->GetID();
    // The target keeps its identifier but takes the source's name and process. Its single "[Old]"
    // setting gives way to three copies, and no Save is called here, so the copying itself must
    // store them.
    target->CopyWithSettings(source);
    session->Commit();

    EXPECT_EQ(target->GetID(), targetId);
    EXPECT_EQ(SettingsOf(targetId), 3);
    EXPECT_EQ(SettingsOf(source->GetID()), 3);
    TFWPtr<TpdFinTypeCalcNew> reloaded(TPDObject::CreateById<TpdFinTypeCalcNew>(session, targetId));
    EXPECT_EQ(reloaded->Name(), QStringLiteral("Образец"));
    EXPECT_EQ(reloaded->FinProcessInId(), processB);
    EXPECT_EQ(Names(reloaded->BalanceSettingNewList()), (QStringList{"[A]", "[B]", "[C]"}));
    // Equal formulas alone would not tell copies from moved rows. The identifiers must differ too,
    // and the source must still have its own three settings.
    QSet<TObjectID> sourceIds;
    for (int i = 0; i < source->BalanceSettingNewList()->GetCount(); ++i)
        sourceIds.insert(source->BalanceSettingNewList()->Item(i)->GetID());
    for (int i = 0; i < reloaded->BalanceSettingNewList()->GetCount(); ++i)
        EXPECT_FALSE(sourceIds.contains(reloaded->BalanceSettingNewList()->Item(i)->GetID()));
}

TEST_F(WireOperations, AnImportedOperationDoesNotTakeItsSourcesProcess)
{
    // An operation as an import brings it: an identifier this database does
    // not have, with its settings in memory.
    auto *source = New<TpdFinTypeCalcNew>();
    // The identifier is set by hand and the source is never saved, which is what sets it apart
    // from the stored source of the copying test, whose process is taken over.
    source->SetID(TObjectID::fromInt(987654));
    source->SetName(QStringLiteral("Ввезенная"));
    source->SetFinProcessInId(processA);
    for (const char *formula : {"[X]", "[Y]"}) {
        auto *setting = TFWObject::Create<TpdBalanceSettingNew>(source->BalanceSettingNewList());
        setting->SetPsummCurr(QString::fromLatin1(formula));
    }
    auto *copy = New<TpdFinTypeCalcNew>();
    copy->CopyFrom(source, true, false);
    session->Commit();

    EXPECT_EQ(source->FinProcessInId(), processA);
    ASSERT_TRUE(copy->HasID());
    EXPECT_TRUE(copy->FinProcessInId().isNull());
    // Asks the table as well as the object, since the missing process has to be stored as null.
    // Both settings still have to arrive, although the source held them only in memory.
    EXPECT_EQ(Rows(QStringLiteral("fin_type_calc"),
                   QStringLiteral("flow_process_in_id is null and type_calc_id = ") + IDToStr(copy->GetID())),
              1);
    EXPECT_EQ(SettingsOf(copy->GetID()), 2);
}

TEST_F(WireOperations, TheOperationsOfAProcessAreThoseNamingIt)
{
    NewOperation(QStringLiteral("A1"), processA, {});
    NewOperation(QStringLiteral("B1"), processB, {});
    NewOperation(QStringLiteral("A2"), processA, {});
    TFWPtr<TpdFinTypeCalcNewList> list(TpdFinTypeCalcNewList::CreateByProcess(session, processA));
    QStringList names;
    for (int i = 0; i < list->GetCount(); ++i)
        names << list->Item(i)->Name();
    // Sorted because the test does not depend on the order in which the list returns the
    // operations.
    names.sort();
    EXPECT_EQ(names, (QStringList{"A1", "A2"}));
}

// The finance operation types and these operations share two tables: on a
// new database no mapper of either proposes a change to the columns.
TEST_F(WireOperations, TheSharedTablesMatchEveryMappersDeclaration)
{
    session->Commit();
    // A fresh session compares the tables on the mappers' first use.
    TSDSession *fresh = OpenSession(QStringLiteral("ANNA"));
    // Each pair of classes that shares a table is asked in turn. A column declared differently by
    // two mappers would make at least one of them propose a statement, so the expected list of
    // statements is empty for all four.
    for (const TPDClass *pdClass : {&TpdFinTypeCalcNew::Class(), &TpdBalanceSettingNew::Class(),
                                    &TpdFinTypeCalc::Class(), &TpdWireDocDetail::Class()}) {
        auto *mapper = dynamic_cast<TSQLObjectBase *>(fresh->GetDMObjectForClass(pdClass));
        ASSERT_NE(mapper, nullptr);
        QStringList ddl, info;
        mapper->SyncStructure(&ddl, &info);
        EXPECT_EQ(ddl, QStringList()) << pdClass->ClassName().toStdString();
    }
    fresh->Free();
}

// The operation list's named queries select the operations of the process
// bound as "ProcessId".
TEST_F(WireOperations, TheNamedQueriesSelectTheOperationsOfTheBoundProcess)
{
    NewOperation(QStringLiteral("A2"), processA, {});
    NewOperation(QStringLiteral("B1"), processB, {});
    NewOperation(QStringLiteral("A1"), processA, {});
    // Both query names must give the same two operations; the name is printed on failure to show
    // which one differs.
    for (const char *query : {"CreateByProcess", "CreateByProcessID"}) {
        TFWPtr<TpdFinTypeCalcNewList> list(
            TpdFinTypeCalcNewList::CreateByProcessQuery(session, QString::fromLatin1(query), processA));
        QStringList names;
        for (int i = 0; i < list->GetCount(); ++i)
            names << list->Item(i)->Name();
        names.sort();
        EXPECT_EQ(names, (QStringList{"A1", "A2"})) << query;
    }
}
