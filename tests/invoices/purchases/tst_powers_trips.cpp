// Powers of attorney and business-trip certificates: the employee's identity
// document taken from his person, the trimmed goods, the copy with lines, the
// trip's length and the selection by number with the number bound.

#include "purchases_fixture.h"

#include "powers/inv_dover.h"
#include "staff/ref_pdr.h"
#include "trips/inv_komandirovka.h"

namespace {

// Checks how two purchase documents fill themselves from the chosen employee, what they keep
// through saving, copying and deleting, and which rows a typed number selects. Each test builds
// its documents through setters, on top of the ids and session that come with PurchasesTest.
// Results are read back from the object itself, from a copy reloaded by id, or from the table with
// a plain query, depending on whether memory or storage is being checked.
class PowersTrips : public PurchasesTest
{
protected:
    // The documents the mapper's selection by number finds.
    template<class T>
    int FoundByNumber(const QString &number)
    {
        // One object both carries the mapper and receives each fetched row, so only the count is
        // kept and the contents of earlier rows are lost.
        auto doc = MakeOwned(New<T>());
        MapperInterface<IdmFlowDocDatNum>(doc.get())->SelectByNum(number);
        int found = 0;
        while (doc->GetDMInterface()->FetchObject(doc.get()))
            ++found;
        return found;
    }
};

} // namespace

TEST_F(PowersTrips, AnotherEmployeeBringsHisIdentityDocumentAndEditsStayForTheSameOne)
{
    const TObjectID petrov = NewEmployee(QStringLiteral("Петров Петр"), QStringLiteral("КВ7654321"));
    auto dover = MakeOwned(New<TpdFinDoverDoc>());
    dover->SetMolId(petrov);
    EXPECT_EQ(dover->PasportNum(), QStringLiteral("КВ7654321"));
    EXPECT_EQ(dover->PasportSerie(), QStringLiteral("Паспорт"));
    EXPECT_EQ(dover->PasportVydan(), QStringLiteral("РОВД"));
    EXPECT_EQ(dover->PasportDatVyd().value(), Day(2015, 5, 20).value());
    // This text differs from the person's own value, so a refill from the person would show.
    dover->SetPasportVydan(QStringLiteral("Исправлено"));
    // Setting the same employee again must not refill the fields. Only the change to another one,
    // below, replaces the edit.
    dover->SetMolId(petrov);
    EXPECT_EQ(dover->PasportVydan(), QStringLiteral("Исправлено"));
    dover->SetMolId(boss);
    EXPECT_EQ(dover->PasportNum(), QStringLiteral("МР1234567"));
    EXPECT_EQ(dover->PasportVydan(), QStringLiteral("РОВД"));
}

TEST_F(PowersTrips, APowerOfAttorneyKeepsTrimmedGoodsAndIsCopiedWithItsLines)
{
    auto process = NewProcess(QStringLiteral("DOV"), 12053, QStringLiteral("TpdFinDoverDoc"), QString());
    auto dover = MakeOwned(New<TpdFinDoverDoc>());
    dover->SetFlowProcessInID(process->GetID());
    dover->SetProcessStatusID(FlowStatus::InWork);
    dover->SetDat(Day(2026, 3, 1));
    dover->SetNum(15);
    dover->SetDatEnd(Day(2026, 3, 11));
    dover->SetOrgPlatId(own);
    dover->SetOrgKontrId(counterparty);
    dover->SetNameDoc(QStringLiteral("Договор 5"));
    for (const char *name : {"  Бумага офисная ", "Тонер"}) {
        auto *line = static_cast<TpdFinDoverLine *>(dover->GetLines()->Append());
        // The narrow literals hold Cyrillic text, so they are decoded as UTF-8 explicitly.
        line->SetNameTmc(QString::fromUtf8(name));
        line->SetKol(2);
    }
    dover->Save();
    // The process is held by a raw pointer rather than MakeOwned, so it is released by hand once
    // the save is done.
    process->Free();
    // The padded name sorts first with or without its spaces, so min() picks that row and shows
    // whether it was trimmed before storing.
    EXPECT_EQ(Value(QStringLiteral("select min(name_tmc) from fin_dover_line")).toString(),
              QStringLiteral("Бумага офисная"));

    auto copy = MakeOwned(New<TpdFinDoverDoc>());
    copy->CopyFrom(dover.get());
    copy->Save();
    // Reloading by id checks what was written, not what the copy still holds in memory.
    auto loaded = MakeOwned(TPDObject::CreateById<TpdFinDoverDoc>(session, copy->GetID()));
    EXPECT_EQ(loaded->Num(), 15);
    EXPECT_EQ(loaded->NameDoc(), QStringLiteral("Договор 5"));
    EXPECT_EQ(loaded->OrgKontrId(), counterparty);
    // An assert, because GetItem(1) below needs the second line to exist.
    ASSERT_EQ(loaded->GetLines()->GetCount(), 2);
    EXPECT_EQ(
        Value(QStringLiteral("select count(*) from fin_dover_line where fin_dover_doc_id = ") + IDToStr(dover->GetID()))
            .toInt(),
        2)
        << "the source keeps its lines";
    EXPECT_EQ(static_cast<TpdFinDoverLine *>(loaded->GetLines()->GetItem(1))->NameTmc(), QStringLiteral("Тонер"));
}

TEST_F(PowersTrips, TheNumberTypedForTheSelectionIsBound)
{
    // With two numbers per document kind, a count of 1 proves filtering; a condition that is
    // always true would count 2.
    for (double num : {7.0, 8.0}) {
        auto dover = MakeOwned(New<TpdFinDoverDoc>());
        dover->SetDat(Day(2026, 3, 1));
        dover->SetNum(num);
        dover->Save();
        auto trip = MakeOwned(New<TpdFinKomandirovkaDoc>());
        trip->SetDat(Day(2026, 3, 1));
        trip->SetNum(num);
        trip->Save();
    }
    EXPECT_EQ(FoundByNumber<TpdFinDoverDoc>(QStringLiteral("7")), 1);
    EXPECT_EQ(FoundByNumber<TpdFinKomandirovkaDoc>(QStringLiteral("8")), 1);
    // A text that would widen the condition finds nothing.
    EXPECT_EQ(FoundByNumber<TpdFinDoverDoc>(QStringLiteral("7 or 1=1")), 0);
    // The bracket in this text would close a bracketed condition early if it were pasted into the
    // SQL.
    EXPECT_EQ(FoundByNumber<TpdFinKomandirovkaDoc>(QStringLiteral("0) or (1=1")), 0);
}

TEST_F(PowersTrips, ATripTakesTheEmployeesDocumentAndSubdivisionAndCountsItsDays)
{
    auto trip = MakeOwned(New<TpdFinKomandirovkaDoc>());
    trip->SetMolId(boss);
    EXPECT_EQ(trip->InfoDoc(), QStringLiteral("Паспорт №МР1234567, выдан РОВД ") + DateToStr(Day(2015, 5, 20)));
    EXPECT_EQ(trip->PdrId(), department);
    // The start comes first, because the end date is worked out from it.
    trip->SetDatBeg(Day(2026, 3, 1));
    struct Case
    {
        int days;
        TDateTime end;
    };
    // Both end days count: 1 March with 5 days ends on 1 + 5 - 1 = 5 March. Zero days still gives
    // the start date, not the day before it.
    for (const Case &c :
         {Case{5, Day(2026, 3, 5)}, Case{1, Day(2026, 3, 1)}, Case{0, Day(2026, 3, 1)}, Case{31, Day(2026, 3, 31)}}) {
        trip->SetTripDays(c.days);
        EXPECT_EQ(trip->DatEnd().value(), c.end.value()) << c.days;
    }
    // The reverse direction: moving the end recounts the days, 10 - 1 + 1 = 10.
    trip->SetDatEnd(Day(2026, 3, 10));
    EXPECT_EQ(trip->TripDays(), 10);
    // The printed length does not count the first day.
    EXPECT_EQ(DaysBetween(Day(2026, 3, 1), Day(2026, 3, 5)), 4);
    EXPECT_FALSE(trip->OwnsLines());
    trip->Save();
    trip->Delete();
    // The count covers the whole table, so the test relies on this trip being its only row.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_komandirovka_doc")).toInt(), 0);
}
