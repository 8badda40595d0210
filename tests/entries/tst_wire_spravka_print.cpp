// The printed accounting statement on a new embedded database: the
// statements' process has its print entry, and "Печать" of the journal
// prepares the shipped template with the statement's head, its entries and
// their total.

#include "wire_print_fixture.h"

#include "spravka_forms/wire_spravka_forms.h"
#include "wire/wire.h"
#include "wire/wire_spravka.h"

using WireSpravkaPrint = WirePrintTest;

// Saves a statement with two entries without opening a dialog, then prints it from the journal and
// looks for the expected texts in the result.
TEST_F(WireSpravkaPrint, TheJournalPrintsTheStatementWithItsEntriesAndTotal)
{
    ExpectPrintEntry(WireSpravkaProcessID, QStringLiteral("TFormWireSpravkaDocPrint"));

    const TObjectID suppliers = Account(QStringLiteral("60"));
    const TObjectID buyers = Account(QStringLiteral("62"));
    TFWPtr<TpdWireSpravkaDoc> statement = MakeOwned(New<TpdWireSpravkaDoc>());
    statement->SetFlowProcessInID(TObjectID::fromInt(WireSpravkaProcessID));
    statement->SetNum(4);
    statement->SetDat(Day(2026, 3, 11));
    statement->SetInfo(QStringLiteral("Перенос задолженности"));
    statement->Save();
    for (double sum : {100.5, 20.0}) {
        TFWPtr<TpdWire> entry = MakeOwned(New<TpdWire>());
        entry->SetSpravkaDocId(statement->GetID());
        entry->SetdtID(suppliers);
        entry->SetktID(buyers);
        entry->SetCurrencyId(GetCurrencyId());
        entry->SetPsummCurr(sum);
        entry->SetPSumNde(sum);
        // The sum in the description is written with a point, "Строка 100.5", whereas the template
        // prints amounts with a comma and two decimals, so the two texts checked below cannot be
        // mistaken for each other.
        entry->SetOverview(QStringLiteral("Строка ") + QString::number(sum));
        entry->Save();
    }
    session->Commit();

    auto *journal = Open<TFormWireSpravkaDoc>(1);
    // Printing starts from the journal, so the statement has to be found there first; without it
    // the checks below would mean nothing.
    ASSERT_TRUE(Locate(journal, statement->GetID()));
    const QString text = PrintFrom(journal, "TFormWireSpravkaDocPrint");
    EXPECT_PRINTED(text, QStringLiteral("Бухгалтерская справка № 4 от 11.03.2026"));
    EXPECT_PRINTED(text, QStringLiteral("Примечание: Перенос задолженности"));
    EXPECT_PRINTED(text, QStringLiteral("Строка 100.5"));
    EXPECT_PRINTED(text, QStringLiteral("100,50"));
    // The total adds the national sums of both entries: 100.5 + 20 = 120.5.
    EXPECT_PRINTED(text, QStringLiteral("Итого в НДЕ: 120,50"));
}
