// The printed exchange-difference document on a new embedded database: the
// process of the entries' documents has its print entry, and "Печать" of the
// journal prepares the shipped template over the saved document with its
// number, date, recalculation date, lines and total difference.

#include "wire_print_fixture.h"

#include "exchange/wire_kurs_razn.h"
#include "exchange_forms/wire_kurs_razn_forms.h"
#include "exchange_forms/wire_kurs_razn_print.h"

using WireKursRaznPrint = WirePrintTest;

TEST_F(WireKursRaznPrint, TheJournalPrintsTheDocumentWithItsLinesAndTotal)
{
    ExpectPrintEntry(WireKursRaznProcessID, QStringLiteral("TFormWireKursRaznDocPrint"));

    const TObjectID cash = Account(QStringLiteral("52"));
    const TObjectID gain = Account(QStringLiteral("91.1"));
    TFWPtr<TpdWireKursRaznDoc> doc = MakeOwned(New<TpdWireKursRaznDoc>());
    doc->SetFlowProcessInID(TObjectID::fromInt(WireKursRaznProcessID));
    doc->SetNum(12);
    doc->SetDat(Day(2026, 3, 10));
    doc->SetDatAccount(Day(2026, 3, 9));
    doc->SetAccInfo(QStringLiteral("52"));
    doc->Save();
    for (double difference : {12.35, 1.25}) {
        auto *line = static_cast<TpdWireKursRaznLine *>(doc->GetLines()->Append());
        line->SetFinKursRaznDocId(doc->GetID());
        line->SetBalanceArticleSrId(cash);
        line->SetBalanceArticleObId(gain);
        line->SetCurrencyId(GetCurrencyId());
        line->SetKurs(3.1235);
        line->SetPsumCurrPrev(100);
        line->SetPsumNdePrev(300);
        line->SetPsumNdeNew(300 + difference);
        line->SetPsumNdeKursRazn(difference);
        line->Save();
    }
    session->Commit();

    auto *journal = Open<TFormWireKursRaznDoc>(1);
    ASSERT_TRUE(Locate(journal, doc->GetID()));
    const QString text = PrintFrom(journal, "TFormWireKursRaznDocPrint");
    EXPECT_PRINTED(text, QStringLiteral("Расчёт курсовой разницы № 12 от 10.03.2026"));
    EXPECT_PRINTED(text, QStringLiteral("На дату: 09.03.2026"));
    EXPECT_PRINTED(text, QStringLiteral("Счета: 52"));
    EXPECT_PRINTED(text, QStringLiteral("91.1"));
    EXPECT_PRINTED(text, QStringLiteral("312,35"));
    EXPECT_PRINTED(text, QStringLiteral("Итого курсовая разница: 13,60"));
}
