// The first-generation blank reports: the shared pick lists with their
// exclusions, the date checks, the condition texts of every report, the
// kinds, the titles and variables, the rows of a small history of packs and
// the shipped templates printed over them; registration and the task-tree
// nodes of a new database.

#include "bso_report_fixture.h"

#include "editors/qrb_edits.h"
#include "grid/grid_view.h"
#include "form_registry.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org_filter.h"
#include "print/print_preview.h"
#include "report_forms/bso_movement_reports.h"
#include "report_forms/bso_presence_reports.h"
#include "staff/ref_staff_forms.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Drives the report forms as a user would. The usual path is to fill in dates and filters, let
// CheckSettings fix the period and the report kind, and let BuildReportList load the packs;
// ranges, titles or printed text are then compared. The queues pickers->answers and
// dialogs.answers stand in for the user, and dialogs.questions records the messages. Tests that
// print call MakeHistory and ShippedReports first. DataStale marks loaded rows as outdated, so it
// is cleared before a step to see whether that step sets it.
TEST_F(BsoReportForms, ChosenListsPickWhatIsNotChosenYet)
{
    auto form = Open<TFormRepActPresence>();
    form->rgPdrOrg->Click(1);
    TBsoChosenRecords *orgs = form->Orgs;
    // With nothing chosen the list holds a lone 0, because an empty in () is not valid SQL.
    EXPECT_EQ(orgs->PickCondition(), QStringLiteral(" org_id not in (0)"));

    pickers->answers = {Pick(QStringLiteral("Поставщик"), supplier->GetID())};
    form->DataStale = false;
    orgs->Tree()->actions().at(0)->trigger();
    EXPECT_TRUE(form->DataStale);
    EXPECT_EQ(orgs->IDs(), QStringList{IDToStr(supplier->GetID())});
    EXPECT_EQ(orgs->Names(), QStringList{QStringLiteral("Поставщик")});
    EXPECT_EQ(orgs->PickCondition(), QStringLiteral(" org_id not in (") + IDToStr(supplier->GetID()) + ")");

    // Two at once, appended in the order picked.
    pickers->answers = {QVariantList{QVariantList{"Своя", IDToStr(ownOrg->GetID())},
                                     QVariantList{"Поставщик 2", IDToStr(supplier->GetID())}}};
    ASSERT_TRUE(orgs->Add());
    // The second row carries the supplier's ID again and is kept: Add does not drop duplicates.
    // Only the exclusion text given to the picker keeps a chosen record from being offered again.
    EXPECT_EQ(orgs->IDs().size(), 3);
    EXPECT_EQ(orgs->List()->GetItem(1)->GetID(), ownOrg->GetID());

    // A cancelled picker changes nothing.
    pickers->answers = {QVariant()};
    form->DataStale = false;
    orgs->Tree()->actions().at(0)->trigger();
    EXPECT_FALSE(form->DataStale);
    EXPECT_EQ(orgs->IDs().size(), 3);

    // Removing the selected nodes removes their records.
    orgs->Tree()->topLevelItem(0)->setSelected(true);
    // Node 0 is the first supplier entry, and the last entry has the same ID. That one survives,
    // so removal has to go by the node and not by the ID, or two records would vanish.
    orgs->Tree()->setCurrentItem(orgs->Tree()->topLevelItem(0));
    orgs->Tree()->actions().at(1)->trigger();
    EXPECT_TRUE(form->DataStale);
    EXPECT_EQ(orgs->IDs(), (QStringList{IDToStr(ownOrg->GetID()), IDToStr(supplier->GetID())}));
    EXPECT_EQ(orgs->Tree()->topLevelItemCount(), 2);

    // The focused tree's group stands out until the focus leaves.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(orgs->Tree(), &in);
    EXPECT_TRUE(form->OrgGroup->styleSheet().contains(QStringLiteral("navy")));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(orgs->Tree(), &out);
    EXPECT_TRUE(form->OrgGroup->styleSheet().isEmpty());

    // Persons come from book 6003 with their own exclusion.
    pickers->answers = {Pick(QStringLiteral("Иванов"), keeper)};
    form->rgPdrOrg->Click(0);
    EXPECT_TRUE(orgs->IsEmpty()) << "internal departments empty the organisations";
    ASSERT_TRUE(form->Mols->Add());
    // The key is called id for persons and org_id for organisations, so each list needs its own
    // exclusion text.
    EXPECT_EQ(form->Mols->PickCondition(), QStringLiteral(" id not in (") + IDToStr(keeper) + ")");
    EXPECT_EQ(form->Mols->Names(), QStringList{QStringLiteral("Иванов")});
}

TEST_F(BsoReportForms, MissingBooksAreReportedAndAddNothing)
{
    auto form = Open<TFormInventarizationOpis>();
    auto sheet = Open<TFormRepVedPresence>();
    pickers->missing = {BsoOrgBookNode, BsoTypeBookNode};
    // An answer is queued although both books are missing, so an Add that went on to the picker
    // would leave a record behind and fail the checks below.
    pickers->answers = {Pick(QStringLiteral("x"), supplier->GetID())};
    EXPECT_FALSE(form->Types->Add());
    EXPECT_FALSE(sheet->Holders.Orgs->Add());
    EXPECT_EQ(dialogs.questions, (QStringList{QStringLiteral("Ошибка: Не могу найти справочник типов БСО - 6025"),
                                              QStringLiteral("Ошибка: Не могу найти справочник организаций - 6001")}));
    EXPECT_TRUE(form->Types->IsEmpty());
    EXPECT_TRUE(sheet->Holders.Orgs->IsEmpty());
}

// CheckSettings is the gate before a build: it refuses a bad date with a message and returns
// false, and on success it stores the kind and the checked dates. The act and the sheet word their
// messages differently, so the texts are compared literally.
TEST_F(BsoReportForms, DateChecksRefuseAMissingOrReversedDate)
{
    auto act = Open<TFormRepActPresence>();
    TypeDate(act->DateAt, QString());
    EXPECT_FALSE(act->CheckSettings());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Ошибка: Не верная дата!")});
    // Day zero of the date system passes.
    TypeDate(act->DateAt, QStringLiteral("30.12.1899"));
    // This date has the value 0, so a missing date cannot be recognised by comparing the value
    // with zero.
    EXPECT_TRUE(act->CheckSettings());
    EXPECT_EQ(act->CheckedFrom.value(), 0);

    auto sheet = Open<TFormRepVedPresence>();
    dialogs.questions.clear();
    EXPECT_FALSE(sheet->CheckSettings());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Ошибка: Неверная дата!")});

    auto move = Open<TFormBsoRepMove>();
    dialogs.questions.clear();
    TypeDate(move->DateBegin, QStringLiteral("10.03.2024"));
    TypeDate(move->DateEnd, QStringLiteral("01.03.2024"));
    EXPECT_FALSE(move->CheckSettings());
    TypeDate(move->DateEnd, QString());
    EXPECT_FALSE(move->CheckSettings());
    EXPECT_EQ(dialogs.questions, (QStringList{QStringLiteral("Ошибка: Начальная дата больше конечной!"),
                                              QStringLiteral("Ошибка: Неверная дата!")}));
    TypeDate(move->DateEnd, QStringLiteral("31.03.2024"));
    // The first successful check stores 10.03 to 31.03 and sees a change; the second finds the
    // same period and leaves the flag alone.
    move->DataStale = false;
    ASSERT_TRUE(move->CheckSettings());
    EXPECT_TRUE(move->DataStale) << "a changed period marks the data stale";
    EXPECT_EQ(move->ReportKind, BsoKindMovement);
    EXPECT_EQ(move->CheckedFrom, Day(10));
    EXPECT_EQ(move->CheckedTo, Day(31));
    move->DataStale = false;
    ASSERT_TRUE(move->CheckSettings());
    EXPECT_FALSE(move->DataStale) << "the same period stays";
}

// The act and the holder filters ignore lists that do not belong to the choice: an external act
// given persons 5 and 6 yields no person condition. In ConditionOf the number selects
// organisations (0), departments (1) or persons (2). Departments arrive as a ready bracketed list,
// and an empty choice gives an empty text, which leaves the report unrestricted by holder.
TEST_F(BsoReportForms, ConditionTextsOfEveryReport)
{
    const QStringList none;
    const QStringList two{"5", "6"};
    const struct
    {
        QString actual;
        QString expected;
    } cases[] = {
        {TFormRepActPresence::PresenceCondition(BsoKindExternal, none, two),
         "and pdr_id is null order by a.type_id, a.start_num "},
        {TFormRepActPresence::PresenceCondition(BsoKindExternal, two, none),
         " and a.org_id in ( 5,6)and pdr_id is null order by a.type_id, a.start_num "},
        {TFormRepActPresence::PresenceCondition(BsoKindInternal, none, two),
         " and a.mol_id in ( 5,6)and pdr_id is not null order by a.type_id, a.start_num "},
        {TFormRepVedPresence::SheetCondition(TBsoHolderFilters::ConditionOf(0, two, "(7)", two)),
         " and a.org_id in ( 5,6) order by a.type_id, a.start_num "},
        {TFormRepVedPresence::SheetCondition(TBsoHolderFilters::ConditionOf(1, two, "(7,8)", two)),
         " and a.pdr_id in (7,8) order by a.type_id, a.start_num "},
        {TFormRepVedPresence::SheetCondition(TBsoHolderFilters::ConditionOf(1, two, QString(), two)),
         " order by a.type_id, a.start_num "},
        {TFormRepVedPresence::SheetCondition(TBsoHolderFilters::ConditionOf(2, none, "(7)", two)),
         " and a.mol_id in ( 5,6) order by a.type_id, a.start_num "},
        {TFormInventarizationOpis::InventoryCondition(BsoKindInternal, two, {"9"}),
         " and pdr_id is not null  and a.mol_id in ( 5,6 )  and a.type_id in ( 9 )  order by a.type_id, a.start_num"},
        {TFormInventarizationOpis::InventoryCondition(BsoKindExternal, none, none),
         " and pdr_id is null  order by a.type_id, a.start_num "},
        {TBsoHolderFilters::ConditionOf(0, none, "(7)", two), ""},
        {TBsoHolderFilters::ConditionOf(1, two, QString(), two), ""},
        {TBsoHolderFilters::ConditionOf(1, two, "(7)", two), " and a.pdr_id in (7)"},
        {TBsoHolderFilters::ConditionOf(2, two, "(7)", two), " and a.mol_id in ( 5,6)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportText(c.actual), ReportText(c.expected));
    // The kinds follow 15 + first + 2 * second: (1, 0) gives 16 and (0, 1) gives 17, so swapped
    // arguments would select another register.
    EXPECT_EQ(TFormBsoRepOrder::OrderKind(0, 0), 15);
    EXPECT_EQ(TFormBsoRepOrder::OrderKind(1, 0), 16);
    EXPECT_EQ(TFormBsoRepOrder::OrderKind(0, 1), 17);
    EXPECT_EQ(TFormBsoRepOrder::OrderKind(1, 1), 18);
}

// On 6 March the keeper holds 100-159, the other person holds 160-199 since the issue, and 300-349
// lies with an organisation without a department. The act lists either departmental or
// organisation stock, while the sheet can show both.
TEST_F(BsoReportForms, PresenceReportsListThePacksHeldOnTheDate)
{
    MakeHistory();
    auto act = Open<TFormRepActPresence>();
    TypeDate(act->DateAt, QStringLiteral("06.03.2024"));
    // The check must precede the build, which depends on the kind set here, and it is repeated
    // below after the date or the holder choice changes. Chosen persons are read by the build
    // itself, so adding one needs no new check.
    ASSERT_TRUE(act->CheckSettings());
    EXPECT_EQ(act->ReportKind, BsoKindInternal);
    act->BuildReportList();
    EXPECT_EQ(Ranges(act->ReportList.get()), (QStringList{"100-159", "160-199"}));
    pickers->answers = {Pick(QStringLiteral("Петров"), other)};
    ASSERT_TRUE(act->Mols->Add());
    act->BuildReportList();
    EXPECT_EQ(Ranges(act->ReportList.get()), QStringList{"160-199"});
    // Before the issue the keeper held the whole pack.
    TypeDate(act->DateAt, QStringLiteral("04.03.2024"));
    ASSERT_TRUE(act->CheckSettings());
    act->BuildReportList();
    EXPECT_TRUE(act->ReportList->GetCount() == 0) << "the other person held nothing yet";

    act->rgPdrOrg->Click(1);
    EXPECT_TRUE(act->Mols->IsEmpty());
    ASSERT_TRUE(act->CheckSettings());
    EXPECT_EQ(act->ReportKind, BsoKindExternal);
    act->BuildReportList();
    EXPECT_EQ(Ranges(act->ReportList.get()), QStringList{"300-349"});
    // A kind that is not the act's builds nothing.
    act->ReportList.reset();
    // The list was reset first, so a null pointer after the build proves that nothing was built,
    // not that older rows were kept.
    act->ReportKind = 10;
    act->BuildReportList();
    EXPECT_EQ(act->ReportList.get(), nullptr);

    auto sheet = Open<TFormRepVedPresence>();
    TypeDate(sheet->DateAt, QStringLiteral("06.03.2024"));
    // Answers are taken in order, so the organisation has to be added before the person.
    pickers->answers = {Pick(QStringLiteral("Своя"), ownOrg->GetID()), Pick(QStringLiteral("Петров"), other)};
    ASSERT_TRUE(sheet->Holders.Orgs->Add());
    ASSERT_TRUE(sheet->Holders.Mols->Add());
    sheet->Holders.FramePdrFilter->GetList()->Append()->Load(store);
    ASSERT_TRUE(sheet->CheckSettings());
    EXPECT_EQ(sheet->ReportKind, BsoKindPresenceSheet);
    // Only the chosen filter's list restricts the rows.
    const QStringList byFilter[] = {{"100-159", "160-199", "300-349"}, {"100-159", "160-199"}, {"160-199"}};
    // The three filters are all filled beforehand and just the radio choice changes. The
    // organisation gives three ranges, the department drops 300-349 and the person leaves 160-199;
    // a filter that leaked into another choice would shorten the earlier results.
    for (int filter = 0; filter < 3; ++filter) {
        sheet->Holders.rgFilter->Click(filter);
        sheet->BuildReportList();
        EXPECT_EQ(Ranges(sheet->ReportList.get()), byFilter[filter]) << filter;
    }
    EXPECT_EQ(sheet->VariantName, QStringLiteral("10"));
    EXPECT_EQ(ReportText(sheet->ExpandTitle()),
              ReportText("Ведомость наличия БСО на дату  06.03.2024\nПо организациям: Своя По МОЛам: Петров"));
}

TEST_F(BsoReportForms, PrintedActAndInventoryList)
{
    MakeHistory();
    ShippedReports();
    auto act = Open<TFormRepActPresence>();
    TypeDate(act->DateAt, QStringLiteral("06.03.2024"));
    pickers->answers = {Pick(QStringLiteral("Иванов"), keeper)};
    ASSERT_TRUE(act->Mols->Add());
    QVariant filter;
    ASSERT_TRUE(act->GetTemplateVariable(QStringLiteral("Filtr"), filter));
    EXPECT_EQ(filter.toString(), QStringLiteral(" МОЛ - Иванов"));
    // The expected row is read cell by cell: numbers padded to six digits, then the count 159 -
    // 100 + 1 = 60. The person filter leaves that single pack, so the total is 60 too.
    const QString actPage = Printed(act.get());
    for (const QString &expected :
         {QStringLiteral("Акт проверки наличия"), QStringLiteral("МОЛ - Иванов"),
          QStringLiteral("СВОЯ Склад Иванов\nMCO\n000100\n000159\n60\n"), QStringLiteral("Всего бланков: 60")})
        EXPECT_TRUE(actPage.contains(expected)) << ReportText(expected) << "\n" << ReportText(actPage);

    auto list = Open<TFormInventarizationOpis>();
    list->show();
    EXPECT_EQ(list->DateAt->Date(), Day(15)) << "the working date";
    TypeDate(list->DateAt, QStringLiteral("06.03.2024"));
    list->cbInputHaving->setChecked(true);
    const QString filled = Printed(list.get());
    // The line breaks around the number make it match a whole cell and not a piece of a longer
    // number. 60 and 40 are the sizes of 100-159 and 160-199.
    EXPECT_TRUE(filled.contains(QStringLiteral("\n60\n"))) << ReportText(filled);
    EXPECT_TRUE(filled.contains(QStringLiteral("\n40\n"))) << ReportText(filled);
    EXPECT_EQ(list->ReportList->GetCount(), 2);
    auto *pack = static_cast<TpdBSOObjList *>(list->ReportList.get())->Item(0);
    EXPECT_EQ(TFormInventarizationOpis::PresenceValue("Kol", pack, true).toDouble(), 60);
    EXPECT_EQ(TFormInventarizationOpis::PresenceValue("NumFrom", pack, true).toString(), pack->StartNumOnly());
    // With the flag off the pack's data is not shown: a count becomes 0 and a series an empty
    // text.
    EXPECT_EQ(TFormInventarizationOpis::PresenceValue("Kol", pack, false).toDouble(), 0);
    EXPECT_EQ(TFormInventarizationOpis::PresenceValue("Seria", pack, false).toString(), QString());
}

// The sheet can be started in two ways: with a period typed on the form and checked as usual, or
// with one person's day in ReportParam. In the second case the build fills both date fields itself
// and CheckSettings is not called.
TEST_F(BsoReportForms, MovementSheetForAPeriodAndForOnePersonsDay)
{
    MakeHistory();
    ShippedReports();
    auto move = Open<TFormBsoRepMove>();
    EXPECT_TRUE(move->NumDet->isChecked());
    TypeDate(move->DateBegin, QStringLiteral("01.03.2024"));
    TypeDate(move->DateEnd, QStringLiteral("31.03.2024"));
    pickers->answers = {Pick(QStringLiteral("Петров"), other)};
    ASSERT_TRUE(move->Holders.Mols->Add());
    move->Holders.rgFilter->Click(2);
    ASSERT_TRUE(move->CheckSettings());
    move->BuildReportList();
    EXPECT_EQ(move->VariantName, QStringLiteral("13"));
    QStringList rows;
    auto *packs = static_cast<TpdBSOObjList *>(move->ReportList.get());
    for (int i = 0; i < packs->GetCount(); ++i)
        rows << packs->Item(i)->DocTypeForRep().trimmed() + QStringLiteral(" %1").arg(packs->Item(i)->PCount());
    EXPECT_TRUE(rows.contains(QStringLiteral("2. Поступление 40"))) << ReportText(rows.join('\n'));
    EXPECT_TRUE(rows.contains(QStringLiteral("4. Остаток на конец периода 40"))) << ReportText(rows.join('\n'));
    EXPECT_EQ(ReportText(move->ExpandTitle()),
              ReportText("Ведомость движения за период с 01.03.2024 по 31.03.2024\n МОЛ - Петров"));
    QVariant from;
    ASSERT_TRUE(move->GetTemplateVariable(QStringLiteral("DatFrom"), from));
    EXPECT_EQ(from.toString(), QStringLiteral("01.03.2024"));
    const QString page = Printed(move.get());
    // Receipts and end balance are 40 each; a printed total of 40, not 80, shows that the sheet
    // sums within a section.
    for (const QString &expected : {QStringLiteral("за период с 01.03.2024 по 31.03.2024"),
                                    QStringLiteral("2. Поступление"), QStringLiteral("Итого: 40 шт.")})
        EXPECT_TRUE(page.contains(expected)) << ReportText(expected) << "\n" << ReportText(page);

    // Started for one person's day.
    auto day = Open<TFormBsoRepMove>();
    day->ReportKind = BsoKindMovementOfDay;
    day->ReportParam = QVariantList{IDToStr(other), QDate(2024, 3, 5)};
    day->BuildReportList();
    EXPECT_EQ(day->VariantName, QStringLiteral("14"));
    EXPECT_EQ(day->DateBegin->Date(), Day(5));
    EXPECT_EQ(day->DateEnd->Date(), Day(5));
    EXPECT_GT(day->ReportList->GetCount(), 0);
    const int dayRows = day->ReportList->GetCount();
    // The day as a number, as older callers pass it.
    day->ReportParam = QVariantList{IDToStr(other), Day(5).value() + 0.5};
    // The added 0.5 is noon of 5 March. The time part has to be cut off, or the dates and the row
    // count would not match the run with a QDate.
    day->BuildReportList();
    EXPECT_EQ(day->DateBegin->Date(), Day(5));
    EXPECT_EQ(day->ReportList->GetCount(), dayRows);
    // Another kind builds nothing.
    auto wrong = Open<TFormBsoRepMove>();
    wrong->ReportKind = 15;
    wrong->BuildReportList();
    // Here the list exists and is empty, whereas the act leaves its pointer null for a foreign
    // kind. Code that reads ReportList after a refused build has to allow for both.
    EXPECT_EQ(wrong->ReportList->GetCount(), 0);
}

TEST_F(BsoReportForms, MovementSummaryFoldsPerBlankType)
{
    MakeHistory();
    ShippedReports();
    auto summary = Open<TFormBsoMoveResult>();
    summary->EdDatBeg()->SetDate(Day(1));
    summary->EdDatEnd()->SetDate(Day(31));
    ASSERT_TRUE(summary->CheckSettings());
    EXPECT_EQ(summary->ReportKind, BsoKindMoveSummary);
    // Answers must be queued before the call that may ask for them; the queue is filled anew
    // before printing.
    dialogs.answers = {mrYes, mrYes, mrYes, mrYes};
    summary->BuildReportList();
    ASSERT_NE(summary->ReportList.get(), nullptr);
    EXPECT_GT(summary->ReportList->GetCount(), 0);
    EXPECT_EQ(ReportText(summary->ExpandTitle()),
              ReportText("Итоговая ведомость движения БСО за период с 01.03.2024 по 31.03.2024"));
    dialogs.answers = {mrYes, mrYes, mrYes, mrYes, mrYes, mrYes, mrYes, mrYes};
    const QString page = Printed(summary.get());
    EXPECT_TRUE(page.contains(QStringLiteral("Итоговая ведомость движения БСО за период с 01.03.2024 по 31.03.2024")))
        << ReportText(page);
    EXPECT_TRUE(page.contains(QStringLiteral("MCO"))) << ReportText(page);
}

// The radio choice decides which holder frame is in use: switching it empties the list of the
// frame left behind and enables the other. The kind depends on both radio groups, so CheckSettings
// runs again after the second pair of clicks, taking it from 18 (both at 1) to 15 (both at 0).
TEST_F(BsoReportForms, OrderRegisterKeepsOneFilterList)
{
    MakeHistory();
    auto order = Open<TFormBsoRepOrder>();
    order->show();
    EXPECT_TRUE(order->FrameOrgFilter1->isEnabled());
    EXPECT_FALSE(order->FrameMolFilter1->isEnabled());
    order->FrameOrgFilter1->GetList()->Append()->Load(ownOrg->GetID());
    order->rgPdrOrg->Click(1);
    EXPECT_EQ(order->FrameOrgFilter1->GetList()->GetCount(), 0);
    EXPECT_TRUE(order->FrameMolFilter1->isEnabled());
    TypeDate(order->DateBegin, QStringLiteral("01.03.2024"));
    TypeDate(order->DateEnd, QStringLiteral("31.03.2024"));
    order->rgOrder->Click(1);
    ASSERT_TRUE(order->CheckSettings());
    EXPECT_EQ(order->ReportKind, 18);
    EXPECT_EQ(ReportText(order->ExpandTitle()),
              ReportText("Реестр расходных ордеров за период с 01.03.2024 по 31.03.2024\n(Организации)"));
    order->rgPdrOrg->Click(0);
    order->rgOrder->Click(0);
    ASSERT_TRUE(order->CheckSettings());
    EXPECT_EQ(order->ReportKind, 15);
    order->BuildReportList();
    ASSERT_NE(order->ReportList.get(), nullptr);
    EXPECT_EQ(ReportText(order->ExpandTitle()),
              ReportText("Реестр приходных ордеров за период с 01.03.2024 по 31.03.2024\n(Внутренние подразделения)"));
}

TEST_F(BsoReportForms, BlankTypeFrameShowsTheCodeBeforeTheName)
{
    auto summary = Open<TFormBsoMoveResult>();
    summary->show();
    // Declared after the form it is given, so it is destroyed first. Qt deletes the children of a
    // dying parent, which must not happen to an object on the stack.
    TFrameBsoType frame(summary.get());
    EXPECT_EQ(frame.title(), QStringLiteral("Тип БСО"));
    EXPECT_EQ(frame.GetTreeID(), 6025);
    EXPECT_EQ(frame.GetKeyFieldName(), QStringLiteral("type_id"));
    // The picked row holds just an ID, so the code and the name shown in the tree have to come
    // from the type record.
    pickers->answers = {QVariantList{IDToStr(type->GetID())}};
    frame.Tree()->actions().at(0)->trigger();
    ASSERT_EQ(frame.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(frame.Tree()->topLevelItem(0)->text(0), QStringLiteral("555"));
    EXPECT_EQ(frame.Tree()->topLevelItem(0)->text(1), type->Name());
    EXPECT_EQ(frame.GetIDList(), QLatin1Char('(') + IDToStr(type->GetID()) + QLatin1Char(')'));
    // The chosen type is excluded from the next pick, with the frame's own
    // condition joined.
    frame.Condition = QStringLiteral("org_id is null");
    pickers->answers = {QVariant()};
    frame.InsertTypes();
    EXPECT_EQ(frame.Tree()->topLevelItemCount(), 1);
}

TEST_F(BsoReportForms, GridsShowTheReportsColumns)
{
    auto summary = Open<TFormBsoMoveResult>();
    TGridView *grid = summary->Grid();
    // Each band in its order, with the fields of its balance.
    const QStringList bands{"Инфо", "Остаток на начало", "Приход", "Расход", "Остаток на конец периода"};
    // Runs parallel to bands: entry i must sit in band i, for example PcountIn in the third one. A
    // new band needs an entry in both lists.
    const QStringList counts{"BSOType.CodeSim", "Pcount", "PcountIn", "PcountOut", "PcountEnd"};
    for (int i = 0; i < bands.size(); ++i) {
        const int band = grid->FindBand(bands.at(i));
        ASSERT_GE(band, 0) << ReportText(bands.at(i));
        EXPECT_EQ(grid->Column(BsoGridColumn(grid, counts.at(i))).Band, band) << ReportText(bands.at(i));
        if (i > 0)
            EXPECT_GT(band, grid->FindBand(bands.at(i - 1)));
    }
    EXPECT_EQ(grid->Column(BsoGridColumn(grid, QStringLiteral("BSOType.CodeSim"))).Caption,
              QStringLiteral("Тип бланка"));

    auto move = Open<TFormBsoRepMove>();
    const int operation = BsoGridColumn(move->Grid(), QStringLiteral("DocTypeForRep"));
    ASSERT_GE(operation, 0);
    EXPECT_EQ(move->Grid()->Column(operation).Caption, QStringLiteral("Операция"));
    EXPECT_FALSE(move->Grid()->Column(operation).Visible);
    const TGridColumn count = move->Grid()->Column(BsoGridColumn(move->Grid(), QStringLiteral("PCount")));
    EXPECT_EQ(count.FooterSummary, TGridSummaryKind::Sum);

    MakeHistory();
    auto order = Open<TFormBsoRepOrder>();
    order->show();
    TypeDate(order->DateBegin, QStringLiteral("01.03.2024"));
    TypeDate(order->DateEnd, QStringLiteral("31.03.2024"));
    order->rgPdrOrg->Click(1);
    ASSERT_TRUE(order->CheckSettings());
    TGridView *orders = order->Grid();
    // The holder columns follow the choice made above: with organisations selected, the department
    // and person columns are hidden.
    EXPECT_TRUE(orders->Column(BsoGridColumn(orders, QStringLiteral("OrgName"))).Visible);
    EXPECT_FALSE(orders->Column(BsoGridColumn(orders, QStringLiteral("PdrName"))).Visible);
    EXPECT_FALSE(orders->Column(BsoGridColumn(orders, QStringLiteral("MolName"))).Visible);
    order->RefreshData();
    const TField *kind = order->Dataset()->FindField(QStringLiteral("DocTypeForRep"));
    ASSERT_NE(kind, nullptr);
    EXPECT_TRUE(kind->ReadOnly());
    EXPECT_EQ(order->GridPageSettings.Paper, QPageSize::A4);
}

TEST_F(BsoReportForms, FormsAreRegisteredWithTheirNodes)
{
    // Each form class is paired with its number in the task tree; the class, the form registry and
    // the tree table of the database must agree on it.
    const struct
    {
        const TReportFormClass *form;
        int node;
    } forms[] = {{&TFormRepActPresence::Class(), 51002},      {&TFormRepVedPresence::Class(), 51015},
                 {&TFormInventarizationOpis::Class(), 51024}, {&TFormBsoRepMove::Class(), 51016},
                 {&TFormBsoMoveResult::Class(), 10008},       {&TFormBsoRepOrder::Class(), 51049}};
    for (const auto &f : forms) {
        EXPECT_NE(FindFormClass(f.form->ClassName()), nullptr) << f.form->ClassName().toStdString();
        EXPECT_EQ(f.form->GetTreeID(), f.node);
        EXPECT_EQ(f.form->GetPackageName(), QStringLiteral("bso_.bpl"));
        // The tree row stores the class name as text, so renaming a form class without changing
        // that row would break the link from the tree to the form. The data module of the blank
        // types serves here merely to run the query.
        const QVariant found =
            SelectValue(static_cast<TSQLObjectBase *>(session->GetDMObjectForClass(&TpdBSOType::Class())),
                        QStringLiteral("select form from tree where num = %1 and parent_id = %2")
                            .arg(f.node)
                            .arg(BsoReportsFolderID),
                        {});
        EXPECT_EQ(found.toString(), f.form->ClassName()) << f.node;
    }
    EXPECT_EQ(TFormRepVedPresence::Class().GetRevision(), QStringLiteral("3"));
    EXPECT_TRUE(TFormRepActPresence::Class().GetRevision().endsWith(QStringLiteral("$Revision:1.1$")));
    // The registry is shared by the whole process, so the module is registered again before the
    // test ends; tests running later in the same program would otherwise not find these forms.
    UnregisterBlanksForms();
    EXPECT_EQ(FindFormClass(TFormRepActPresence::Class().ClassName()), nullptr);
    RegisterBlanksModule();
    EXPECT_NE(FindFormClass(TFormRepActPresence::Class().ClassName()), nullptr);
}

} // namespace
