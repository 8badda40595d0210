/*
 * Drives the entry list, the period list, the reference books and the frame of one document's
 * entries, and checks both what they show and what they leave in the database. Entries are
 * inserted straight by SQL, past the entry objects, so each test controls document, process and
 * amounts exactly. The forms are then worked through their actions and datasets, and the outcome
 * is read from grid columns or counted by SQL after a commit. An answer to a confirmation has to
 * be queued before the call that asks for it.
 */
#include "entries_fixture.h"

#include "form_registry.h"
#include "forms/wire_nsi_forms.h"
#include "forms/wire_spravka_frame.h"
#include "dataset/pd_list_dataset.h"
#include "sql/sql_query.h"

#include "session/shell_state.h"
#include "shell_users.h"

#include <QScopeGuard>

#include "list/list_behaviour.h"
#include "list/list_controller.h"

namespace {

// The value is negative but still counts as a process in NewEntry, where only 0 is turned into
// null.
constexpr int SpravkaProcess = -1213701;

} // namespace

// Gives each test two accounts to write entries between; the entries themselves are left to the
// tests, as each needs its own set.
class WireForms : public EntriesTest
{
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        a = AccountRow(101, QStringLiteral("60"));
        b = AccountRow(102, QStringLiteral("62"));
    }

    // The caller chooses the id and gets it back wrapped, without the row being read again. The
    // code also serves as the name, since %2 stands twice in the statement.
    TObjectID AccountRow(int id, const QString &kod)
    {
        Direct(QStringLiteral("insert into fin_balance_article (balance_article_id, kod, name) values (%1, '%2', '%2')")
                   .arg(id)
                   .arg(kod));
        return TObjectID::fromInt(id);
    }

    // The sum fills both psum_cur and psum_nde, as %6 is used twice, although the currency is eur.
    // A docIn or process of 0 is written as null. The arg calls have to follow the placeholder
    // order, because each one fills the lowest numbers still left.
    void NewEntry(int id, TObjectID dt, TObjectID kt, double sum, const QString &dat, int docIn = 0, int process = 0)
    {
        Direct(QStringLiteral("insert into wire (wire_id, Dat, DEBET_ID, CREDIT_ID, currency_id, psum_cur, psum_nde, "
                              "doc_in_id, flow_process_in_id) values (%1, '%2', %3, %4, %5, %6, %6, %7, %8)")
                   .arg(id)
                   .arg(dat, IDToStr(dt), IDToStr(kt), IDToStr(eur))
                   .arg(sum)
                   .arg(docIn ? QString::number(docIn) : QStringLiteral("null"),
                        process ? QString::number(process) : QStringLiteral("null")));
    }

    // Counts the entries that belong to a period, which are the opening entries carried into it.
    // The commit comes first, so a call also ends the transaction the form was working in.
    int Openings()
    {
        session->Commit();
        return CountOf(QStringLiteral("select count(*) from wire where wire_period_id is not null"));
    }

    // Joins the periods by start date into one text, such as 01.01.2026-28.02.2026
    // 01.03.2026-01.01.3000, so that one comparison covers their number, order and both ends. With
    // no periods the text is empty.
    QString Periods()
    {
        session->Commit();
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), QStringLiteral("select dat_beg, dat_end from wire_period order by dat_beg"),
                            nullptr, nullptr);
        QStringList ranges;
        for (; !query->Eof(); query->Next())
            ranges << DateToStr(query->Field(0)->AsDateTime()) + QLatin1Char('-') +
                          DateToStr(query->Field(1)->AsDateTime());
        return ranges.join(QLatin1Char(' '));
    }

    // Account 60 with id 101 and account 62 with id 102, both set in SetUp.
    TObjectID a, b;
};

// List number 1 lists the entries of one document under one process, as
// the journals' "Показать проводки" opens it, and hands the same document
// to the list's scripts; any other number lists every entry.
TEST_F(WireForms, EntriesOfOneDocumentAndEveryEntry)
{
    EXPECT_EQ(TFormWire::Class().GetPackageName(), QStringLiteral("wire_.bpl"));
    EXPECT_NE(FindFormClass(QStringLiteral("TFormWirePeriod")), nullptr);
    // Only the first two entries match both document 55 and the process. The third has the
    // document but no process, the fourth the process but another document, so either condition
    // missing from the filter would let a wrong amount through.
    NewEntry(1, a, b, 10, QStringLiteral("2026-03-01"), 55, SpravkaProcess);
    NewEntry(2, b, a, 20, QStringLiteral("2026-03-02"), 55, SpravkaProcess);
    NewEntry(3, a, b, 30, QStringLiteral("2026-03-03"), 55);
    NewEntry(4, a, b, 40, QStringLiteral("2026-03-04"), 56, SpravkaProcess);

    auto *view = Open<TFormWire>(1, QVariantList{QStringLiteral("55"), IDToStr(TObjectID::fromInt(SpravkaProcess))});
    EXPECT_EQ(SortedColumn(view, QStringLiteral("PsummCurr")), QStringList({"10", "20"}));
    // The entries run in opposite directions, so the debit codes are 60 for the first and 62 for
    // the second.
    EXPECT_EQ(SortedColumn(view, QStringLiteral("Dt.Kod")), QStringList({"60", "62"}));
    // Names and values alternate in one flat list, each name directly before its value.
    QStringList params;
    view->ListController().Behaviour().AddSQLParams(params);
    EXPECT_EQ(params, QStringList({"ReportID", "55", "FlowProcessInId", QString::number(SpravkaProcess)}));
    const QStringList captions = VisibleCaptions(view->Grid());
    for (const char *caption : {"Дата", "Д-т", "К-т", "Вал.", "Сумма", "Курс", "НДЕ", "Д-т Аналит. 1", "К-т Аналит. 5"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_FALSE(captions.contains(QStringLiteral("ID")));

    // A document number that can't be read has to give an empty list; dropping the condition
    // instead would show the entries of all documents.
    auto *broken = Open<TFormWire>(1, QVariantList{QStringLiteral("x")});
    EXPECT_EQ(Column(broken, QStringLiteral("PsummCurr")), QStringList()) << "an unreadable document matches nothing";
    auto *all = Journal<TFormWire>();
    EXPECT_EQ(SortedColumn(all, QStringLiteral("PsummCurr")), QStringList({"10", "20", "30", "40"}));
}

// A period typed into the list cuts the one it starts in and gets the
// previous period's balances as opening entries; posting the row again
// rebuilds them without doubling; deleting it gives its range back.
TEST_F(WireForms, PeriodListCutsCarriesOverAndGivesBack)
{
    // Before March the first account has 100 on debit and 30 on credit, a balance of 70. The entry
    // of 5 March lies inside the second period and must not count towards its opening.
    NewEntry(1, a, b, 100, QStringLiteral("2026-01-10"));
    NewEntry(2, b, a, 30, QStringLiteral("2026-01-20"));
    NewEntry(3, a, b, 5, QStringLiteral("2026-03-05"));
    auto *form = Open<TFormWirePeriod>();
    EXPECT_FALSE(form->ListAction(TFormBaseCxGrid::TListAction::Edit)->isVisible());
    TDataSet *data = form->ListController().GridDataSet();
    // Only the start is typed; the end date is left for the form to fill in on Post. An ASSERT
    // failing in here leaves the lambda, not the whole test.
    const auto typeStart = [&](TDateTime start) {
        form->RunAction(TFormBaseCxGrid::TListAction::Insert, form);
        ASSERT_TRUE(data->IsEditing());
        data->FieldByName(QStringLiteral("DatBeg"))->SetAsVariant(QVariant::fromValue(start));
        data->Post();
    };
    // The first period runs to 01.01.3000, and with no period before it there is nothing to carry
    // over.
    typeStart(Day(2026, 1, 1));
    EXPECT_EQ(Periods(), QStringLiteral("01.01.2026-01.01.3000"));
    EXPECT_EQ(Openings(), 0);
    // A start of 1 March ends the earlier period the day before, on 28.02.2026, and the new one
    // takes over its far end.
    typeStart(Day(2026, 3, 1));
    EXPECT_EQ(Periods(), QStringLiteral("01.01.2026-28.02.2026 01.03.2026-01.01.3000"));
    ASSERT_EQ(Openings(), 1);
    // The balance is 100 - 30 = 70 on the debit of account 101, dated the first day of the new
    // period. One entry is enough, since the other account holds the same 70 on credit.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from wire where wire_period_id is not null and psum_cur = 70 "
                                     "and DEBET_ID = 101 and dat = '2026-03-01'")),
              1);
    EXPECT_EQ(SortedColumn(form, QStringLiteral("DatEnd")).size(), 2);

    // CountOf serves here to fetch a single number, the id of the March period, so that the edit
    // below falls on that row.
    ASSERT_TRUE(form->ListController().LocateID(QVariant(CountOf(
        QStringLiteral("select cast(wire_period_id as integer) from wire_period where dat_beg = '2026-03-01'")))));
    // The Edit action is hidden, so the row is edited through the dataset. The same start date is
    // written back, and posting it is enough to rebuild the opening entries.
    data->Edit();
    data->FieldByName(QStringLiteral("DatBeg"))->SetAsVariant(QVariant::fromValue(Day(2026, 3, 1)));
    data->Post();
    EXPECT_EQ(Openings(), 1) << "posted again, the balances are the same, not twice";

    dialogs.answers << mrYes;
    form->DeleteExecute();
    EXPECT_EQ(Periods(), QStringLiteral("01.01.2026-01.01.3000"));
    EXPECT_EQ(Openings(), 0);
}

// The reference books list the top-level rows and show the current book's
// values beneath; a new value belongs to the current book.
TEST_F(WireForms, BooksAndTheirValues)
{
    // This book stays without values, so the values found below can only come from the book
    // located next.
    NewWire(QStringLiteral("Контрагенты"));
    const TObjectID book = NewWire(QStringLiteral("Договоры"))->GetID();
    NewWire(QStringLiteral("Договор 1"), QStringLiteral("1"), book);
    NewWire(QStringLiteral("Договор 2"), QStringLiteral("2"), book);
    session->Commit();
    auto *form = Journal<TFormWireNsi>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Справочники"));
    EXPECT_EQ(SortedColumn(form, QStringLiteral("Name")), QStringList({"Договоры", "Контрагенты"}));
    // Moving to a book in the upper list has to bring its values into the frame, with no further
    // call made here.
    ASSERT_TRUE(form->ListController().LocateID(book.toDouble()));
    TFrameWireNsi *frame = form->ValuesFrame();
    QStringList values;
    for (frame->Dataset()->First(); !frame->Dataset()->Eof(); frame->Dataset()->Next())
        values << frame->Dataset()->FieldByName(QStringLiteral("Name"))->AsString();
    values.sort();
    EXPECT_EQ(values, QStringList({"Договор 1", "Договор 2"}));

    // Only the name is filled in. The count of 3 under the book's id shows that InsertValue
    // supplied the parent.
    form->InsertValue();
    frame->Dataset()->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Договор 3"));
    frame->Dataset()->Post();
    session->Commit();
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from wire_nsi where parent_id = %1").arg(IDToStr(book))), 3);

    // The administrator sees the links; a user outside ADMINISTRATORS does
    // not, developer mode or not.
    EXPECT_TRUE(VisibleCaptions(form->Grid()).contains(QStringLiteral("Ссылка")));
    EXPECT_TRUE(VisibleCaptions(frame->Grid()).contains(QStringLiteral("Ссылка")));
    Direct(QStringLiteral("insert into user_groups (group_id, name, ftype) values (950, 'IVAN', '0')"));
    TpdUserGroup *admin = SessionUser();
    auto ivan = MakeOwned(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(950)));
    SetSessionUser(ivan.get());
    DeveloperMode = true;
    // SetSessionUser is given a plain pointer to an object this test owns. The guard is declared
    // after ivan and so runs before ivan is destroyed, which puts the administrator back while the
    // pointer is still valid, also when the test stops early.
    const auto restore = qScopeGuard([admin] {
        DeveloperMode = false;
        SetSessionUser(admin);
    });
    // The columns are checked on a newly opened form, as the first one was opened under the
    // administrator.
    auto *again = Journal<TFormWireNsi>();
    EXPECT_FALSE(VisibleCaptions(again->Grid()).contains(QStringLiteral("Ссылка")));
    EXPECT_FALSE(VisibleCaptions(again->ValuesFrame()->Grid()).contains(QStringLiteral("Ссылка")));
}

// Deleting a book deletes its values in the same committed transaction;
// declining deletes nothing; a failed deletion keeps book and values.
TEST_F(WireForms, DeletingABookTakesItsValues)
{
    // Two books with one and two values make five rows in all, the starting point of the counts
    // below.
    const TObjectID kept = NewWire(QStringLiteral("Склады"))->GetID();
    NewWire(QStringLiteral("Склад 1"), QString(), kept);
    const TObjectID book = NewWire(QStringLiteral("Договоры"))->GetID();
    NewWire(QStringLiteral("Договор 1"), QString(), book);
    NewWire(QStringLiteral("Договор 2"), QString(), book);
    // The account names this book as its first analytic, and that reference is what makes deleting
    // the book fail at the end.
    auto *used = NewAccount<TpdWireBalanceArticle>(QStringLiteral("60"));
    used->SetAn1ID(kept);
    used->Save();
    session->Commit();
    const auto rows = [&] { return CountOf(QStringLiteral("select count(*) from wire_nsi")); };
    auto *form = Journal<TFormWireNsi>();

    ASSERT_TRUE(form->ListController().LocateID(book.toDouble()));
    dialogs.answers << mrNo;
    form->DeleteExecute();
    EXPECT_EQ(rows(), 5);

    dialogs.answers << mrYes;
    form->DeleteExecute();
    // The book and its two values are gone, 5 - 3 = 2, leaving the other book with its one value.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from wire_nsi where parent_id = %1").arg(IDToStr(book))), 0);

    // The refusal is reported and the deletion abandoned.
    ASSERT_TRUE(form->ListController().LocateID(kept.toDouble()));
    dialogs.answers << mrYes;
    EXPECT_ANY_THROW(form->DeleteExecute());
    // The rollback undoes whatever the failed deletion had already done in the transaction, so the
    // count after it shows the state the user is left with.
    session->Rollback();
    EXPECT_EQ(rows(), 2) << "the account still names the book";
}

// The frame of one document's entries reads them into a query of its own,
// made once, whenever its owner asks.
TEST_F(WireForms, SpravkaLineFrameShowsOneDocument)
{
    NewEntry(1, a, b, 10, QStringLiteral("2026-03-01"), 55, SpravkaProcess);
    NewEntry(2, b, a, 20, QStringLiteral("2026-03-02"), 55, SpravkaProcess);
    NewEntry(3, a, b, 30, QStringLiteral("2026-03-03"), 56, SpravkaProcess);
    session->Commit();
    QWidget owner;
    auto *frame = TFrameBasecxGrid::Create<TFrameWireSpravkaLine>(&owner);
    frame->SetSession(session);
    EXPECT_FALSE(frame->Action(QStringLiteral("aRefresh"))->isVisible());
    // No query exists until the first refresh. The document and the process are plain fields, and
    // setting them loads nothing.
    EXPECT_EQ(frame->Query(), nullptr);
    frame->DocInId = TObjectID::fromInt(55);
    frame->FlowProcID = TObjectID::fromInt(SpravkaProcess);
    frame->aRefreshExecute();
    TSQLQuery *query = frame->Query();
    ASSERT_NE(query, nullptr);
    QStringList codes;
    // The codes are compared unsorted, so the order in which the frame reads the entries is
    // checked as well.
    for (query->First(); !query->Eof(); query->Next())
        codes << query->FieldByName(QStringLiteral("DT_KOD"))->AsString();
    EXPECT_EQ(codes, QStringList({"60", "62"}));
    frame->DocInId = TObjectID::fromInt(56);
    frame->aRefreshExecute();
    // The second refresh has to reuse the same query object, so a pointer taken from the frame
    // earlier stays good. Its rows now belong to document 56, whose only entry is 30.
    EXPECT_EQ(frame->Query(), query);
    query->First();
    EXPECT_EQ(query->FieldByName(QStringLiteral("PSUM_CUR"))->AsFloat(), 30);
}
