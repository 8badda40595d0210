// The blank cards on the offscreen platform: the stock of both generations
// by holder and date, their columns, read-only state and hidden actions, the
// pack frame, and what a new database gives the second generation (nodes,
// processes with their close procedures, numbering).

#include "bso_gen2_fixture.h"

#include "cards/bso_cards.h"
#include "gen2_forms/bso_new_print.h"
#include "journal/flow_print_services.h"
#include "modal_run.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "script/shared_data.h"
#include "source_folder.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"

#include <QAction>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

class BsoCards : public BsoGen2Test
{
protected:
    // A missing action counts as not hidden, so a check with EXPECT_TRUE also fails when the form
    // has no such action. Being invisible is not enough: the action must be disabled too.
    static bool Hidden(QAction *action) { return action && !action->isVisible() && !action->isEnabled(); }
};

TEST_F(BsoCards, SecondGenerationCardListsFreePacksByHolderAndDate)
{
    // The issue of 120-129 cuts the first receipt into 100-119, 120-129 and 130-199. The free
    // packs of the keeper therefore start at 100 and 130, and the other person holds 500-549 from
    // day 10.
    Receive(100, 199, Day(1));
    Receive(500, 549, Day(10), other);
    Issue(120, 129);
    // A receipt still in work shows on the default list only.
    auto *inWork = NewGen2<TpdBSODocNew>(Day(2), FlowStatus::InWork);
    // NewGen2 sets no person and does not save, so the steps of Receive are repeated here for a
    // document that is not closed.
    inWork->SetMolTgtID(keeper);
    AddLine(inWork, 700, 709);
    inWork->Save();
    ApplyAll(inWork);

    auto *all = OpenList<TFormBsoCardNew>();
    // The pack starting at 120 is absent because it has been issued, while 700 is present although
    // its receipt is still in work.
    EXPECT_EQ(Column(all, "StartNumStr"), (QStringList{"100", "130", "500", "700"}));
    EXPECT_EQ(VisibleCaptions(all->Grid()),
              (QStringList{"Тип", "№ начальный", "Шт. в пачке", "№ конечный", "Серия", "Организация", "Подразделение",
                           "МОЛ", "Owner", "ChangeTime"}));
    // AddLine sets no series; 555 is the airline code that SetUp gave the blank type.
    EXPECT_EQ(Column(all, "BSOLine.Series"), (QStringList{"555", "555", "555", "555"}));
    EXPECT_TRUE(all->IsReadOnly());
    EXPECT_TRUE(Hidden(all->ListAction(TFormBaseCxGrid::TListAction::Insert)));
    EXPECT_TRUE(Hidden(all->ListAction(TFormBaseCxGrid::TListAction::Edit)));
    EXPECT_TRUE(Hidden(all->ListAction(TFormBaseCxGrid::TListAction::Delete)));
    EXPECT_TRUE(Hidden(all->ListAction(TFormBaseCxGrid::TListAction::Copy)));
    EXPECT_TRUE(all->Action(QStringLiteral("aFilter"))->isChecked());
    for (QAction *button : all->ToolButtonsPanel()->actions())
        EXPECT_FALSE(button->isVisible());

    // Person 0, department, date 0: the department's free stock of any date.
    auto *byPdr = OpenList<TFormBsoCardNew>(2, QVariantList{0, IDToStr(store), 0});
    EXPECT_EQ(Column(byPdr, "StartNumStr"), (QStringList{"100", "130", "500"}));
    // Day 5 is the day of the issue itself. The pack at 500 belongs to the other person, and 700
    // is left out although its receipt is dated day 2, because that receipt is still in work.
    auto *byMol = OpenList<TFormBsoCardNew>(2, QVariantList{IDToStr(keeper), 0, QVariant::fromValue(Day(5))});
    EXPECT_EQ(Column(byMol, "StartNumStr"), (QStringList{"100", "130"}));
    // Day 9 comes before the receipt of day 10, so 500 is not yet in the organisation's stock. The
    // own organisation is reached although no receipt names it.
    auto *byOrg = OpenList<TFormBsoCardNew>(3, QVariantList{IDToStr(ownOrg->GetID()), QVariant::fromValue(Day(9))});
    EXPECT_EQ(Column(byOrg, "StartNumStr"), (QStringList{"100", "130"}));
    // The tickets' list: the packs of a type holding a number.
    auto *tickets = OpenList<TFormBsoCardNew>(4, QVariantList{IDToStr(type->GetID()), 125});
    EXPECT_EQ(Column(tickets, "StartNumStr"), (QStringList{"120"}));
}

TEST_F(BsoCards, FirstGenerationCardsShowTheStockByHolder)
{
    // Called by the full name because the second-generation Receive hides this one. The three
    // receipts differ in holder and status: one held by a person of the department, one with
    // neither department nor person, and one still in work that no card below may show.
    BsoPackTest::Receive(100, 199, 100, Day(1), store, keeper);
    BsoPackTest::Receive(300, 349, 50, Day(2));
    BsoPackTest::Receive(400, 409, 10, Day(3), store, keeper, FlowStatus::InWork);

    auto *card = OpenList<TFormBsoCard>();
    // OpenList passed no number, so 11 is the form's own choice.
    EXPECT_EQ(card->ListController().ListNumber, 11);
    EXPECT_EQ(Column(card, "StartNum"), (QStringList{"100", "300"}));
    EXPECT_EQ(VisibleCaptions(card->Grid()), (QStringList{"Тип БСО", "Код А/К", "Начальный номер", "Количество",
                                                          "Конечный номер", "Организация", "МОЛ"}));
    EXPECT_TRUE(card->IsReadOnly());
    EXPECT_TRUE(Hidden(card->ListAction(TFormBaseCxGrid::TListAction::Insert)));
    EXPECT_TRUE(Hidden(card->ListAction(TFormBaseCxGrid::TListAction::Delete)));

    auto *orgs = OpenList<TFormBsoCardOrg>();
    // Only the receipt without a department and person counts as held by an organisation. The card
    // of departments below shows the opposite part, 100, and the general card shows both.
    EXPECT_EQ(Column(orgs, "StartNum"), (QStringList{"300"}));
    EXPECT_EQ(VisibleCaptions(orgs->Grid()),
              (QStringList{"Тип БСО", "Код А/К", "Начальный номер", "Количество", "Конечный номер", "Организация"}));
    EXPECT_EQ(orgs->Grid()->Table()->contextMenuPolicy(), Qt::NoContextMenu);
    auto *pdrs = OpenList<TFormBsoCardPdr>();
    EXPECT_EQ(Column(pdrs, "StartNum"), (QStringList{"100"}));
    EXPECT_EQ(VisibleCaptions(pdrs->Grid()), (QStringList{"Тип БСО", "Код А/К", "Начальный номер", "Количество",
                                                          "Конечный номер", "Подразделение", "МОЛ"}));
    EXPECT_EQ(pdrs->Grid()->Table()->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(BsoCards, CardsAreRegisteredWithTheirNumbersAndNodes)
{
    // Both generations name the same tree number in their classes, yet the database opens only the
    // second-generation card there; the last check of this test finds the first-generation one at
    // node 10005.
    EXPECT_EQ(TFormBsoCard::GetTreeID(), 10003);
    EXPECT_EQ(TFormBsoCardNew::GetTreeID(), 10003);
    EXPECT_EQ(TFormBsoCardOrg::GetTreeID(), 10004);
    EXPECT_EQ(TFormBsoCardPdr::GetTreeID(), 10006);
    EXPECT_EQ(TFormBsoCardNew::GetPackageName(), QStringLiteral("bso_new_.bpl"));
    EXPECT_TRUE(TFormBsoCardNew::GetRevision().endsWith(QStringLiteral("$Revision:1.1$")));
    for (const char *name : {"TFormBsoCard", "TFormBsoCardOrg", "TFormBsoCardPdr", "TFormBsoCardNew"})
        EXPECT_NE(FindFormClass(QString::fromLatin1(name)), nullptr) << name;
    // The outcome is kept in a variable and checked only after the cards are registered again, so
    // the registry is complete for the remaining checks.
    UnregisterBsoCards();
    const bool gone =
        !FindFormClass(QStringLiteral("TFormBsoCardNew")) && !FindFormClass(QStringLiteral("TFormBsoCard"));
    RegisterBsoCards();
    EXPECT_TRUE(gone);
    EXPECT_NE(FindFormClass(QStringLiteral("TFormBsoCardNew")), nullptr);
    const QStringList nodes = {
        Scalar("select form from tree where num = 10003").toString(),
        Scalar("select form from tree where num = 10005").toString(),
        Scalar("select form from tree where num = 10004").toString(),
        Scalar("select form from tree where num = 10006").toString(),
    };
    EXPECT_EQ(nodes, (QStringList{"TFormBsoCardNew", "TFormBsoCard", "TFormBsoCardOrg", "TFormBsoCardPdr"}));
}

TEST_F(BsoCards, NewDatabaseClosesEachKindThroughItsProcess)
{
    // Pairs each document class with the procedure that the new database must run when such a
    // document is closed.
    const struct
    {
        const char *pdClass;
        const char *close;
    } kinds[] = {{"TpdBSODocNew", "CreateBsoObj"},
                 {"TpdBSODocOutNew", "CreateBsoObjOut"},
                 {"TpdBSODocMoveNew", "CreateBsoObjMove"}};
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.pdClass);
        // The subquery stands in for the process key in both checks below. Asking for a null
        // tree_num selects the process of the class that is not tied to a tree node.
        const QString process =
            QStringLiteral("(select id from flow_process_in where pd_class = '%1' and tree_num is null)")
                .arg(QString::fromLatin1(kind.pdClass));
        EXPECT_EQ(
            Scalar("select proc_export from flow_process_out where type_object = 4 and process_in_id = " + process)
                .toString(),
            QString::fromLatin1(kind.close));
        // The numbering sequence shares its key with the process, so exactly one row must exist
        // under that key.
        EXPECT_EQ(Scalar("select count(*) from sequences where id = " + process).toInt(), 1);
    }
    // A receipt of the seeded process gets its pack on closing.
    auto *receipt = NewGen2<TpdBSODocNew>(Day(1), FlowStatus::InWork);
    // Starts in work and is never passed to ApplyAll, so the pack found at the end can only come
    // from closing the receipt through its process.
    receipt->SetFlowProcessInID(TObjectID::fromInt(-1300201));
    receipt->SetMolTgtID(keeper);
    AddLine(receipt, 100, 109);
    receipt->Save();
    session->Commit();
    // Fatal, since without a successful close the list of packs below would say nothing.
    ASSERT_TRUE(receipt->Close());
    EXPECT_EQ(Packs(), (QStringList{"100-109"}));
}

TEST_F(BsoCards, SeededProcessPrintsTheDocumentFromItsEntry)
{
    auto *move = NewGen2<TpdBSODocMoveNew>(Day(4));
    move->SetFlowProcessInID(TObjectID::fromInt(-1300203));
    // Replaces the number 1 that NewGen2 gave, so that the number in the printed heading is easy
    // to recognise.
    move->SetNumReg(31);
    move->SetMolSrcID(keeper);
    move->SetOrgTgtID(supplier->GetID());
    // The text form of the start is set after the number, to see that its leading zeros reach the
    // print; the end has only its number and prints as 1019.
    AddLine(move, 1000, 1019, 2.5)->SetStartNumStr(QStringLiteral("0001000"));
    move->Save();
    session->Commit();
    // Both settings are global. The guard puts them back however the test is left, so later tests
    // do not read from the temporary folder.
    const bool packed = PackedMode;
    const QString folder = ReportsFolder;
    const auto restore = qScopeGuard([&] {
        PackedMode = packed;
        ReportsFolder = folder;
    });
    // From disk: the shipped template and the queries the names are read by.
    QTemporaryDir reports;
    CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), reports.filePath(QStringLiteral("SQL")));
    QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/TFormRepBsoNewDoc.frf"),
                reports.filePath(QStringLiteral("TFormRepBsoNewDoc.frf")));
    PackedMode = false;
    ReportsFolder = reports.path();
    QString text;
    // The first function runs while the print form is shown, the second opens it by printing. The
    // text is copied out before the form is closed, and closing it is what lets the modal run end.
    RunWithModal<TFormRepBsoNewDoc, bool>(
        [&](TFormRepBsoNewDoc *form) {
            // With no page the text stays empty, so the checks below fail with a message and
            // PageText is not asked for a page that does not exist.
            if (form->Preview()->Report().PageCount() > 0)
                text = form->Preview()->Report().PageText(0);
            form->close();
        },
        [&] {
            PrintFlowDocByEntries(move, false, false, QVariant(), TObjectID(), 0);
            return true;
        });
    EXPECT_TRUE(text.contains(QStringLiteral("Перемещение БСО новое № 31 от 04.03.2024"))) << text.toStdString();
    // Only the keeper was set as the source, so the sender's name is that of the keeper's
    // department.
    EXPECT_TRUE(text.contains(QStringLiteral("Отправитель: Склад"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Получатель: ") + supplier->Name())) << text.toStdString();
    // One table row, a cell per line: the type's code, the start as typed, the end, the count 1019
    // - 1000 + 1 = 20, the cost of one blank, and 20 * 2.5 = 50 with a decimal comma.
    EXPECT_TRUE(text.contains(QStringLiteral("\n555\n0001000\n1019\n20\n2,50\n50,00\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Всего бланков: 20"))) << text.toStdString();
}

TEST_F(BsoCards, PackFrameShowsOneBandAndNeitherAddsNorEdits)
{
    // The frame is built alone, with no form or document around it, so the checks concern what it
    // sets up in its constructor.
    TFrameBSOObj frame;
    EXPECT_EQ(frame.GetPDObjectClass(), &TpdBSOObjNew::Class());
    // The frame's own numbering column ("#") comes first.
    QStringList captions = VisibleCaptions(frame.Grid());
    // VisibleCaptions skips only columns of the row number kind, and this one is not among them,
    // so it is removed by its caption.
    captions.removeAll(QStringLiteral("#"));
    EXPECT_EQ(captions,
              (QStringList{"Кол-во", "Серия", "Подрзаделение", "МОЛ", "Док-т списания", "№ начальный", "№ конечный"}));
    for (const char *name : {"aInsert", "aEdit"}) {
        QAction *action = frame.Action(QString::fromLatin1(name));
        // Here a missing action is accepted as well as a hidden one, since either way the user can
        // neither add nor edit a pack.
        EXPECT_TRUE(!action || Hidden(action)) << name;
    }
}

} // namespace
