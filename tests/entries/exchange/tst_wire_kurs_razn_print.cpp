// The printed exchange-difference document on a new embedded database: the
// process of the entries' documents has its print entry, and "Печать" of the
// journal prepares the shipped template over the saved document with its
// number, date, recalculation date, lines and total difference.

#include "print/fin_print_fixture.h"

#include "accounts/fin_balance_article.h"
#include "entries_module.h"
#include "entries_schema.h"
#include "exchange/wire_kurs_razn.h"
#include "exchange_forms/wire_kurs_razn_forms.h"
#include "exchange_forms/wire_kurs_razn_print.h"
#include "model/flow_process.h"

#include <QFileInfo>

namespace {

class WireKursRaznPrint : public FinPrintTest
{
protected:
    void RegisterModules() override
    {
        FinPrintTest::RegisterModules();
        RegisterEntriesModule();
    }

    TObjectID Account(const QString &kod)
    {
        auto *account = New<TpdWireBalanceArticle>();
        account->SetKod(kod);
        account->SetName(QStringLiteral("Счет ") + kod);
        account->Save();
        return account->GetID();
    }
};

} // namespace

TEST_F(WireKursRaznPrint, TheJournalPrintsTheDocumentWithItsLinesAndTotal)
{
    TFWPtr<TpdProcessIn> process(
        TPDObject::CreateById<TpdProcessIn>(session, TObjectID::fromInt(WireKursRaznProcessID)));
    TpdProcessOutList *entries = process->ProcessPrintList();
    ASSERT_EQ(entries->GetCount(), 1);
    EXPECT_EQ(entries->Item(0)->ProcExport(), QStringLiteral("TFormWireKursRaznDocPrint"));
    const QString file = FinPrintTemplateFile(entries->Item(0)->FilePath());
    EXPECT_TRUE(QFileInfo::exists(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/')))) << file.toStdString();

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
