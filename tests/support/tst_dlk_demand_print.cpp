// The printed demand on a new database: the demands' process has its print
// entry whose template ships, and "Печать" of the journal prepares it over
// the saved demand with its head and work lines.

#include "desk/dlk_desk.h"
#include "desk_forms/dlk_demand_forms.h"
#include "print/fin_print_fixture.h"
#include "support_module.h"

namespace {

// Keeps the modules of the print fixture and adds the support module, which these tests need for
// the demand's forms and process.
class DeskPrint : public FinPrintTest
{
protected:
    void RegisterModules() override
    {
        FinPrintTest::RegisterModules();
        RegisterSupportModule();
    }
};

TEST_F(DeskPrint, TheJournalPrintsTheDemandWithItsLines)
{
    // The form and its template are joined into one string. In SQL a null in either column makes
    // the whole result null, so one comparison checks both.
    EXPECT_EQ(Scalar(QStringLiteral("select o.proc_export || '|' || o.file_path from flow_process_out o"
                                    " join flow_process_in p on p.id = o.process_in_id"
                                    " where p.kod = 'DLK_DEMAND_DOC' and o.type_object = %1")
                         .arg(int(fekPrint)))
                  .toString(),
              QStringLiteral("TFormDlkDemandDocPrint|TFormDlkDemandDocPrint\\Demand.frf"));

    // The client and the kind of work are committed first, because the demand and its lines refer
    // to them by the ids -7001 and -1.
    Direct(QStringLiteral("insert into org (org_id, name) values (-7001, 'ООО \"Клиент\"')"));
    Direct(QStringLiteral("insert into BASE_NSI (BASE_NSI_ID, table_name, kod, name) values (-1, 'DLK_TYPE_WORK', "
                          "'1', 'Консультация')"));
    session->Commit();
    auto demand = MakeOwned(New<TpdDlkDemandDoc>());
    demand->SetFlowProcessInID(Process(QStringLiteral("DLK_DEMAND_DOC")));
    demand->SetDat(Day(2026, 3, 12));
    demand->SetNum(41);
    demand->SetOrgId(TObjectID::fromInt(-7001));
    demand->SetDBody(QStringLiteral("Не печатается счёт"));
    // Two lines, 1.5 and 2.0 hours, give the printed total of 3.5.
    for (const auto &[hours, work] : {std::pair{1.5, "звонок"}, {2.0, "исправление"}}) {
        auto *line = static_cast<TpdDlkDemandLine *>(demand->GetLines()->Append());
        line->SetTypeWorkId(TObjectID::fromInt(-1));
        line->SetWorkInfo(QString::fromUtf8(work));
        line->SetManHoursFact(hours);
    }
    demand->Save();
    session->Commit();

    // Dated April and left without lines: it is there to be kept out of the journal, whose count
    // must be 1.
    auto april = MakeOwned(New<TpdDlkDemandDoc>());
    april->SetFlowProcessInID(Process(QStringLiteral("DLK_DEMAND_DOC")));
    april->SetDat(Day(2026, 4, 2));
    april->SetNum(42);
    april->Save();
    session->Commit();

    // The journal shows the demands of the working period (March) only.
    auto *journal = Journal<TFormDlkDemandDoc>();
    EXPECT_EQ(journal->ListController().GridDataSet()->RecordCount(), 1);
    // Printing starts from the journal's current row, so the demand is located first.
    ASSERT_TRUE(Locate(journal, demand->GetID()));
    const QString text = PrintFrom(journal, "TFormDlkDemandDocPrint");
    EXPECT_PRINTED(text, QStringLiteral("Заявка № 41 от 12.03.2026"));
    EXPECT_PRINTED(text, QStringLiteral("Заказчик: ООО \"Клиент\""));
    EXPECT_PRINTED(text, QStringLiteral("Текст заявки: Не печатается счёт"));
    // The line breaks on both sides require the kind of work and its description to be printed as
    // neighbouring lines of their own.
    EXPECT_PRINTED(text, QStringLiteral("\nКонсультация\nзвонок\n"));
    EXPECT_PRINTED(text, QStringLiteral("\nКонсультация\nисправление\n"));
    // The Russian locale writes the sum with a decimal comma and two places: 3,50.
    EXPECT_PRINTED(text, QStringLiteral("Итого часов по строкам: ") + QLocale(QLocale::Russian).toString(3.5, 'f', 2));
}

} // namespace
