// The statement card's line commands on the offscreen platform: the free
// lines of payment orders loaded and taken back, the card file and the split
// of a line with the amount dialog, the bank-service settings with their
// balloons, the revaluation lines, the administrators' clean-up of free
// lines and the silver rows of exported lines.

#include "statement_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "dbf/dbf_table.h"
#include "nsi/ref_excel_import.h"
#include "reference_pickers.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace {

// A reference book's node, opened with some list form of the module: the
// script answers for every book whatever its form.
class TestBookNode : public TFormTreeNode
{
public:
    explicit TestBookNode(int num) : m_num(num) {}
    // The negated number serves as the ID, so book 6148 answers as -6148 and two different numbers
    // give two different IDs.
    TObjectID ID() const override { return TObjectID::fromInt(-m_num); }
    int Num() const override { return m_num; }
    QString Form() const override { return QStringLiteral("TFormBankMoneyLine"); }
    QString Dll() const override { return QString(); }
    QString HelpURL() const override { return QString(); }
    QString FilterName() const override { return QString(); }
    void SetFilterName(const QString &) override {}
    TFormTreeNode *Parent() const override { return nullptr; }

private:
    int m_num;
};

// The reference books answer from a script, one answer a pick (an empty one
// cancels), and tell what they were asked: list number, filter and whether
// several could be chosen.
class TScriptedBooks : public IReferenceFormServices
{
public:
    // Finds a node for whatever number is asked, making a new one on each call, so a lookup can't
    // fail here. The node is stored in nodes because the caller gets a bare pointer to it.
    TFormTreeNode *FindTreeNode(int num, const QString &) override
    {
        nodes.push_back(std::make_unique<TestBookNode>(num));
        return nodes.back().get();
    }
    bool SelectRecordEx(const TFormClass &, TSelectParams &params) override
    {
        // The question is logged before the script is consulted, so a cancelled pick leaves its
        // trace too. The four parts are parted by spaces and the filter's strings by bars: book
        // 6046, list 6, filter BPSB, empty and an ID of 7, single choice reads "6046 6 BPSB||7 0".
        // A request without a tree node logs 0 as its book.
        asked << QStringLiteral("%1 %2 %3 %4")
                     .arg(params.TreeNode ? params.TreeNode->Num() : 0)
                     .arg(params.ListNumber)
                     .arg(params.FilterValue.toStringList().join(QLatin1Char('|')))
                     .arg(params.MultiSelect);
        // A script that has run out cancels just as an empty answer does, so a command that asks
        // more often than the test foresaw chooses nothing.
        if (picks.isEmpty())
            return false;
        const QVariantList pick = picks.takeFirst();
        if (pick.isEmpty())
            return false;
        // A multiple choice gets the whole answer as a list. A single choice gets only its first
        // value, which may be an ID or, as for a basis document, a text.
        params.KeyValue = params.MultiSelect ? QVariant(pick) : pick.first();
        return true;
    }
    std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &, const TSelectParams &) override
    {
        return nullptr;
    }
    const TPDClass *GetPDObjectClass(const TFormClass &) override { return nullptr; }
    void EditInListForm(const TFormClass &, TFormTreeNode *, TPDObject *) override {}
    // Logs the dialog's class, the object's ID and the mode, and returns 1 without showing
    // anything. The ID is read during the call, so the object must exist and should already have
    // the ID a test wants to compare.
    int ExecuteEditDialog(const TFormClass &dialog, TPDObject *object, int mode, const QVariant &) override
    {
        edited << QStringLiteral("%1 %2 %3").arg(dialog.ClassName(), IDToStr(object->GetID())).arg(mode);
        return 1;
    }
    void MarkDialogModified(QWidget *) override {}
    bool Confirm(const QString &) override { return true; }

    // Taken from the front, one for each request, so a test must list its answers in the order in
    // which its commands will ask.
    QList<QVariantList> picks;
    // Grows over the whole test. A test that checks a later command either clears it first or
    // counts the earlier questions in.
    QStringList asked;
    QStringList edited;
    // Owns the nodes handed out by FindTreeNode. They are held through pointers so that growth of
    // the vector moves only the pointers, and a node given out earlier keeps its address.
    std::vector<std::unique_ptr<TestBookNode>> nodes;
};

// The common ground of the card tests: it puts the scripted books in place of the reference forms,
// builds orders, free lines and statements in the database, and drives the amount dialog. The
// helpers commit what they save, so a card opened afterwards starts from stored data.
class StatementCard : public StatementJournal
{
protected:
    void SetUp() override
    {
        StatementJournal::SetUp();
        SetReferenceFormServices(&books);
    }
    void TearDown() override
    {
        // The services are withdrawn before the base fixture is torn down. The registered pointer
        // refers to a member of this fixture and must not outlive it.
        SetReferenceFormServices(nullptr);
        StatementJournal::TearDown();
    }

    // A free line a closed payment order left on the own account.
    TObjectID FreeLine(const QString &num, double credit, TObjectID parent)
    {
        // No statement is set on the line, and that is what makes it free: its
        // fin_money_bank_doc_id stays null. The parent decides how the commands see it, and the
        // tests pass an existing order, an ID without a document, or a null ID.
        auto line = MakeOwned(New<TpdBankMoneyLine>());
        line->SetNum(num);
        line->SetBankAccId(accOwnByn);
        line->SetCurrencyID(BYN);
        line->SetDocDat(Day(2026, 3, 9));
        line->SetPsumObKt(credit);
        line->SetParentID(parent);
        line->Save();
        session->Commit();
        return line->GetID();
    }

    TObjectID Order(const QString &num)
    {
        // The returned ID becomes the parent of a free line, which ties the line to this order.
        auto order = NationalOrder();
        order->SetNum(num);
        order->Save();
        session->Commit();
        return order->GetID();
    }

    QVariant LineColumn(const QString &column, TObjectID id)
    {
        // Reads the stored row by SQL instead of asking the object, so a test sees what has
        // reached the database. The column name is pasted into the query as it stands.
        return Scalar(QStringLiteral("select %1 from fin_money_bank_line where fin_money_bank_line_id = %2")
                          .arg(column, IDToStr(id)));
    }

    // The statement of the process with the lines given as (debit, credit), its
    // opening balance and the turnovers of its lines.
    TFWPtr<TpdBankMoneyDoc> StatementWith(double opening, std::initializer_list<std::pair<double, double>> sums)
    {
        // Each call makes a new statement with the same date, account and number, so a test that
        // needs two of them tells them apart by the pointer returned.
        auto statement = MakeOwned(New<TpdBankMoneyDoc>());
        statement->SetDat(Day(2026, 3, 10));
        statement->SetBankAccId(accOwnByn);
        statement->SetNumStr(QStringLiteral("K-1"));
        statement->SetFlowProcessInID(TObjectID::fromInt(StatementProcess));
        statement->SetProcessStatusID(FlowStatus::InWork);
        int n = 0;
        for (const auto &[debit, credit] : sums) {
            auto *line = static_cast<TpdBankMoneyLine *>(statement->BankLines()->Append());
            // Lines are numbered from L1 in the order given. The clean-up test and the file test
            // look for L1 by that number.
            line->SetNum(QStringLiteral("L%1").arg(++n));
            line->SetCurrencyID(BYN);
            // A line gets one side only: {10, 0} becomes a debit of 10 and {0, 80} a credit of 80.
            // A positive debit wins, so a pair with both sides filled would lose its credit.
            if (debit > 0)
                line->SetPsumObDt(debit);
            else
                line->SetPsumObKt(credit);
            line->SetPsumDoc(debit > 0 ? debit : credit);
        }
        statement->SetPsumOstIn(opening);
        // The totals are worked out after the opening balance and the last line are in place and
        // before the save, so the stored head agrees with its lines.
        statement->RecalcTotals();
        statement->Save();
        session->Commit();
        return statement;
    }

    // The amount dialog of a command: the amount typed (none: left as
    // proposed) and OK pressed; what the dialog proposed is given back.
    QString RunAmountDialog(TFormBankMoneyDocDlg *card, const std::function<void()> &command,
                            const QString &amount = QString())
    {
        QString proposed;
        RunWithModal<TFormBankSummaKartoteka, int>(
            [&](TFormBankSummaKartoteka *dialog) {
                EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Проведено")));
                // Read before anything is typed, so the caller gets the card's own proposal and
                // not the amount the test enters.
                proposed = dialog->AmountEdit()->text();
                // The test is for a null string, not an empty one: the default argument leaves the
                // proposal alone, while an empty literal would be typed in as an empty text.
                if (!amount.isNull()) {
                    dialog->AmountEdit()->setText(amount);
                    // The edit's core is told of the change and made to commit it before OK is
                    // clicked, so the dialog closes with the typed amount.
                    dialog->AmountEdit()->Core().UserChanged();
                    dialog->AmountEdit()->Core().Commit();
                }
                dialog->OkButton()->click();
            },
            [&] {
                // The command returns nothing, while the modal runner is instantiated for an int
                // result, so a zero is given back that nobody reads.
                command();
                return 0;
            });
        Q_UNUSED(card);
        return proposed;
    }

    static QAction *Command(TFormBankMoneyDocDlg *card, const char *name)
    {
        auto *action = card->findChild<QAction *>(QString::fromLatin1(name));
        // A fatal assertion can't be used in a function that returns a value. A missing action is
        // therefore recorded as a failure with its name, and null is returned.
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    static QList<double> Sums(TpdBankMoneyDoc *statement, bool debit)
    {
        QList<double> sums;
        for (int i = 0; i < statement->BankLines()->GetCount(); ++i) {
            TpdBankMoneyLine *line = statement->BankLines()->Item(i);
            sums << (debit ? line->PsumObDt() : line->PsumObKt());
        }
        // Sorted, so that a comparison doesn't depend on where the list puts a new line: a split
        // of 100 at 60 reads 40, 60 in either order.
        std::sort(sums.begin(), sums.end());
        return sums;
    }

    TScriptedBooks books;
};

} // namespace

// The order is checked on the main menu as the user sees it, while the view-mode half checks that
// the buttons that would change the statement are off.
TEST_F(StatementCard, TheMenuHoldsTheCommandsInTheirOrder)
{
    EXPECT_TRUE(TFormBankMoneyDocDlg::GetRevision().endsWith(QStringLiteral("$Revision:1.7$")));
    // The automatic card's revision string ends with this card's own entry followed by one more,
    // so raising the number of either class means changing this line too.
    EXPECT_TRUE(TFormBankMoneyDocAutoDlg::GetRevision().endsWith(QStringLiteral("$Revision:1.7$$Revision:1.2$")));
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{10, 0}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        QStringList captions;
        // Only actions that the card finds under their own object name are counted. Separators,
        // unnamed entries and entries whose name leads to some other action are left out.
        for (QAction *action : card->MainMenu()->actions())
            if (!action->isSeparator() && !action->objectName().isEmpty() &&
                card->findChild<QAction *>(action->objectName()) == action)
                captions << action->text();
        const QStringList expected{QStringLiteral("Загрузить платежки"), QStringLiteral("Отменить загрузку"),
                                   QStringLiteral("Загрузить из файла"), QStringLiteral("Положить в картотеку"),
                                   QStringLiteral("Разбить линию"),      QStringLiteral("Экспортировать"),
                                   QStringLiteral("Отменить экспорт"),   QStringLiteral("Добавить в настройку счетов")};
        // The eight captions must follow one another without a gap, starting from the first. Other
        // entries may stand before or after them.
        const int first = captions.indexOf(expected.first());
        // A missing caption gives -1, and a slice taken from there would be compared to no
        // purpose. The assertion leaves only this lambda; the rest of the test still runs.
        ASSERT_GE(first, 0) << captions.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(captions.mid(first, expected.size()), expected);
        EXPECT_EQ(Command(card, "aInsertExported")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
        // The administrators' commands are checked for presence only, since their place in the
        // menu isn't fixed by this test.
        for (const char *admin : {"pmAddAllLines", "DelUnknownLines"})
            EXPECT_NE(card->findChild<QAction *>(QString::fromLatin1(admin)), nullptr) << admin;
        EXPECT_TRUE(card->CourseDiffButton(true)->isEnabled());
        EXPECT_EQ(card->CourseDiffButton(true)->text(), QStringLiteral("Переоценка Дт."));
        EXPECT_EQ(card->CourseDiffButton(false)->toolTip(), QStringLiteral("Добавить переоценку кредит"));
    });
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emView, [&](TFormBankMoneyDocDlg *card) {
        EXPECT_FALSE(card->RecalcButton()->isEnabled());
        EXPECT_FALSE(card->CourseDiffButton(true)->isEnabled());
        EXPECT_FALSE(card->CourseDiffButton(false)->isEnabled());
    });
}

// The chosen free lines come into the statement and their orders are
// matched; a line that cannot be loaded is skipped; taking the load back
// frees them again. In view mode nothing is chosen, but the commit happens.
TEST_F(StatementCard, FreeLinesOfPaymentOrdersAreLoadedAndTakenBack)
{
    const TObjectID order = Order(QStringLiteral("31"));
    const TObjectID line = FreeLine(QStringLiteral("31"), 40, order);
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{10, 0}});
    const TObjectID id = statement->GetID();
    // Two lines are chosen: the free one and a number no line is expected to have, which plays the
    // line that can't be loaded. IDs travel through the script as doubles.
    books.picks = {{line.toDouble(), 987654321.0}};
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        Command(card, "aInsertExported")->trigger();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(books.asked.size(), 1);
        // The question went to book 6148, list 1, with the statement's currency first in the
        // filter and its account last. The closing 1 says that several lines may be chosen. What
        // stands between currency and account is not checked.
        EXPECT_TRUE(books.asked.first().startsWith(QStringLiteral("6148 1 ") + IDToStr(BYN) + QLatin1Char('|')))
            << books.asked.first().toStdString();
        EXPECT_TRUE(books.asked.first().endsWith(QLatin1Char('|') + IDToStr(accOwnByn) + QStringLiteral(" 1")))
            << books.asked.first().toStdString();
        // One typed line and one loaded line. The unknown number adds neither a third line nor an
        // error, and the grid's dataset must agree with the list.
        EXPECT_EQ(card->Statement()->BankLines()->GetCount(), 2);
        EXPECT_EQ(card->ListController().Dataset()->RecordCount(), 2);
        // Committed at once.
        EXPECT_EQ(IDFromValue(LineColumn(QStringLiteral("fin_money_bank_doc_id"), line)), id);
        // Loading the line moves its payment order to status 6, which shows that the order was
        // matched along with the line.
        EXPECT_EQ(Scalar(QStringLiteral("select status from bank_pd_doc where pd_doc_id = ") + IDToStr(order)).toInt(),
                  6);

        // Only the line that came from outside leaves the statement. Its link to the statement
        // becomes null again, so the later part of the test can load it once more.
        Command(card, "aDeleteExported")->trigger();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(card->Statement()->BankLines()->GetCount(), 1) << "the typed line stays";
        EXPECT_TRUE(LineColumn(QStringLiteral("fin_money_bank_doc_id"), line).isNull());
    });

    // The log still holds the question of the first run, so it is cleared for the check that view
    // mode asks nothing.
    books.asked.clear();
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emView, [&](TFormBankMoneyDocDlg *card) {
        Command(card, "aInsertExported")->trigger();
        Command(card, "pmAddAllLines")->trigger();
        EXPECT_TRUE(books.asked.isEmpty());
        EXPECT_EQ(card->Statement()->BankLines()->GetCount(), 1);
    });
    EXPECT_TRUE(LineColumn(QStringLiteral("fin_money_bank_doc_id"), line).isNull());

    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        // The script has no answers left, so a pick would be cancelled. That the line arrives all
        // the same shows that this command takes the free lines without asking.
        Command(card, "pmAddAllLines")->trigger();
        EXPECT_EQ(card->Statement()->BankLines()->GetCount(), 2);
    });
    EXPECT_EQ(IDFromValue(LineColumn(QStringLiteral("fin_money_bank_doc_id"), line)), id);
}

// "Удалить незагруженные": only free lines whose document is gone.
TEST_F(StatementCard, TheCleanUpDeletesOnlyFreeLinesWhoseDocumentIsGone)
{
    // Three free lines that differ only in their parent: an existing order, an ID meant to match
    // no document, and none at all. Only the second may go, so a missing parent and a null parent
    // must not be treated alike.
    const TObjectID order = Order(QStringLiteral("32"));
    const TObjectID kept = FreeLine(QStringLiteral("kept"), 10, order);
    const TObjectID orphan = FreeLine(QStringLiteral("orphan"), 10, TObjectID::fromInt(-424242));
    const TObjectID waiting = FreeLine(QStringLiteral("waiting"), 10, TObjectID());
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{10, 0}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        Command(card, "DelUnknownLines")->trigger();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    });
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("fin_money_bank_line_id = ") + IDToStr(kept)),
              1);
    EXPECT_EQ(
        Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("fin_money_bank_line_id = ") + IDToStr(orphan)), 0);
    EXPECT_EQ(
        Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("fin_money_bank_line_id = ") + IDToStr(waiting)), 1)
        << "a card-file line without a document";
    // This line was given no parent either, but it belongs to a statement and so isn't free.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("num = 'L1'")), 1) << "a statement's line";
}

// The card file: the balance covers 50 of an 80 payment; accepted as
// proposed, the other 30 wait in a free line; an amount not below the
// document's makes no remainder.
TEST_F(StatementCard, TheCardFileKeepsWhatTheBalanceCannotCover)
{
    // The previous statement closes with 50.
    const TObjectID previous = Statement(Day(2026, 3, 9), accOwnByn, QStringLiteral("K-0"), 50);
    // The sums are written straight into the table to fix the closing balance: opening 0 plus
    // debit 50 minus credit 0 makes 50. On the own account debit adds and credit takes away.
    Direct(QStringLiteral("update fin_money_bank_doc set psum_ost_in = 0, psum_ob_dt = 50, psum_ob_kt = 0 where "
                          "fin_money_bank_doc_id = ") +
           IDToStr(previous));
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(50, {{0, 80}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        // No amount is passed, so the proposal itself is accepted. It is 50, the balance before
        // this payment, and not the -30 that the statement would close with if all 80 were paid.
        const QString proposed = RunAmountDialog(card, [&] { Command(card, "pmKartoteka")->trigger(); });
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(proposed.startsWith(QStringLiteral("50"))) << proposed.toStdString();
        TpdBankMoneyLine *line = card->Statement()->BankLines()->Item(0);
        // The line now carries what was paid, while the document's amount still tells the full 80.
        // The statement closes at 50 - 50 = 0.
        EXPECT_DOUBLE_EQ(line->PsumObKt(), 50);
        EXPECT_DOUBLE_EQ(line->PsumDoc(), 80);
        EXPECT_DOUBLE_EQ(card->Statement()->PsumOstOut(), 0);
    });
    TFWPtr<TpdBankMoneyLineList> free(TPDList::CreateByFilter<TpdBankMoneyLineList>(
        session, QStringLiteral("fin_money_bank_doc_id is null"), &TpdBankMoneyLine::Class()));
    // The list must hold exactly one line before its first item is read. That line is the
    // remainder, 80 - 50 = 30, and it repeats the document's amount of 80, so both parts still
    // show what they came from.
    ASSERT_EQ(free->GetCount(), 1);
    EXPECT_DOUBLE_EQ(free->Item(0)->PsumObKt(), 30);
    EXPECT_DOUBLE_EQ(free->Item(0)->PsumDoc(), 80);

    // The balance covers it all: the whole balance is proposed; 80 typed,
    // not below the document's amount, leaves nothing over.
    TFWPtr<TpdBankMoneyDoc> covered = StatementWith(500, {{0, 80}});
    RunCard<TFormBankMoneyDocDlg>(covered.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        const QString proposed = RunAmountDialog(
            card, [&] { Command(card, "pmKartoteka")->trigger(); }, QStringLiteral("80"));
        // The proposal is the balance of 500 and isn't cut down to the payment, so the test types
        // 80 to pay the document in full.
        EXPECT_TRUE(proposed.startsWith(QStringLiteral("500"))) << proposed.toStdString();
        EXPECT_DOUBLE_EQ(card->Statement()->BankLines()->Item(0)->PsumObKt(), 80);
    });
    // The free lines are read again, because the earlier list was loaded before the second command
    // ran. The single line found is the remainder of the first payment.
    free.reset(TPDList::CreateByFilter<TpdBankMoneyLineList>(session, QStringLiteral("fin_money_bank_doc_id is null"),
                                                             &TpdBankMoneyLine::Class()));
    EXPECT_EQ(free->GetCount(), 1) << "no second remainder";
}

// A split line keeps the amount given and a new line takes the rest; both
// keep the document's amount. Left unchanged, nothing is split.
TEST_F(StatementCard, ASplitLineGivesTheRestToANewLine)
{
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{100, 0}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        // The dialog proposes the line's full 100. Accepting it leaves nothing for a second line,
        // so the command must do nothing.
        RunAmountDialog(card, [&] { Command(card, "pmSplitLine")->trigger(); });
        EXPECT_EQ(card->Statement()->BankLines()->GetCount(), 1) << "unchanged: no split";

        const QString proposed = RunAmountDialog(
            card, [&] { Command(card, "pmSplitLine")->trigger(); }, QStringLiteral("60"));
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(proposed.startsWith(QStringLiteral("100"))) << "the debit side: " << proposed.toStdString();
        TpdBankMoneyDoc *edited = card->Statement();
        ASSERT_EQ(edited->BankLines()->GetCount(), 2);
        // The amount given is what stays: 60 on the old line and 100 - 60 = 40 on the new one. The
        // statement's debit turnover therefore remains 100, and the split moves no money.
        EXPECT_EQ(Sums(edited, true), (QList<double>{40, 60}));
        for (int i = 0; i < 2; ++i)
            EXPECT_DOUBLE_EQ(edited->BankLines()->Item(i)->PsumDoc(), 100);
        EXPECT_DOUBLE_EQ(edited->PsumObDt(), 100);
        EXPECT_EQ(card->ListController().Dataset()->RecordCount(), 2);
    });
}

// The settings of the bank services: every missing part is named, a new
// setting is added once.
TEST_F(StatementCard, ALineBecomesABankServiceSettingOnce)
{
    const TObjectID ledger = NewLedger(QStringLiteral("60.1"));
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{0, 25}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        TpdBankMoneyLine *line = card->Statement()->BankLines()->Item(0);
        QAction *add = Command(card, "pmBankServ");
        // The parts are supplied one at a time, in the order in which the command looks for them:
        // currency, organisation, account, ledger account. The currency has to be cleared first
        // because the helper fills it in; the other three start empty.
        line->SetCurrencyID(TObjectID());
        add->trigger();
        line->SetCurrencyID(BYN);
        add->trigger();
        line->SetOrgId(orgBy);
        add->trigger();
        line->SetBankAccOrgId(accBy);
        add->trigger();
        line->SetFinBalanceId(ledger);
        line->Save();
        add->trigger();
        // Repeated with nothing changed, so that the command meets the setting it has just added.
        add->trigger();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    });
    // Six triggers give six balloons. Comparing the whole list shows that each run names only the
    // first missing part and stops there.
    EXPECT_EQ(hints, (QStringList{QStringLiteral("Добавление: Валюта не заполнена"),
                                  QStringLiteral("Добавление: Организация не заполнена"),
                                  QStringLiteral("Добавление: Счет не заполнен"),
                                  QStringLiteral("Добавление: Бух. счет не заполнен"),
                                  QStringLiteral("Добавление: Настройка добавлена"),
                                  QStringLiteral("Добавление: Такая настройка уже существует")}));
    session->Commit();
    // Matched on all four parts together, so a duplicate left by the second run would show up as a
    // count of 2.
    EXPECT_EQ(Rows(QStringLiteral("bank_service"),
                   QStringLiteral("org_id = %1 and bank_acc_id = %2 and currency_id = %3 and balance_article_id = %4")
                       .arg(IDToStr(orgBy), IDToStr(accBy), IDToStr(BYN), IDToStr(ledger))),
              1);
}

// A revaluation line on 91.111 or 91.411 with the statement's account and
// currency, the cursor on it.
TEST_F(StatementCard, RevaluationLinesGoToTheirAccounts)
{
    // The ledger accounts are made from the codes the card itself publishes, and before the card
    // opens, so the buttons have accounts to find.
    const TObjectID debit = NewLedger(TFormBankMoneyDocDlg::CourseDiffDebitKod());
    const TObjectID credit = NewLedger(TFormBankMoneyDocDlg::CourseDiffCreditKod());
    session->Commit();
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{10, 0}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        for (const bool side : {true, false}) {
            card->CourseDiffButton(side)->click();
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
            // The current line is read right after the click, so these checks also show that the
            // cursor has moved to the new line. It must already have an ID at that point.
            TpdBankMoneyLine *line = card->CurrentLine();
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->Rem(), QStringLiteral("Переоценка"));
            EXPECT_EQ(line->FinBalanceId(), side ? debit : credit);
            EXPECT_EQ(line->BankAccId(), accOwnByn);
            EXPECT_EQ(line->CurrencyID(), BYN);
            EXPECT_TRUE(line->HasID());
        }
        // The typed line and one line for each of the two buttons.
        EXPECT_EQ(card->Statement()->BankLines()->GetCount(), 3);
    });
}

// Exported lines are painted silver.
TEST_F(StatementCard, ExportedLinesAreSilver)
{
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{10, 0}, {20, 0}});
    statement->BankLines()->Item(1)->SetIsExported(1);
    statement->Save();
    session->Commit();
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emView, [&](TFormBankMoneyDocDlg *card) {
        TDataSet *lines = card->ListController().GridDataSet();
        ASSERT_EQ(lines->RecordCount(), 2);
        const TField *exported = lines->FindField(QStringLiteral("IsExported"));
        ASSERT_NE(exported, nullptr);
        // The hook gives a pair of colours for a row, of which only the first is checked here. An
        // invalid QColor means that the row has no colour of its own.
        const auto &colors = card->Grid()->RowColorsHook();
        ASSERT_TRUE(bool(colors));
        for (int row = 0; row < 2; ++row) {
            // The flag is read from the same dataset that the grid shows, so the test doesn't
            // depend on which row the exported line lands in.
            const bool silver = lines->ValueAt(row, exported).toInt() == 1;
            EXPECT_EQ(colors(row).first, silver ? QColor(192, 192, 192) : QColor()) << row;
        }
    });
}

// "Экспортировать" makes the money document of the current line, committed
// at once; "Отменить экспорт" takes it back; the cursor stays on the line.
TEST_F(StatementCard, TheCurrentLineIsExportedAndTakenBack)
{
    // The target process is set up first, and the export entry then names it by its code RAZN_OUT.
    // This is the process in which the money document is to be made.
    TFWPtr<TpdProcessIn> target(
        NewProcess(QStringLiteral("RAZN_OUT"), 12085, QStringLiteral("TpdFinMoneyDoc2Bank"), QString()));
    TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, TObjectID::fromInt(StatementProcess)));
    AddEntry(process.get(), fekExport, QStringLiteral("ExportBankToMoneyDoc2Out"))
        ->SetKodNextProcess(QStringLiteral("RAZN_OUT"));
    process->Save();
    SetMol(session, TFWPtr<TPDObject>(TPDObject::CreateById<TpdEmployes>(session, mol)).get());
    // With two lines the export has to pick the one under the cursor. The second is prepared for
    // it with an expense code and a counterparty account.
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{5, 0}, {0, 120}});
    TpdBankMoneyLine *paid = statement->BankLines()->Item(1);
    paid->SetKodExp(QStringLiteral("6010;"));
    paid->SetBankAccOrgId(accBy);
    statement->Save();
    session->Commit();
    const QString paidId = IDToStr(paid->GetID());
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        // Moves the cursor off the place it would have on opening. Without this, an export that
        // ignored the cursor could pass unnoticed.
        ASSERT_TRUE(card->ListController().LocateID(paidId));
        Command(card, "pmRunExportToMoneyDoc")->trigger();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Rows(QStringLiteral("fin_money_doc"), QStringLiteral("status = 5")), 1) << "committed";
        EXPECT_EQ(LineColumn(QStringLiteral("is_exported"), paid->GetID()).toInt(), 1);
        EXPECT_EQ(card->ListController().CurrentID().toString(), paidId);

        Command(card, "pmRunUnExportToMoneyDoc")->trigger();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        // Taking the export back removes the money document altogether: the count goes from 1 to 0
        // with no filter on status, so a document merely marked in another way would fail here.
        EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 0);
        EXPECT_EQ(LineColumn(QStringLiteral("is_exported"), paid->GetID()).toInt(), 0);
        EXPECT_EQ(card->ListController().CurrentID().toString(), paidId);
    });
}

// The counterparty account typed in a line: found, or added after the
// question with its bank picked; a cancelled bank pick ends silently.
TEST_F(StatementCard, ATypedCounterpartyAccountIsFoundOrAdded)
{
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{0, 15}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        TpdBankMoneyLine *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        // The text is typed in lower case, yet the counterparty's account is found and taken
        // without a question.
        card->LineAccountTyped(QStringLiteral("pjcb 3012 0000 0001"));
        EXPECT_EQ(line->BankAccOrgId(), accBy);

        // Typed into the grid's cell, the text goes to the look-up.
        TDataSet *lines = card->ListController().Dataset();
        // The dataset is put into editing before the field is written, as a cell does when the
        // user types. Cancel further down ends that state before the next look-up.
        lines->Edit();
        // The look-up decides; the text itself is never written into the account.
        EXPECT_THROW(lines->FieldByName(QStringLiteral("BankAccOrg.BankAcc"))->SetAsString(QString()), EAbort);
        EXPECT_TRUE(line->BankAccOrgId().isNull()) << "an empty text clears the account";
        lines->Cancel();

        dialogs.answers = {mrYes};
        // The answer to the question is yes, but the bank pick that follows is cancelled. The
        // look-up then has to stop before anything is stored, which the row count of 0 confirms.
        books.picks = {{}};
        EXPECT_THROW(card->LineAccountTyped(QStringLiteral("BY00 NEW 1")), EAbort) << "a silent end";
        EXPECT_EQ(dialogs.questions.last(), QStringLiteral("Вопрос: Счет BY00 NEW 1 не найден. Добавить?"));
        EXPECT_TRUE(line->BankAccOrgId().isNull()) << "the bank pick cancelled";
        EXPECT_EQ(Rows(QStringLiteral("org_bank_acc"), QStringLiteral("bank_acc = 'BY00 NEW 1'")), 0);

        // The second try has a counterparty on the line and an answer for the bank, so it runs
        // through to a stored account instead of ending in EAbort.
        line->SetOrgId(orgBy);
        dialogs.answers = {mrYes};
        books.picks = {{bankBy.toDouble()}};
        card->LineAccountTyped(QStringLiteral("BY00 NEW 1"));
        ASSERT_FALSE(line->BankAccOrgId().isNull());
        EXPECT_EQ(line->BankAccOrg()->BankAcc(), QStringLiteral("BY00 NEW 1"));
        EXPECT_EQ(line->BankAccOrg()->BankId(), bankBy);
        EXPECT_EQ(line->BankKodOrg(), QStringLiteral("153001749")) << "the bank's code follows";
    });
    // Checked after the card has closed: neither the aborted look-ups nor the cancelled pick may
    // leave an error message behind.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The counterparty typed in a line: one found is taken; a missing one is
// added after the question.
TEST_F(StatementCard, ATypedCounterpartyIsFoundOrAdded)
{
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{0, 15}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        TpdBankMoneyLine *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        // Part of a name in lower case is enough. One organisation matches, so it is taken with no
        // question asked.
        card->LineOrgTyped(QStringLiteral("поставщ"));
        EXPECT_EQ(line->OrgId(), orgBy);

        dialogs.answers = {mrNo};
        // After No the line keeps the organisation found before, so a refused addition doesn't
        // clear it.
        card->LineOrgTyped(QStringLiteral("Новая фирма"));
        EXPECT_EQ(dialogs.questions.last(), QStringLiteral("Вопрос: Организация Новая фирма не найдена. Добавить?"));
        EXPECT_EQ(line->OrgId(), orgBy) << "No adds nothing";

        dialogs.answers = {mrYes};
        card->LineOrgTyped(QStringLiteral("Новая фирма"));
        ASSERT_NE(line->OrgId(), orgBy);
        // Compared in upper case, because the case in which a new name is stored isn't what this
        // test is about.
        EXPECT_EQ(line->Org()->Name().toUpper(), QStringLiteral("НОВАЯ ФИРМА"));
        EXPECT_TRUE(line->Org()->HasID());
        // One entry in the log means that only the organisation actually added was opened in its
        // card. Neither the one found nor the one refused led to the dialog.
        EXPECT_EQ(books.edited,
                  QStringList{QStringLiteral("TFormOrgDlg ") + IDToStr(line->OrgId()) + QStringLiteral(" 1")})
            << "the new organisation in its card";
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A balance-account code typed with a comma finds the one written with a
// point; an unknown code changes nothing.
TEST_F(StatementCard, ATypedBalanceCodeReadsACommaAsAPoint)
{
    const TObjectID ledger = NewLedger(QStringLiteral("51.2"));
    session->Commit();
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{0, 15}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        TpdBankMoneyLine *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        // The ledger account was created as 51.2, so a match shows that the comma was turned into
        // a point before the search.
        card->BalanceCodeTyped(QStringLiteral("51,2"));
        EXPECT_EQ(line->FinBalanceId(), ledger);
        card->BalanceCodeTyped(QStringLiteral("99.99"));
        EXPECT_EQ(line->FinBalanceId(), ledger);
    });
}

// The head is locked once the statement has lines, except the account while
// it has none.
TEST_F(StatementCard, TheHeadIsLockedWhileLinesExist)
{
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{0, 15}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        EXPECT_TRUE(card->LockHeadWhenLinesExist());
        EXPECT_TRUE(card->HeadReadOnly());
        EXPECT_FALSE(card->KeepControlEditable(QStringLiteral("edBankAcc")));
    });
    // The status changes only in memory and isn't saved; the card is given this very object and
    // works from it.
    statement->SetProcessStatusID(FlowStatus::Closed);
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emView, [&](TFormBankMoneyDocDlg *card) {
        EXPECT_TRUE(card->KeepControlEditable(QStringLiteral("edArticle")));
        EXPECT_FALSE(card->KeepControlEditable(QStringLiteral("edBankAcc"))) << "it has an account";
        // The answer follows the statement's present state: as soon as the account is cleared, the
        // same question about the same control gives the opposite result.
        card->Statement()->SetBankAccId(TObjectID());
        EXPECT_TRUE(card->KeepControlEditable(QStringLiteral("edBankAcc")));
    });
}

// The head's balance article is typed by its code: a code that matches no
// article is refused (the focus stays) and changes nothing.
TEST_F(StatementCard, TheHeadsBalanceArticleIsTypedByItsCode)
{
    const TObjectID ledger = NewLedger(QStringLiteral("51.3"));
    session->Commit();
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{0, 15}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        EXPECT_NE(card->findChild<QWidget *>(QStringLiteral("edPsumdescription")), nullptr);
        // True lets the focus leave the field and false holds it there.
        EXPECT_TRUE(card->ArticleTyped(QStringLiteral("51.3")));
        EXPECT_EQ(card->Statement()->BalArtId(), ledger);
        EXPECT_FALSE(card->ArticleTyped(QStringLiteral("99.99")));
        EXPECT_EQ(card->Statement()->BalArtId(), ledger);
        // An empty text is accepted but leaves the article as it was. This differs from the
        // account cell of a line, where an empty text clears the value.
        EXPECT_TRUE(card->ArticleTyped(QString()));
        EXPECT_EQ(card->Statement()->BalArtId(), ledger);
    });
}

// A posted statement opened read-only for editing fills the screen, keeps
// its edit action and opens only the columns that carry its accounting and
// the payment's description; the sums, the counterparty's account and the
// head stay locked. Back in work nothing is kept aside.
TEST_F(StatementCard, APostedStatementKeepsItsAccountingColumnsOpen)
{
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{0, 15}});
    statement->SetProcessStatusID(FlowStatus::Closed);
    statement->Save();
    session->Commit();
    const char *const kept[] = {"Org.Name", "FinBalance.Kod", "KodExp", "DocFoundation", "DocDat", "Rem", "DocName"};
    const char *const locked[] = {"BankKodOrg", "BankAccOrg.BankAcc", "Num", "PsumObDt", "PsumObKt", "PsumDoc"};
    // The final argument opens the card read-only although the mode is edit. That combination, and
    // not view mode, is what brings the reduced set of open columns.
    RunCard<TFormBankMoneyDocDlg>(
        statement.get(), emEdit,
        [&](TFormBankMoneyDocDlg *card) {
            EXPECT_TRUE(card->windowState() & Qt::WindowMaximized);
            ASSERT_TRUE(card->IsReadOnly());
            EXPECT_TRUE(card->ListController().EditAllowedReadOnly());
            // A column that isn't found counts as read-only after the failure is recorded, so the
            // grid is never asked for the column at -1.
            const auto readOnly = [card](const char *field) {
                const int index = card->Grid()->FindColumn(QString::fromLatin1(field));
                EXPECT_GE(index, 0) << field;
                return index < 0 || card->Grid()->Column(index).ReadOnly;
            };
            for (const char *field : kept)
                EXPECT_FALSE(readOnly(field)) << field;
            for (const char *field : locked)
                EXPECT_TRUE(readOnly(field)) << field;
            EXPECT_TRUE(readOnly("An1.Name")) << "kept, but the line has no analytic";
            EXPECT_FALSE(card->KeepControlEditable(QStringLiteral("edNum")));
            // Scrolling re-applies the analytics' rule: the read-only look
            // must not open the other columns.
            card->UpdateLineControls();
            for (const char *field : locked)
                EXPECT_TRUE(readOnly(field)) << field << " after the line's controls";
        },
        true);
    // An analytic that stands for another organisation. In an editable card it would open its
    // column, as the test of the analytics shows, so it is the right one to prove that a view
    // keeps the column shut.
    auto analytic = MakeOwned(New<TpdWireNsi>());
    analytic->SetKod(QStringLiteral("Другая"));
    analytic->SetName(QStringLiteral("Другая"));
    analytic->SetTableName(QStringLiteral("ORG"));
    analytic->SetIdIn(orgRu);
    analytic->Save();
    session->Commit();
    // Back to the ordinary state, in memory only, for the second card, which is opened in plain
    // view mode.
    statement->SetProcessStatusID(FlowStatus::InWork);
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emView, [&](TFormBankMoneyDocDlg *card) {
        for (const char *field : kept)
            EXPECT_FALSE(card->KeepControlEditable(QString::fromLatin1(field))) << field;
        const auto readOnly = [card](const char *field) {
            return card->Grid()->Column(card->Grid()->FindColumn(QString::fromLatin1(field))).ReadOnly;
        };
        EXPECT_TRUE(readOnly("Org.Name"));
        // A line's own analytic is no reason to open it in a view.
        TpdBankMoneyLine *current = card->CurrentLine();
        ASSERT_NE(current, nullptr);
        current->SetAnID(2, analytic->GetID());
        card->UpdateLineControls();
        // The line now has its second analytic and the controls were refreshed, yet the column
        // stays locked: the read-only state of the card outweighs the rule for the single line.
        EXPECT_TRUE(readOnly("An2.Name"));
    });
}

// "Загрузить из файла": without an import setting of the line class the
// user is told; with one, the lines of the statement's currency dated up to
// the statement come in with their counterparties, found by name or made.
TEST_F(StatementCard, LinesAreLoadedFromAFileByTheImportSetting)
{
    const TObjectID ledger = NewLedger(QStringLiteral("60.1"));
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{0, 5}});
    QStringList asked;
    const QString path = dir.filePath(QStringLiteral("lines.dbf"));
    // Stands in for the file dialog: it logs the caption with the filter and always returns the
    // same path. The file itself is written only later, before the second run.
    TFormBankMoneyDoc::SetOpenFileHook([&](const QString &caption, const QString &filter) {
        asked << caption + QLatin1Char(' ') + filter;
        return path;
    });
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit,
                                  [&](TFormBankMoneyDocDlg *card) { Command(card, "btLoadFromFile")->trigger(); });
    EXPECT_EQ(errors, QStringList{TFormBankMoneyDocDlg::NoImportSettingMessage()});
    // The missing setting is noticed before the user is asked for a file, so the hook isn't called
    // in the first run.
    EXPECT_TRUE(asked.isEmpty());
    errors.clear();

    auto setting = MakeOwned(New<TpdExcelImport>());
    setting->SetName(QStringLiteral("Линии из ДБФ"));
    setting->SetPdName(QStringLiteral("TpdBankMoneyLine"));
    // Marks the setting as one for DBF files, and the file dialog is then expected to offer *.dbf.
    setting->SetIsDbf(1);
    // This list and the next one run in parallel: property i is read from column i, numbered from
    // 1. TmpCURR_KOD, for instance, comes from CURR, the third column. A change to one list needs
    // the same change in the other and in the rows below.
    const QStringList props{QStringLiteral("Num"),           QStringLiteral("PsumObKt"),
                            QStringLiteral("TmpCURR_KOD"),   QStringLiteral("TmpORG_NAME"),
                            QStringLiteral("TmpDAT"),        QStringLiteral("TmpKOR_ACCOUN"),
                            QStringLiteral("BankAccOrgName")};
    const QStringList columns{QStringLiteral("NUM"), QStringLiteral("SUMKT"), QStringLiteral("CURR"),
                              QStringLiteral("ORG"), QStringLiteral("DAT"),   QStringLiteral("KOR"),
                              QStringLiteral("ACC")};
    // Saved before its lines are made, because each of them stores the setting's ID.
    setting->Save();
    for (int i = 0; i < props.size(); ++i) {
        auto line = MakeOwned(New<TpdExcelImportLine>());
        line->SetExcelImportId(setting->GetID());
        line->SetPropName(props[i]);
        line->SetNameColumn(columns[i]);
        line->SetNumColumn(i + 1);
        line->Save();
    }
    session->Commit();

    const QString supplier = TFWPtr<TpdOrg>(TPDObject::CreateById<TpdOrg>(session, orgBy))->Name();
    {
        QVector<TDbfField> fields;
        // SUMKT is numeric, 12 wide with 2 decimals; the other columns are text of 40 characters.
        for (const QString &column : columns)
            fields << TDbfField{column, column == QLatin1String("SUMKT") ? 'N' : 'C',
                                column == QLatin1String("SUMKT") ? 12 : 40, column == QLatin1String("SUMKT") ? 2 : 0};
        TDbfWriter writer(path, fields);
        // The statement is in BYN and dated 10.03.2026. F1 and F4 fit. F2 fails on its currency
        // and F3 on its date, 20.03, which is later than the statement. F4 brings a client and an
        // account that don't exist yet.
        const QList<QVariantList> rows{
            {QStringLiteral("F1"), 70, QStringLiteral("BYN"), supplier, QStringLiteral("05.03.2026"),
             QStringLiteral("60.1"), QStringLiteral("BY86 PJCB 3012 0000 0001")},
            {QStringLiteral("F2"), 30, QStringLiteral("USD"), supplier, QStringLiteral("05.03.2026"), QString(),
             QString()},
            {QStringLiteral("F3"), 20, QStringLiteral("BYN"), supplier, QStringLiteral("20.03.2026"), QString(),
             QString()},
            {QStringLiteral("F4"), 10, QStringLiteral("BYN"), QStringLiteral("Новый клиент"),
             QStringLiteral("01.03.2026"), QString(), QStringLiteral("BY00 NEW 9")},
        };
        for (const QVariantList &row : rows) {
            writer.AppendRecord();
            for (int i = 0; i < row.size(); ++i)
                writer.SetValue(i, row[i]);
        }
        // The file is finished and the writer goes out of scope before the card reads it.
        writer.Finish();
    }

    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        Command(card, "btLoadFromFile")->trigger();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        TpdBankMoneyLineList *lines = card->Statement()->BankLines();
        QStringList nums;
        for (int i = 0; i < lines->GetCount(); ++i)
            nums << lines->Item(i)->Num();
        nums.sort();
        // L1 was in the statement already and stays; the file adds F1 and F4. The numbers are
        // sorted so that the order of loading doesn't matter.
        EXPECT_EQ(nums, (QStringList{QStringLiteral("F1"), QStringLiteral("F4"), QStringLiteral("L1")}));
        EXPECT_EQ(card->ListController().Dataset()->RecordCount(), 3);
        for (int i = 0; i < lines->GetCount(); ++i) {
            TpdBankMoneyLine *line = lines->Item(i);
            if (line->Num() == QLatin1String("F1")) {
                EXPECT_EQ(line->OrgId(), orgBy) << "found by its name";
                // The code in KOR, 60.1, has led to the ledger account created at the start of the
                // test.
                EXPECT_EQ(line->FinBalanceId(), ledger);
                EXPECT_DOUBLE_EQ(line->PsumObKt(), 70);
            } else if (line->Num() == QLatin1String("F4")) {
                ASSERT_NE(line->Org(), nullptr);
                EXPECT_EQ(line->Org()->Name().toUpper(), QStringLiteral("НОВЫЙ КЛИЕНТ")) << "made by its name";
            }
        }
    });
    session->Commit();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Загрузить из файла *.dbf")});
    // The rows refused by currency and date aren't stored anywhere, not even as free lines.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("num in ('F2', 'F3')")), 0);
    EXPECT_EQ(Rows(QStringLiteral("org_bank_acc"), QStringLiteral("bank_acc = 'BY00 NEW 9'")), 1);
}

// The head: a typed account found among the own organisation's, Up and Down
// step the date, and "Пересчитать" needs a date and an account.
TEST_F(StatementCard, TheHeadAccountIsLookedUpAndTheDateSteps)
{
    auto statement = MakeOwned(New<TpdBankMoneyDoc>());
    statement->SetFlowProcessInID(TObjectID::fromInt(StatementProcess));
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emAdd, [&](TFormBankMoneyDocDlg *card) {
        TpdBankMoneyDoc *edited = card->Statement();
        ASSERT_NE(edited, nullptr);
        edited->SetDat(Day(2026, 3, 11));
        // A marker value. A recalculation would replace it, so 77 still standing after the click
        // shows that nothing was done without an account.
        edited->SetPsumOstIn(77);
        card->RecalcButton()->click();
        EXPECT_DOUBLE_EQ(edited->PsumOstIn(), 77) << "no account: nothing recalculated";

        card->HeadAccountTyped(QStringLiteral("1234/933"));
        // A single match is taken at once, and the log of the books stays empty.
        EXPECT_EQ(edited->BankAccId(), accOwnByn) << "the only own account with the text";
        EXPECT_TRUE(books.asked.isEmpty());

        // Typed into the editor and left, the text goes to the look-up.
        books.picks = {{accOwnUsd.toDouble()}};
        card->AccountEdit()->setText(QStringLiteral("BPSB"));
        // The exit handler is called by hand with the edit itself as the sender, so the test
        // doesn't depend on real focus changes.
        card->AccountEdit()->OnExit()(card->AccountEdit());
        ASSERT_EQ(books.asked.size(), 1) << "several own accounts hold the text";
        // The typed text goes first in the filter, the bank's place is empty and the own
        // organisation comes last. The closing 0 stands for a single choice.
        EXPECT_EQ(books.asked.first(), QStringLiteral("6046 6 BPSB||") + IDToStr(own) + QStringLiteral(" 0"));
        EXPECT_EQ(edited->BankAccId(), accOwnUsd);

        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(card->DateEdit(), &up);
        EXPECT_EQ(edited->Dat().toQDateTime().date(), QDate(2026, 3, 12));
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(card->DateEdit(), &down);
        // Two steps down from the 12th give the 10th, so the steps add up and each moves the date
        // by one day.
        QApplication::sendEvent(card->DateEdit(), &down);
        EXPECT_EQ(edited->Dat().toQDateTime().date(), QDate(2026, 3, 10));

        card->RecalcButton()->click();
        // With a date and an account the button now does its work: the marker 77 is replaced by 0.
        EXPECT_DOUBLE_EQ(edited->PsumOstIn(), 0) << "no previous statement of the account";
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The buttons of the line columns pick into the current line.
TEST_F(StatementCard, TheColumnButtonsPickIntoTheLine)
{
    const TObjectID ledger = NewLedger(QStringLiteral("62.1"));
    session->Commit();
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{0, 15}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        // Sends the grid's button signal for row 0, the only line, after checking that the column
        // exists and is of the button kind. A failed assertion leaves just this lambda, and the
        // clicks after it still run.
        const auto click = [card](const char *field) {
            const int column = card->Grid()->FindColumn(QString::fromLatin1(field));
            ASSERT_GE(column, 0) << field;
            EXPECT_EQ(card->Grid()->Column(column).Kind, TGridColumnKind::Button) << field;
            emit card->Grid()->columnButtonClicked(column, 0);
        };
        // One answer for each click below, in the same order. The empty fourth one cancels the
        // account pick, and the last is a text, since the basis is stored by name and not by ID.
        books.picks = {
            {bankBy.toDouble()}, {orgRu.toDouble()}, {ledger.toDouble()}, {}, {QStringLiteral("Договор 12")}};
        click("BankKodOrg");
        click("Org.Name");
        click("FinBalance.Kod");
        click("BankAccOrg.BankAcc");
        click("DocFoundation");
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        TpdBankMoneyLine *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        // The pick returned the bank's ID, but the line keeps the bank's code.
        EXPECT_EQ(line->BankKodOrg(), QStringLiteral("153001749"));
        EXPECT_EQ(line->OrgId(), orgRu);
        EXPECT_EQ(line->FinBalanceId(), ledger);
        EXPECT_TRUE(line->BankAccOrgId().isNull()) << "the account pick cancelled";
        EXPECT_EQ(line->DocFoundation(), QStringLiteral("Договор 12")) << "the basis's name";
        ASSERT_EQ(books.asked.size(), 5);
        EXPECT_TRUE(books.asked[0].startsWith(QStringLiteral("6021 "))) << books.asked[0].toStdString();
        EXPECT_TRUE(books.asked[1].startsWith(QStringLiteral("6001 "))) << books.asked[1].toStdString();
        EXPECT_TRUE(books.asked[2].startsWith(QStringLiteral("12002 "))) << books.asked[2].toStdString();
        // The filter is built from what the earlier clicks put into the line, its bank code and
        // its counterparty, so the account button must come after those two.
        EXPECT_EQ(books.asked[3], QStringLiteral("6046 6 |153001749|") + IDToStr(orgRu) + QStringLiteral(" 0"));
    });
}

// The grid hint is the current line's purpose; an analytic may be entered
// only when the line has it and it is not the counterparty's own entry.
TEST_F(StatementCard, TheAnalyticsOfTheCounterpartyItselfStayFixed)
{
    // Makes an analytic that points to an organisation through the table name and the ID in it.
    // This pair is what allows it to be recognised as the counterparty's own entry.
    const auto entry = [this](const QString &name, TObjectID idIn) {
        auto nsi = MakeOwned(New<TpdWireNsi>());
        nsi->SetKod(name);
        nsi->SetName(name);
        nsi->SetTableName(QStringLiteral("ORG"));
        nsi->SetIdIn(idIn);
        nsi->Save();
        return nsi->GetID();
    };
    const TObjectID itself = entry(QStringLiteral("Поставщик"), orgBy);
    const TObjectID other = entry(QStringLiteral("Другая"), orgRu);
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{0, 15}});
    TpdBankMoneyLine *line = statement->BankLines()->Item(0);
    line->SetOrgId(orgBy);
    line->SetRem(QStringLiteral("Оплата по счету 9"));
    statement->Save();
    session->Commit();
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        TpdBankMoneyLine *current = card->CurrentLine();
        ASSERT_NE(current, nullptr);
        current->SetAnID(1, itself);
        current->SetAnID(2, other);
        // The analytics were set directly on the object, so the controls are refreshed by hand
        // before the columns are read.
        card->UpdateLineControls();
        EXPECT_EQ(card->Grid()->toolTip(), QStringLiteral("Оплата по счету 9"));
        const auto readOnly = [card](const char *field) {
            return card->Grid()->Column(card->Grid()->FindColumn(QString::fromLatin1(field))).ReadOnly;
        };
        // The three columns cover the three cases: the first analytic points to orgBy, the line's
        // own counterparty, and is locked; the second points to orgRu and is open; the third is
        // empty and locked.
        EXPECT_TRUE(readOnly("An1.Name")) << "the counterparty's own entry";
        EXPECT_FALSE(readOnly("An2.Name"));
        EXPECT_TRUE(readOnly("An3.Name")) << "no analytic";
    });
}

// The organisation card opens on the line's counterparty; in view mode only
// for the node's administrators.
TEST_F(StatementCard, TheOrganisationCardOpensOnTheCounterparty)
{
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{0, 15}});
    statement->BankLines()->Item(0)->SetOrgId(orgRu);
    statement->Save();
    session->Commit();
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        card->OrgCardExecute();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        // The dialog is asked for the counterparty already in the line, and the line still has the
        // same one afterwards.
        EXPECT_EQ(books.edited, QStringList{QStringLiteral("TFormOrgDlg ") + IDToStr(orgRu) + QStringLiteral(" 1")});
        EXPECT_EQ(card->CurrentLine()->OrgId(), orgRu);
    });
}

// A new line takes the statement's account and currency; a posted or
// deleted line changes the turnovers at once.
TEST_F(StatementCard, LinesInsertedPostedAndDeletedKeepTheTurnovers)
{
    TFWPtr<TpdBankMoneyDoc> statement = StatementWith(0, {{0, 15}});
    RunCard<TFormBankMoneyDocDlg>(statement.get(), emEdit, [&](TFormBankMoneyDocDlg *card) {
        TPDListDataset *lines = card->ListController().Dataset();
        card->InsertExecute();
        // The current object after the insert must be the new line, already filled with the
        // statement's account and currency before anything is typed.
        auto *line = dynamic_cast<TpdBankMoneyLine *>(lines->GetCurrentObject());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->BankAccId(), accOwnByn);
        EXPECT_EQ(line->CurrencyID(), BYN);
        lines->FieldByName(QStringLiteral("PsumObDt"))->SetAsFloat(40);
        // The turnovers are compared only after the post: the new debit of 40 stands beside the
        // old credit of 15.
        lines->Post();
        EXPECT_DOUBLE_EQ(card->Statement()->PsumObDt(), 40);
        EXPECT_DOUBLE_EQ(card->Statement()->PsumObKt(), 15);
        dialogs.answers = {mrYes};
        card->DeleteExecute();
        ASSERT_EQ(card->Statement()->BankLines()->GetCount(), 1);
        // The test doesn't say which of the two lines was deleted. It takes the one that is left
        // and demands that both turnovers equal that line's sums, either 40 and 0 or 0 and 15.
        TpdBankMoneyLine *left = card->Statement()->BankLines()->Item(0);
        EXPECT_DOUBLE_EQ(card->Statement()->PsumObDt(), left->PsumObDt());
        EXPECT_DOUBLE_EQ(card->Statement()->PsumObKt(), left->PsumObKt());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}
