// Register shifts on Firebird: their receipts as lines, the Z-report
// numbering, the copy that opens a shift, the finders of the cash desk, and
// deleting a shift through its receipts.

#include "receipts_fixture.h"

#include "sql/sql_file_list.h"

namespace {

// Fixture for shifts: NewShift and NewReceipt store rows, and Found returns the ids a finder query
// gives. The tests build their rows with the first two, then check them through reloaded objects,
// finders or row counts.
class ShiftTest : public ReceiptTest
{
protected:
    // Saves the shift and returns it with its owner; a caller that needs only the row may drop the
    // result, because the saved row stays. The default for closed leaves the shift open.
    TFWPtr<TpdFinCheckReport> NewShift(const QString &frNum, int zNum = 0, TDateTime closed = TDateTime(),
                                       TObjectID process = TObjectID(), TDateTime dat = Day(2026, 3, 10))
    {
        auto shift = MakeOwned(New<TpdFinCheckReport>());
        shift->SetDat(dat);
        shift->SetFrNum(frNum);
        shift->SetZNum(zNum);
        shift->SetFrDat(closed);
        shift->SetFrOpenDat(Day(2026, 3, 10));
        shift->SetFlowProcessInID(process);
        shift->Save();
        return shift;
    }

    TObjectID NewReceipt(TObjectID shift, int lines)
    {
        auto check = NewCheck(BYN);
        check->SetFinCheckReportId(shift);
        for (int i = 0; i < lines; ++i)
            AddLine(check.get(), 10 + i);
        // Lines are added before this call, which stores them with the receipt; with lines equal
        // to 0 the receipt is stored bare.
        check->Save();
        return check->GetID();
    }

    QList<TObjectID> Found(const char *query, const QVariantMap &values)
    {
        TFWPtr<TpdFinCheckReportList> list(ListBySQLFile<TpdFinCheckReportList>(
            session, TpdFinCheckReport::Class(), QString::fromLatin1(query), values, true));
        // Ids are copied in list order, because the list and its items go when the function
        // returns and some callers compare the order too.
        QList<TObjectID> ids;
        for (int i = 0; i < list->GetCount(); ++i)
            ids << list->Item(i)->GetID();
        return ids;
    }
};

} // namespace

// The six columns go and come back; the receipts naming the shift are its
// lines, and a receipt reaches its shift.
TEST_F(ShiftTest, StoresItsColumnsAndListsItsReceipts)
{
    auto *pdr = New<TpdPdr>();
    pdr->SetName(QStringLiteral("Касса 1"));
    pdr->Save();
    auto shift = MakeOwned(New<TpdFinCheckReport>());
    shift->SetDat(Day(2026, 3, 10));
    shift->SetPdrId(pdr->GetID());
    shift->SetFrNum(QStringLiteral("FR-7"));
    // Opening and closing carry hours and minutes, so a column that kept only the date would fail
    // the comparison below.
    shift->SetFrOpenDat(TDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 10), QTime(8, 30))));
    shift->SetFrDat(TDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 10), QTime(20, 15))));
    shift->SetZNum(41);
    shift->Save();
    auto other = NewShift(QStringLiteral("FR-8"));
    const TObjectID first = NewReceipt(shift->GetID(), 1);
    const TObjectID second = NewReceipt(shift->GetID(), 0);
    // A receipt of the other shift, which must stay out of the two counted below.
    NewReceipt(other->GetID(), 0);
    session->Commit();

    // A second object loaded by id after the commit, so the values compared come from the table
    // and not from the setters above.
    auto back = MakeOwned(TPDObject::CreateById<TpdFinCheckReport>(session, shift->GetID()));
    EXPECT_EQ(back->PdrId(), pdr->GetID());
    EXPECT_EQ(back->FrNum(), QStringLiteral("FR-7"));
    EXPECT_EQ(back->FrOpenDat(), shift->FrOpenDat());
    EXPECT_EQ(back->FrDat(), shift->FrDat());
    EXPECT_EQ(back->ZNum(), 41);
    ASSERT_EQ(back->Checks()->GetCount(), 2);
    EXPECT_EQ(back->Checks()->Item(0)->GetID(), first);
    EXPECT_EQ(back->Checks()->Item(1)->GetID(), second);
    EXPECT_EQ(back->Checks()->Item(0)->FinCheckReport()->FrNum(), QStringLiteral("FR-7"));
    // The suffix starts with the day and month of Dat: 10 March gives 1003_.
    EXPECT_EQ(shift->GetFileSuffix().left(5), QStringLiteral("1003_"));
    pdr->Free();
}

// The next Z number of the shift's register, 0 for an unknown shift.
TEST_F(ShiftTest, NextZNumberOfTheRegister)
{
    NewShift(QStringLiteral("FR-1"), 4, Day(2026, 3, 9));
    NewShift(QStringLiteral("FR-2"), 9, Day(2026, 3, 9));
    // The 9 belongs to FR-2 and must not count: FR-1 has reached 4, so this shift gets 5.
    auto open = NewShift(QStringLiteral("FR-1"));
    open->SetNextZNum();
    EXPECT_EQ(open->ZNum(), 5);
    auto unsaved = MakeOwned(New<TpdFinCheckReport>());
    // The 3 is set so that the 0 below shows the call overwriting an earlier number, not leaving
    // it.
    unsaved->SetZNum(3);
    unsaved->SetNextZNum();
    EXPECT_EQ(unsaved->ZNum(), 0);
}

// A copy is an open shift of no register, with the department, the
// cashier and the Z number of its source.
TEST_F(ShiftTest, CopyStartsAnOpenShift)
{
    auto source = NewShift(QStringLiteral("FR-1"), 12, Day(2026, 3, 10));
    auto copy = MakeOwned(New<TpdFinCheckReport>());
    copy->CopyFrom(source.get());
    EXPECT_FALSE(copy->HasID());
    EXPECT_EQ(copy->FrDat(), TDateTime());
    EXPECT_EQ(copy->FrOpenDat(), TDateTime());
    EXPECT_EQ(copy->FrNum(), QString());
    // The number is carried over as it is, 12 and not 13.
    EXPECT_EQ(copy->ZNum(), 12);
    EXPECT_EQ(copy->Dat(), source->Dat());
}

// The shifts of a register made by a process on a day, and its open ones;
// texts are bound.
TEST_F(ShiftTest, FindersOfTheCashDesk)
{
    const TObjectID process =
        MakeOwned(NewProcess(QStringLiteral("KR"), 0, QStringLiteral("TpdFinCheckReport"), QString()))->GetID();
    const TObjectID otherProcess =
        MakeOwned(NewProcess(QStringLiteral("KR2"), 0, QStringLiteral("TpdFinCheckReport"), QString()))->GetID();
    const TObjectID closed = NewShift(QStringLiteral("FR-1"), 1, Day(2026, 3, 10), process)->GetID();
    // Dated 18:00, while the query below asks with 12:00: the finder must match the whole day, not
    // the moment.
    const TObjectID open = NewShift(QStringLiteral("FR-1"), 0, TDateTime(), process,
                                    TDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 10), QTime(18, 0))))
                               ->GetID();
    NewShift(QStringLiteral("FR-1"), 0, TDateTime(), otherProcess);
    // Same register and process a day later: left out of the search by day, but counted among the
    // open shifts.
    NewShift(QStringLiteral("FR-1"), 0, TDateTime(), process, Day(2026, 3, 11));
    const TObjectID quoted = NewShift(QStringLiteral("FR'9"), 0, TDateTime(), process)->GetID();
    session->Commit();

    auto byDay = [&](const char *frNum, QDate day) {
        return Found("CreateByDatFrNumProc", {{QStringLiteral("Dat"), QDateTime(day, QTime(12, 0))},
                                              {QStringLiteral("FrNum"), QString::fromUtf8(frNum)},
                                              {QStringLiteral("ProcID"), IDValue(process)}});
    };
    EXPECT_EQ(byDay("FR-1", QDate(2026, 3, 10)), (QList<TObjectID>{closed, open}));
    EXPECT_EQ(byDay("FR'9", QDate(2026, 3, 10)), QList<TObjectID>{quoted});
    EXPECT_TRUE(byDay("FR-1", QDate(2026, 3, 12)).isEmpty());

    auto openOf = [&](const char *frNum) {
        return Found("CreateByFrNumProc", {{QStringLiteral("FrNum"), QString::fromUtf8(frNum)},
                                           {QStringLiteral("ProcID"), IDValue(process)}});
    };
    // These are the shifts of 10 and 11 March; the third open FR-1 belongs to the other process.
    EXPECT_EQ(openOf("FR-1").size(), 2);
    EXPECT_TRUE(openOf("FR-1").contains(open));
    EXPECT_FALSE(openOf("FR-1").contains(closed));
    // Bound as a value, the whole text is compared with the register numbers and matches none;
    // joined into the statement it would change the condition.
    EXPECT_TRUE(openOf("FR-1' or '1'='1").isEmpty());
}

// Deleting a shift deletes its receipts first, each asking about its
// lines; a receipt kept by the answer keeps the whole shift.
TEST_F(ShiftTest, DeletingAShiftDeletesItsReceiptsFirst)
{
    auto shift = NewShift(QStringLiteral("FR-1"));
    NewReceipt(shift->GetID(), 0);
    NewReceipt(shift->GetID(), 2);
    session->Commit();

    // One answer is enough: the receipt without lines asks nothing, the one with two lines asks
    // once.
    dialogs.answers = {mrNo};
    auto kept = MakeOwned(TPDObject::CreateById<TpdFinCheckReport>(session, shift->GetID()));
    kept->Delete();
    session->Commit();
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("fin_check_report")), 1);
    // Both receipts remain, so the one without lines is kept too, although nothing was asked about
    // it.
    EXPECT_EQ(Rows(QStringLiteral("fin_check")), 2);
    EXPECT_EQ(Rows(QStringLiteral("fin_check_line")), 2);

    dialogs.answers = {mrYes};
    // The same object is deleted again, so a refused deletion must leave it usable.
    kept->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_check_report")), 0);
    EXPECT_EQ(Rows(QStringLiteral("fin_check")), 0);
    EXPECT_EQ(Rows(QStringLiteral("fin_check_line")), 0);
}
