// The register of financial documents on Firebird: the month it stands for,
// its storage and caption, the re-opening refused while the export queue
// holds entries, the financial document's storage, and what a new database
// gives the register.

#include "moneydoc/moneydoc_fixture.h"

#include "document/flow_pd_export.h"
#include "findoc/fin_findoc.h"
#include "findoc/fin_findoc_dm.h"
#include "fw_errors.h"
#include "sql/sql_object.h"

namespace {

// Tests build an unsaved register with Register() on the process that a new database already
// holds, save it, and read it back with Loaded(). The checks after Loaded() therefore see what the
// database kept and not the fields the test had set.
class FinDocTest : public MoneyDocTest
{
protected:
    void SetUp() override
    {
        MoneyDocTest::SetUp();
        // Only the ID is kept; the loaded process is freed when SetUp() returns.
        TFWPtr<TpdProcessIn> seeded(TpdProcessIn::CreateByKod(session, QString::fromLatin1(FinDocReestrProcessKod)));
        process = seeded->GetID();
    }

    // Gives an unsaved register with number 12 and the date 5 March 2026, but no period, which the
    // caller sets when it needs one. The status is a parameter because the re-opening test starts
    // from Queued.
    TFWPtr<TpdFinDocReestr> Register(TObjectID status = FlowStatus::InWork)
    {
        auto doc = MakeOwned(New<TpdFinDocReestr>());
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(status);
        doc->SetNum(12);
        doc->SetDat(Day(2026, 3, 5));
        return doc;
    }

    // Creates a new object by its ID and passes ownership to the caller.
    template<class T>
    TFWPtr<T> Loaded(TObjectID id)
    {
        return MakeOwned(TPDObject::CreateById<T>(session, id));
    }

    TObjectID process;
};

// A year and a month with the first and last day they must give, both inclusive, and the Russian
// name of the month.
struct MonthCase
{
    int year;
    int month;
    QDate first;
    QDate last;
    const char *name;
};

// Every month from its first to its last day, February by the leap years.
TEST_F(FinDocTest, PeriodIsTheWholeMonthAndNamesIt)
{
    // Four kinds of February are covered: 2028 divides by 4 and has 29 days, 2000 divides by 400
    // and has 29, 2100 divides by 100 but not by 400 and has 28, and 2026 is a common year. The
    // others check months of 30 and 31 days and both ends of the year.
    const MonthCase cases[] = {
        {2026, 1, QDate(2026, 1, 1), QDate(2026, 1, 31), "Январь"},
        {2028, 2, QDate(2028, 2, 1), QDate(2028, 2, 29), "Февраль"},
        {2000, 2, QDate(2000, 2, 1), QDate(2000, 2, 29), "Февраль"},
        {2100, 2, QDate(2100, 2, 1), QDate(2100, 2, 28), "Февраль"},
        {2026, 2, QDate(2026, 2, 1), QDate(2026, 2, 28), "Февраль"},
        {2026, 4, QDate(2026, 4, 1), QDate(2026, 4, 30), "Апрель"},
        {2026, 9, QDate(2026, 9, 1), QDate(2026, 9, 30), "Сентябрь"},
        {2026, 12, QDate(2026, 12, 1), QDate(2026, 12, 31), "Декабрь"},
    };
    for (const MonthCase &c : cases) {
        // A new register for each case, so no bound can be left over from the month before.
        auto doc = Register();
        doc->SetPeriod(c.year, c.month);
        EXPECT_EQ(doc->DatBegin().date(), c.first) << c.year << '-' << c.month;
        EXPECT_EQ(doc->DatEnd().date(), c.last) << c.year << '-' << c.month;
        EXPECT_EQ(doc->Month(), QString::fromUtf8(c.name)) << c.year << '-' << c.month;
        EXPECT_EQ(doc->Year(), c.year);
    }
    EXPECT_EQ(TpdFinDocReestr::MonthNames().size(), 12);
    // A register without a period answers with an empty name and year 0 instead of failing. Month
    // 13 throws, and the start date has to be still empty afterwards.
    auto empty = Register();
    EXPECT_EQ(empty->Month(), QString());
    EXPECT_EQ(empty->Year(), 0);
    EXPECT_THROW(empty->SetPeriod(2026, 13), Exception);
    EXPECT_TRUE(empty->DatBegin().isEmpty()) << "a wrong month changes nothing";
}

TEST_F(FinDocTest, RegisterIsStoredWithItsMonthAndCaption)
{
    auto doc = Register();
    doc->SetPeriod(2026, 2);
    doc->SetInfo(QStringLiteral("Февраль, банк"));
    doc->Save();
    auto stored = Loaded<TpdFinDocReestr>(doc->GetID());
    EXPECT_EQ(stored->DatBegin().date(), QDate(2026, 2, 1));
    EXPECT_EQ(stored->DatEnd().date(), QDate(2026, 2, 28));
    EXPECT_EQ(stored->Info(), QStringLiteral("Февраль, банк"));
    EXPECT_EQ(stored->Month(), QStringLiteral("Февраль"));
    EXPECT_EQ(stored->Year(), 2026);
    // The caption uses the document's own date, 5 March, and not the February period.
    EXPECT_EQ(stored->GetDocCaption(), QStringLiteral("№ 12 от ") + DateToStr(Day(2026, 3, 5)));
    // Reads the columns directly: the day of dat_end and the month of dat_begin, so "28.2" shows
    // that both bounds were stored.
    EXPECT_EQ(Value(QStringLiteral("select extract(day from dat_end) || '.' || extract(month from dat_begin) from "
                                   "fin_doc_reestr where doc_reestr_id = ") +
                    IDToStr(doc->GetID()))
                  .toString(),
              QStringLiteral("28.2"));
    // Compares only the last 15 characters, which is the length of the expected text including its
    // leading dot; whatever stands before it is free. A longer revision number needs another
    // count.
    EXPECT_EQ(TpdFinDocReestr::GetRevision().right(15), QStringLiteral(".$Revision:1.1$"));
}

// Re-opening through the engine: refused while any export waits in the
// queue (whichever document queued it), allowed once the queue is empty.
TEST_F(FinDocTest, ReopenIsRefusedWhileTheExportQueueHoldsEntries)
{
    // Stored as Queued from the start, so the test needs no close to reach the state it re-opens
    // from.
    auto doc = Register(FlowStatus::Queued);
    doc->Save();
    // An unrelated process whose only use is its export entry, to which the queue record below
    // refers.
    auto *other = NewProcess(QStringLiteral("Q"), 12, QStringLiteral("TpdFinMoneyDoc2"), QString());
    AddEntry(other, fekExport, QStringLiteral("ExportBank"));
    other->Save();
    TFWPtr<TpdExport> queued(TFWObject::Create<TpdExport>(session));
    queued->SetProcessOutID(other->ProcessList()->Item(0)->GetID());
    queued->SetDocID(TObjectID::fromInt(777));
    queued->Save();
    // A raw pointer, freed by hand once the ID of its entry has been stored in the queue record.
    other->Free();

    // Makes a real attempt on a newly loaded register and returns the error text, or an empty
    // string when it opened. The second call below therefore changes the stored status.
    auto message = [&] {
        try {
            Loaded<TpdFinDocReestr>(doc->GetID())->Open();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(message(), QStringLiteral("Очередь на экспорт не пуста. Возобновление работы невозможно."));
    // A refused attempt must leave the stored status as it was.
    EXPECT_EQ(Loaded<TpdFinDocReestr>(doc->GetID())->ProcessStatusID(), FlowStatus::Queued);

    queued->Delete();
    EXPECT_EQ(message(), QString());
    EXPECT_EQ(Loaded<TpdFinDocReestr>(doc->GetID())->ProcessStatusID(), FlowStatus::InWork);
}

TEST_F(FinDocTest, FinancialDocumentKeepsTheDefaultTableAndKey)
{
    auto *mapper = session->GetDMObjectForClass(&TpdFinDoc::Class());
    // Rows are stored under exactly these names, so a mapper with another table or key would no
    // longer reach them.
    EXPECT_EQ(mapper->TableName(), QStringLiteral("dmFinDoc"));
    EXPECT_EQ(mapper->IDFieldName(), QStringLiteral("ID"));

    // Saved first, because the second document stores its ID as the parent.
    auto parent = MakeOwned(New<TpdFinDoc>());
    parent->SetDat(Day(2026, 3, 1));
    parent->SetNum(1);
    parent->SetCurrencyId(BYN);
    parent->Save();
    auto doc = MakeOwned(New<TpdFinDoc>());
    doc->SetDat(Day(2026, 3, 2));
    doc->SetNum(2);
    doc->SetCurrencyId(BYN);
    doc->SetOrgId(counterparty);
    doc->SetInfo(QStringLiteral("Счёт"));
    doc->SetParentId(parent->GetID());
    doc->Save();
    auto stored = Loaded<TpdFinDoc>(doc->GetID());
    EXPECT_EQ(stored->OrgId(), counterparty);
    EXPECT_EQ(stored->Info(), QStringLiteral("Счёт"));
    EXPECT_EQ(stored->ParentId(), parent->GetID());
    EXPECT_EQ(stored->CurrencyId(), BYN);
    // Never set above, so it must come back as null.
    EXPECT_TRUE(stored->MoneyControlId().isNull());
}

TEST_F(FinDocTest, TablesMatchTheirMappers)
{
    for (const TPDClass *pdClass : {&TpdFinDocReestr::Class(), &TpdFinDoc::Class()}) {
        auto *mapper = static_cast<TSQLObjectBase *>(session->GetDMObjectForClass(pdClass));
        QStringList ddl, info;
        // Collects the statements that would bring the table in line with the mapper. An empty
        // list means that the two agree; otherwise the statements are printed with the class name.
        mapper->SyncStructure(&ddl, &info);
        EXPECT_TRUE(ddl.isEmpty()) << pdClass->ClassName().toStdString() << ": "
                                   << ddl.join(QLatin1Char('\n')).toStdString();
    }
}

// A new database: the journal's node and a process that numbers registers.
TEST_F(FinDocTest, NewDatabaseHasTheJournalAndANumberingProcess)
{
    ASSERT_FALSE(process.isNull());
    TFWPtr<TpdProcessIn> seeded(TpdProcessIn::CreateByKod(session, QString::fromLatin1(FinDocReestrProcessKod)));
    EXPECT_EQ(seeded->PDSClass(), QStringLiteral("TpdFinDocReestr"));
    EXPECT_EQ(seeded->Form(), QStringLiteral("TFormFinDocReestrDlg"));
    // The number 12026 ties the process to the journal: the queries below look for the tree node
    // with the same number.
    EXPECT_EQ(seeded->TreeNum(), 12026);
    EXPECT_EQ(Value(QStringLiteral("select form from tree where num = 12026")).toString(),
              QStringLiteral("TFormFinDocReestr"));
    EXPECT_EQ(Value(QStringLiteral("select name from tree where num = 12026")).toString(),
              QStringLiteral("Экспорт финансовых документов"));

    auto first = Register();
    const double number = first->GetNextNumber();
    first->SetNum(number);
    // The first register is stored with its number before the second asks for one, so the next
    // number has to be greater.
    first->Save();
    auto second = Register();
    EXPECT_GT(second->GetNextNumber(), number) << "the process numbers its registers";
}

} // namespace
