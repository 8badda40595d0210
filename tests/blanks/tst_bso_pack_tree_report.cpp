// The tree of packs a numbered blank's pack was split into: the levels of a
// pack split twice, the holders with the written-off part, the colours, and
// the corrections of a pack with and without the right.

#include "bso_report_fixture.h"

#include "../forms/list_fakes.h"

#include "form_registry.h"
#include "list/list_services.h"
#include "model/flow_process.h"
#include "report_forms/bso_pack_tree_report.h"

#include <QAction>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// Checks the tree page of the blank movement form against packs stored in the database. SetUp
// swaps the global list services for a fake whose admin flags decide whether corrections are
// allowed, and TearDown puts the former ones back. A test first builds the history with
// MakeSplitTwice, then opens the form through Tree, which fills the grid by switching pages. Nodes
// and Node read the grid, while Stored reads the same pack from the database, so a correction is
// checked on both sides.
class BsoPackTree : public BsoReportForms
{
protected:
    void SetUp() override
    {
        // The base runs first, so the services saved on the next line are those in place after its
        // setup.
        BsoReportForms::SetUp();
        previous = &ListServices();
        rights = std::make_unique<FakeListServices>();
        // Corrections are allowed by default; CorrectionsNeedTheRight turns this off before it
        // opens the form.
        rights->admin = true;
        SetListServices(rights.get());
    }
    void TearDown() override
    {
        // The base is torn down while the fake is still installed. The former pointer then goes
        // back before the fixture, and the fake it owns, are destroyed.
        BsoReportForms::TearDown();
        SetListServices(previous);
    }

    // The history, then 100-104 written off from the rest 100-159 on day 10:
    // 100-199 split twice.
    void MakeSplitTwice()
    {
        MakeHistory();
        auto rest = Stored(100, 159);
        // A fatal assertion leaves just this helper, which has to return void for it to compile.
        ASSERT_NE(rest, nullptr);
        auto *doc = NewDoc<TpdBSODocOutWOffPdr>(Day(10));
        doc->SetMolSrcID(keeper);
        doc->Save();
        // Cutting 100-104 out of 100-159 leaves 105-159 as the second part, which gives the tree
        // its third level.
        rest->SplitByRange(doc, QStringLiteral("100-104"), ownOrg->GetID());
        // The issue that split 100-199 belongs to a process, named in the tree.
        auto process = MakeOwned(New<TpdProcessIn>());
        process->SetKod(QStringLiteral("BSO_OUT"));
        process->SetName(QStringLiteral("Выдача БСО"));
        process->Save();
        // Index 2 is the third document, the one the tree names as "№ 3" followed by the process
        // name set above.
        TpdBSODoc *issue = docs.at(2).get();
        issue->SetFlowProcessInID(process->GetID());
        issue->Save();
        session->Commit();
    }

    // Opens the form with its tree built. Both fields have to be filled before the page changes,
    // because entering page 1 is what reads them and builds the nodes. The caller owns the form
    // and has to keep it while it uses nodes of its grid.
    std::unique_ptr<TFormBsoRepNumMovement> Tree(const QString &code, const QString &number)
    {
        auto form = Open<TFormBsoRepNumMovement>();
        form->edKodAvia->setText(code);
        form->edNum->setText(number);
        form->show();
        form->PageControl1->setCurrentIndex(1);
        return form;
    }

    // "range owner image" of every node, depth first, indented by level.
    static QStringList Nodes(QTreeWidget *grid)
    {
        QStringList rows;
        for (QTreeWidgetItemIterator it(grid); *it; ++it) {
            int level = 0;
            // The level is the number of parents above the node: 100-104 lies under 100-159 under
            // 100-199, so it gets level 2 and four spaces.
            for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
                ++level;
            rows << QString(level * 2, QLatin1Char(' ')) + (*it)->text(TFormBsoRepNumMovement::colBlankPack) +
                        QLatin1Char(' ') + (*it)->text(TFormBsoRepNumMovement::colOwner) + QLatin1Char(' ') +
                        QString::number(TFormBsoRepNumMovement::NodeImage(*it));
        }
        return rows;
    }

    // Compares the whole range text and gives the first match depth first, or nullptr when the
    // grid has no such node.
    static QTreeWidgetItem *Node(QTreeWidget *grid, const QString &range)
    {
        for (QTreeWidgetItemIterator it(grid); *it; ++it)
            if ((*it)->text(TFormBsoRepNumMovement::colBlankPack) == range)
                return *it;
        return nullptr;
    }

    // Not owned; kept to be put back in TearDown.
    IListServices *previous = nullptr;
    // Owns the fake that the global pointer refers to, so it has to live until TearDown has
    // replaced that pointer.
    std::unique_ptr<FakeListServices> rights;
};

TEST_F(BsoPackTree, NodeOpensTheTree)
{
    TFormTreeNode *node = FormServices()->FindTreeNodeByNum(51017);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Form(), QStringLiteral("TFormBsoRepNumMovement"));
    // Compares addresses: the name stored in the tree node has to lead to the very same class
    // object.
    EXPECT_EQ(FindFormClass(node->Form()), &TFormBsoRepNumMovement::Class()) << "the shell opens the node by it";
    EXPECT_NE(FindReportForm(QStringLiteral("TFormRepInvoice")), nullptr) << "the invoice is still opened by class";
    auto form = Open<TFormBsoRepNumMovement>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Перемещения БСО"));
    EXPECT_EQ(form->PageControl1->tabText(1), QStringLiteral("Отчет"));
    const QStringList captions{"Пачка бланков",    "Поступила",      "ID",
                               "Владелец бланков", "Расформирована", "Док-т расформирования"};
    for (int column = 0; column < captions.size(); ++column)
        EXPECT_EQ(form->Grid->headerItem()->text(column), captions[column]);
    EXPECT_EQ(form->aDel->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_EQ(form->aClearData->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    EXPECT_EQ(form->aSetData->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
}

TEST_F(BsoPackTree, ASplitTwicePackShowsThreeLevels)
{
    MakeSplitTwice();
    auto form = Tree(QStringLiteral("555"), QStringLiteral("150"));
    QStringList nodes = Nodes(form->Grid);
    // The root, its two parts 160-199 and 100-159, and the two parts of the latter make five.
    EXPECT_EQ(nodes.size(), 5) << nodes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(nodes.value(0), QStringLiteral("100-199 Иванов 1"));
    // The order of sibling parts is left open; the indent alone pins each one's level.
    EXPECT_TRUE(nodes.contains(QStringLiteral("  160-199 Петров 0")));
    EXPECT_TRUE(nodes.contains(QStringLiteral("  100-159 Иванов 1")));
    EXPECT_TRUE(nodes.contains(QStringLiteral("    100-104 Списаны 0")));
    EXPECT_TRUE(nodes.contains(QStringLiteral("    105-159 Иванов 1")));

    QTreeWidgetItem *root = Node(form->Grid, QStringLiteral("100-199"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(TFormBsoRepNumMovement::colDateEnt), QStringLiteral("01.03.2024"));
    // Day 5 is the date of the issue that split the pack, not of the later write-off on day 10.
    EXPECT_EQ(root->text(TFormBsoRepNumMovement::colDateDest), QStringLiteral("05.03.2024"));
    EXPECT_EQ(root->text(TFormBsoRepNumMovement::colDocDest), QStringLiteral("№ 3 Выдача БСО"));
    EXPECT_EQ(Stored(100, 199)->GetID(), StrToID(root->text(TFormBsoRepNumMovement::colID)));
    QTreeWidgetItem *held = Node(form->Grid, QStringLiteral("160-199"));
    ASSERT_NE(held, nullptr);
    // A pack that was not split has neither a split date nor a document.
    EXPECT_TRUE(held->text(TFormBsoRepNumMovement::colDateDest).isEmpty());
    EXPECT_TRUE(held->text(TFormBsoRepNumMovement::colDocDest).isEmpty());

    // Colours: split packs yellow, the parts still held plain, written-off red.
    QTreeWidgetItem *rest = Node(form->Grid, QStringLiteral("100-159"));
    QTreeWidgetItem *gone = Node(form->Grid, QStringLiteral("100-104"));
    ASSERT_TRUE(rest && gone);
    // The focused row gets blue text, so the focus is put on another node before the root's usual
    // colours are read.
    form->Grid->setCurrentItem(held);
    EXPECT_EQ(root->background(0).color(), QColor(Qt::yellow));
    EXPECT_EQ(rest->background(0).color(), QColor(Qt::yellow));
    EXPECT_EQ(held->background(0).style(), Qt::NoBrush);
    EXPECT_EQ(gone->background(0).color(), QColor(Qt::red));
    EXPECT_EQ(gone->foreground(0).color(), QColor(Qt::white));
    EXPECT_NE(root->foreground(0).color(), QColor(Qt::blue));
    form->Grid->setCurrentItem(root);
    EXPECT_EQ(root->foreground(0).color(), QColor(Qt::blue));
    EXPECT_EQ(rest->foreground(0).style(), Qt::NoBrush);
}

TEST_F(BsoPackTree, NumbersWithoutPacksOrOfOtherAirlines)
{
    MakeSplitTwice();
    // Number 500 lies outside the stored packs; 150 lies inside one, but under code 555 and not
    // 777.
    for (const auto &[code, number] : {std::pair{"555", "500"}, std::pair{"777", "150"}}) {
        SCOPED_TRACE(std::string(code) + "/" + number);
        auto form = Tree(QString::fromLatin1(code), QString::fromLatin1(number));
        EXPECT_EQ(form->Grid->topLevelItemCount(), 0);
    }
    // A number text that is no number builds nothing and says why.
    auto form = Tree(QStringLiteral("555"), QStringLiteral("150"));
    // The tree has to hold nodes first, or the zero count further down would not show that it was
    // emptied.
    ASSERT_GT(form->Grid->topLevelItemCount(), 0);
    // Leaving the page and coming back is what starts a new build.
    form->PageControl1->setCurrentIndex(0);
    // An input mask would filter the letter out, so it is removed to let the text reach the number
    // check.
    form->edNum->setInputMask(QString());
    form->edNum->setText(QStringLiteral("15x"));
    form->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(form->Grid->topLevelItemCount(), 0);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: '15x' не является числом")});
    // Reset by hand, so that the flag seen afterwards can come from nothing but the text change.
    form->DataStale = false;
    form->edNum->setText(QString());
    EXPECT_TRUE(form->DataStale);
    EXPECT_DOUBLE_EQ(form->Number(), 0);
}

TEST_F(BsoPackTree, AdministratorClearsAndSetsTheIssueDate)
{
    MakeSplitTwice();
    auto form = Tree(QStringLiteral("555"), QStringLiteral("150"));
    QTreeWidgetItem *root = Node(form->Grid, QStringLiteral("100-199"));
    ASSERT_NE(root, nullptr);
    // The corrections work on the focused row.
    form->Grid->setCurrentItem(root);
    ASSERT_TRUE(form->aClearData->isEnabled());
    form->aClearData->trigger();
    EXPECT_TRUE(root->text(TFormBsoRepNumMovement::colDateDest).isEmpty());
    EXPECT_TRUE(Stored(100, 199)->DatOut().isEmpty());

    form->aSetData->trigger();
    // The date cleared was 05.03.2024; setting it does not bring that back but takes day 1.
    EXPECT_EQ(root->text(TFormBsoRepNumMovement::colDateDest), QStringLiteral("01.03.2024"))
        << "the date of the receipt that made the pack";
    EXPECT_EQ(Stored(100, 199)->DatOut(), Day(1));
    EXPECT_EQ(dialogs.messages, QStringList());
}

TEST_F(BsoPackTree, DeletingAPackAsksAndKeepsSplitOnes)
{
    MakeSplitTwice();
    auto form = Tree(QStringLiteral("555"), QStringLiteral("150"));
    const QString question = QStringLiteral("Предупреждение: Бланки будут удалены. Продолжить?");

    QTreeWidgetItem *held = Node(form->Grid, QStringLiteral("160-199"));
    ASSERT_NE(held, nullptr);
    form->Grid->setCurrentItem(held);
    // Ctrl+D in the tree asks; No keeps the pack.
    form->activateWindow();
    form->Grid->setFocus();
    // The shortcut fires in an active window, so the key is sent after the window system has made
    // it so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    dialogs.answers = {mrNo};
    QTest::keyClick(form->Grid, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(dialogs.questions, QStringList{question});
    EXPECT_NE(Node(form->Grid, QStringLiteral("160-199")), nullptr);
    EXPECT_NE(Stored(160, 199), nullptr);

    dialogs.answers = {mrYes};
    form->aDel->trigger();
    // The pack is gone from grid and table alike, so held must not be used from here on.
    EXPECT_EQ(Node(form->Grid, QStringLiteral("160-199")), nullptr);
    EXPECT_EQ(Stored(160, 199), nullptr);

    // A split pack refuses, and nothing changes.
    QTreeWidgetItem *rest = Node(form->Grid, QStringLiteral("100-159"));
    ASSERT_NE(rest, nullptr);
    form->Grid->setCurrentItem(rest);
    // The answer is yes, so what keeps the pack is the refusal and not the user.
    dialogs.answers = {mrYes};
    form->aDel->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: По бланкам 100-159 существует движение!")});
    EXPECT_NE(Node(form->Grid, QStringLiteral("100-159")), nullptr);
    EXPECT_NE(Stored(100, 159), nullptr);
    EXPECT_EQ(Parts(Stored(100, 159).get()), (QStringList{"100-104", "105-159"}));
}

TEST_F(BsoPackTree, CorrectionsNeedTheRight)
{
    MakeSplitTwice();
    rights->admin = false;
    rights->nodeAdmin = false;
    auto form = Tree(QStringLiteral("555"), QStringLiteral("150"));
    QTreeWidgetItem *held = Node(form->Grid, QStringLiteral("160-199"));
    ASSERT_NE(held, nullptr);
    form->Grid->setCurrentItem(held);
    for (QAction *action : {form->aDel, form->aClearData, form->aSetData})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    dialogs.answers = {mrYes};
    // Called directly, past the disabled actions: the methods check the right themselves, and each
    // gives one message without asking.
    form->DeleteFocused();
    form->ClearIssueDate();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_NE(Stored(160, 199), nullptr);
    EXPECT_EQ(Stored(100, 199)->DatOut(), Day(5));

    // An administrator of the node may.
    rights->nodeAdmin = true;
    // The actions are updated when the focused row changes. Setting held again would change
    // nothing, so the focus is dropped first.
    form->Grid->setCurrentItem(nullptr);
    form->Grid->setCurrentItem(held);
    EXPECT_TRUE(form->aClearData->isEnabled());
}

} // namespace
