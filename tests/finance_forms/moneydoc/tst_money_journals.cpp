// The money-document journals on an embedded database with the nodes and
// processes of a new database: separated documents hidden until
// Ctrl+Alt+P, the lines of the current document under the list, contracts
// filled from debts, the documents without contracts, "Аннулировать"
// through the export procedure, the renumbering of cash documents (all or
// nothing), the payment-lines list and the frames' columns.

#include "dataset/pd_list_dataset.h"
#include "fin_forms_fixture.h"

#include "document/flow_pd_doc.h"
#include "grid/grid_view.h"
#include "list/list_services.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_columns.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "moneydoc/fin_money_journals.h"
#include "moneydoc/fin_money_lists.h"
#include "moneydoc/fin_money_line.h"
#include "scripted_dialogs.h"
#include "settings/fin_settings.h"
#include "sql/sql_object.h"
#include "sql/sql_query.h"
#include "tree/shell_task_tree.h"

#include <QAction>
#include <QMenu>

#include "exports/fin_finance_ui.h"

namespace {

// The transfers the real export procedure opened its card on: the source
// document and the process of the new one.
QStringList transfers;
// Takes the place of the interface that would open a transfer card. It notes the source document
// and the new process as "parent process", for example "1 -5" for parent 1 and process -5, and
// returns true so that the export goes on as if the user had accepted.
class TRecordingFinanceUI : public IFinanceUI
{
public:
    bool EditTransfer(TpdFinMoneyDoc2Transfer *doc, int) override
    {
        transfers << QStringLiteral("%1 %2").arg(IDToStr(doc->MoneyDocParentId()), IDToStr(doc->FlowProcessInID()));
        return true;
    }
    bool EditCardNumbers(TpdFinMoneyDoc2CrCheck *) override { return false; }
};

// Passes the list services through to the ones installed before, apart from two answers: the
// rights on a node come from a flag the test can switch, and developer mode is off. The base is
// not owned and must outlive this object.
class TNodeAdmin : public IListServices
{
public:
    explicit TNodeAdmin(IListServices *base) : m_base(base) {}
    QString CurrentUserName() override { return m_base->CurrentUserName(); }
    bool IsAdministrator() override { return m_base->IsAdministrator(); }
    bool IsTreeNodeAdmin(TFormTreeNode *) override { return nodeAdmin; }
    bool DeveloperMode() override { return false; }
    QString OwnerFilter(TFormTreeNode *node) override { return m_base->OwnerFilter(node); }
    int ShowToolbar(TFormTreeNode *node) override { return m_base->ShowToolbar(node); }
    TListUserValues UserValues() override { return m_base->UserValues(); }
    bool nodeAdmin = true;

private:
    IListServices *m_base;
};

// Line writes the same currency into its SQL as a literal -933, so the two must change together.
const TObjectID Byn = TObjectID::fromInt(-933);
const TObjectID Usd = TObjectID::fromInt(-840);

} // namespace

// Tests write committed rows through the helpers, open a journal on them, and then read either the
// grid or the table. The list services, the dialogs and the list of transfers are global, so SetUp
// installs or clears them and TearDown restores the first two.
class MoneyJournals : public FinFormsTest
{
protected:
    void SetUp() override
    {
        // The base comes first: the process lookups below need its database, and the services to
        // be wrapped are read after it has run.
        FinFormsTest::SetUp();
        previousServices = &ListServices();
        services = std::make_unique<TNodeAdmin>(previousServices);
        SetListServices(services.get());
        SetUserDialogs(&dialogs);
        // A global that outlives the fixture; entries of an earlier test would otherwise show up
        // in the next.
        transfers.clear();
        orgIn = Process(QStringLiteral("FIN_MD_ORG_IN"));
        orgOut = Process(QStringLiteral("FIN_MD_ORG_OUT"));
        cashIn = Process(QStringLiteral("FIN_MD_CASH_IN"));
    }

    void TearDown() override
    {
        // The base is torn down while the dialogs and services are still installed. The global
        // pointers are reset afterwards, before the members they point to are destroyed with the
        // fixture.
        FinFormsTest::TearDown();
        SetUserDialogs(nullptr);
        SetListServices(previousServices);
    }

    TObjectID Process(const QString &kod)
    {
        return IDFromValue(Scalar(QStringLiteral("select id from flow_process_in where kod = '%1'").arg(kod)));
    }

    // A committed document: its number, day of March 2026, currency and mark X.
    TObjectID Doc(int id, TObjectID process, double num, int day, int x = 0, TObjectID currency = Byn, int status = 1)
    {
        // Inserted directly, so the number, status and mark are exactly those given and the
        // document class takes no part. The day is padded to two digits: 5 becomes 2026-03-05.
        Direct(QStringLiteral("insert into fin_money_doc (money_doc_id, status, flow_process_in_id, dat, num, "
                              "currency_id, x, psum, type_opl) values (%1, %2, %3, '2026-03-%4', %5, %6, %7, 10, 0)")
                   .arg(id)
                   .arg(status)
                   .arg(IDToStr(process))
                   .arg(day, 2, 10, QLatin1Char('0'))
                   .arg(num)
                   .arg(IDToStr(currency))
                   .arg(x));
        session->Commit();
        return TObjectID::fromInt(id);
    }

    // A committed line of a document paying a debt record, with a contract.
    void Line(int id, int doc, const QString &debt, const QString &contract)
    {
        Direct(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, "
                              "money_control_id, contract_id, psum_in, currency_id, full_info) values (%1, %2, %3, "
                              "%4, 5, -933, 'строка %1')")
                   .arg(id)
                   .arg(doc)
                   .arg(debt, contract));
        session->Commit();
    }

    // The contract stored here is what "fill contracts" copies to the lines paying this debt. The
    // caller creates the contract row first.
    TObjectID Debt(TObjectID contract)
    {
        TFWPtr<TpdMoneyControl> record(New<TpdMoneyControl>());
        record->SetCurrencyId(Byn);
        record->SetPsumAccount(-100);
        record->SetTypeDKFull(1);
        record->SetContractId(contract);
        record->SetDocType(2);
        record->Save();
        session->Commit();
        return record->GetID();
    }

    // Does not commit by itself; the row goes in with the commit of a later helper, so a test must
    // call one before it relies on the contract being committed.
    void Contract(int id)
    {
        Direct(QStringLiteral("insert into fin_contract (contract_id, num, psum_doc) values (%1, %1, 0)").arg(id));
    }

    // Sorted as numbers, because as text 10 would come before 2. The tests thus compare which
    // documents are shown, whatever order the grid has.
    static QList<int> Ids(TFormBaseCxGrid *form)
    {
        QList<int> ids;
        for (const QString &id : SortedColumn(form, QStringLiteral("ID")))
            ids << id.toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Makes the row with this identifier current, as the journal's commands work on the current
    // row. RowID counts from 0 and SetRecNo from 1, hence the + 1. False means the row is not
    // shown, and the cursor has not been moved.
    static bool Locate(TFormBaseCxGrid *form, TObjectID id)
    {
        TDataSet *rows = form->ListController().GridDataSet();
        for (int row = 0; row < rows->RecordCount(); ++row) {
            if (IDFromValue(form->ListController().RowID(row)) == id) {
                rows->SetRecNo(row + 1);
                return true;
            }
        }
        return false;
    }

    // The rows the lines frame shows.
    static QStringList Lines(TFormFinMoneyDocJournal *form)
    {
        QStringList values;
        TFrameGridBase *frame = form->LinesAdapter()->GridFrame();
        TDataSet *rows = frame->Dataset();
        // A frame that has not opened its rows yet gives an empty list and no error.
        if (!rows || !rows->Active())
            return values;
        for (rows->First(); !rows->Eof(); rows->Next())
            values << rows->FieldByName(QStringLiteral("FullInfo"))->AsString();
        values.sort();
        return values;
    }

    // Reads the table and not the grid, so it shows the stored number even if the journal has not
    // been refreshed.
    double Num(int id)
    {
        return Scalar(QStringLiteral("select num from fin_money_doc where money_doc_id = %1").arg(id)).toDouble();
    }

    IListServices *previousServices = nullptr;
    std::unique_ptr<TNodeAdmin> services;
    ScriptedDialogs dialogs;
    TObjectID orgIn;
    TObjectID orgOut;
    TObjectID cashIn;
};

// Checks that each node exists exactly once with its form, and that the processes of the two
// document journals are complete: a node, a registered document class, a form and a sequence named
// after the process code.
TEST_F(MoneyJournals, ANewDatabaseHasTheNodesAndAProcessPerKind)
{
    for (const auto &[num, form] : {std::pair{12085, "TFormFinMoneyDocAll"},
                                    {12059, "TFormFinMoneyDoc2Mol"},
                                    {12089, "TFormFinMoneyLine2Org"},
                                    {12060, "TFormFinMoneyDocContract"}})
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from tree where num = %1 and form = '%2'")
                             .arg(num)
                             .arg(QString::fromLatin1(form)))
                      .toInt(),
                  1)
            << num;
    for (int num : {12085, 12059}) {
        const QStringList codes = MoneyJournalProcessCodes(num);
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(codes.isEmpty());
        for (const QString &kod : codes) {
            TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, kod));
            ASSERT_TRUE(process->HasID()) << kod.toStdString();
            EXPECT_EQ(process->TreeNum(), num);
            // A node's identifier is its number with the sign reversed: node 12085 has the
            // identifier -12085.
            EXPECT_EQ(process->TreeID(), TObjectID::fromInt(-num));
            EXPECT_TRUE(FindPDClass(process->PDSClass())) << process->PDSClass().toStdString();
            EXPECT_FALSE(process->Form().isEmpty());
            ASSERT_FALSE(process->SequenceID().isNull());
            EXPECT_EQ(process->SequenceName(), kod);
        }
    }
}

// Document 2 carries X = 1 and document 3 belongs to a cash process. The first journal starts with
// 1, shows 1 and 2 after the toggle, and never 3, which appears in the cash journal.
TEST_F(MoneyJournals, SeparatedDocumentsStayHiddenUntilCtrlAltP)
{
    Doc(1, orgIn, 1, 1);
    Doc(2, orgOut, 2, 2, 1);
    Doc(3, cashIn, 3, 3);
    auto *form = Journal<TFormFinMoneyDocAll>();
    EXPECT_EQ(Ids(form), QList<int>{1}) << "the node's processes only, without X = 1";
    QAction *toggle = form->findChild<QAction *>(QStringLiteral("aShowHidden"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    toggle->trigger();
    EXPECT_EQ(Ids(form), QList<int>({1, 2}));
    toggle->trigger();
    EXPECT_EQ(Ids(form), QList<int>{1});

    auto *cash = Journal<TFormFinMoneyDoc2Mol>();
    EXPECT_EQ(Ids(cash), QList<int>{3});
}

TEST_F(MoneyJournals, RefreshOnActivationOnlyWhenTicked)
{
    Doc(1, orgIn, 1, 1);
    auto *form = Journal<TFormFinMoneyDocAll>();
    // Committed after the journal has read its rows, so it can appear only through a new read.
    Doc(2, orgIn, 2, 2);
    form->WindowActivated();
    // The box is not ticked yet, so activating the window leaves the old rows in place.
    EXPECT_EQ(Ids(form), QList<int>{1});
    ASSERT_TRUE(form->RefreshOnActivateItem()->isCheckable());
    EXPECT_EQ(form->RefreshOnActivateItem()->text(), QStringLiteral("Обновлять по активизации"));
    form->RefreshOnActivateItem()->setChecked(true);
    form->WindowActivated();
    EXPECT_EQ(Ids(form), QList<int>({1, 2}));
    EXPECT_TRUE(form->PrintSelectedTogether());
}

TEST_F(MoneyJournals, TheLinesOfTheCurrentDocumentFollowTheRow)
{
    Contract(70);
    const TObjectID debt = Debt(TObjectID::fromInt(70));
    Doc(1, orgIn, 1, 1);
    Doc(2, orgIn, 2, 2);
    Line(11, 1, IDToStr(debt), QStringLiteral("70"));
    Line(12, 1, IDToStr(debt), QStringLiteral("70"));
    Line(21, 2, IDToStr(debt), QStringLiteral("70"));
    auto *form = Journal<TFormFinMoneyDocAll>();
    ASSERT_TRUE(form->LinesAdapter());
    // "Окно режимов" shows the lines (a sheet keeps them hidden until the user asks).
    QAction *shown = form->LinesAdapter()->ShowDetailItem();
    ASSERT_TRUE(shown);
    // trigger() flips the state, so calling it while the lines are already shown would hide them.
    if (!shown->isChecked())
        shown->trigger();
    ASSERT_TRUE(Locate(form, TObjectID::fromInt(1)));
    // The detail is refreshed directly, so the check does not have to wait for the frame to react
    // to the change of row.
    form->LinesAdapter()->RefreshDetail();
    EXPECT_EQ(Lines(form), QStringList({QStringLiteral("строка 11"), QStringLiteral("строка 12")}));
    ASSERT_TRUE(Locate(form, TObjectID::fromInt(2)));
    form->LinesAdapter()->RefreshDetail();
    EXPECT_EQ(Lines(form), QStringList{QStringLiteral("строка 21")});

    TFrameGridBase *frame = form->LinesAdapter()->GridFrame();
    EXPECT_EQ(
        VisibleCaptions(frame->Grid()),
        QStringList({QStringLiteral("Дата"), QStringLiteral("Вал."), QStringLiteral("Курс"), QStringLiteral("Тип"),
                     QStringLiteral("Сумма"), QStringLiteral("Остаток"), QStringLiteral("Договор"),
                     QStringLiteral("Аналитика"), QStringLiteral("Описание"), QStringLiteral("Примечание")}));
    // The frame is for viewing: without handlers these commands cannot change a line from the
    // journal.
    for (const char *name : {"aInsert", "aEdit", "aDelete"})
        EXPECT_FALSE(frame->HasHandler(QString::fromLatin1(name))) << name;
}

// Both lines of document 1 pay a debt of contract 70, but one carries 71 and the other nothing;
// filling must give 70 to both. Document 2 already agrees with its debt and must stay untouched.
TEST_F(MoneyJournals, FillContractsTakesTheDebtsContractsAndCommits)
{
    Contract(70);
    Contract(71);
    const TObjectID debt = Debt(TObjectID::fromInt(70));
    Doc(1, orgIn, 1, 1);
    Doc(2, orgIn, 2, 2);
    Line(11, 1, IDToStr(debt), QStringLiteral("71"));
    Line(12, 1, IDToStr(debt), QStringLiteral("null"));
    Line(21, 2, IDToStr(debt), QStringLiteral("70"));
    // An old change time serves as a marker: a save of the line would replace it, so finding it
    // again at the end shows that the line was skipped.
    Direct(QStringLiteral("update fin_money_doc_contract set changetime = '2020-01-01' where money_doc_id = 2"));
    session->Commit();
    auto *form = Journal<TFormFinMoneyDocAll>();
    EXPECT_TRUE(form->FillContractsItem()->isVisible());
    EXPECT_TRUE(form->WithoutContractsItem()->isVisible());

    form->ShowWithoutContracts();
    // The sole line of document 2 has its contract, which keeps that document out of the list.
    EXPECT_EQ(Ids(form), QList<int>{1});

    ASSERT_TRUE(Locate(form, TObjectID::fromInt(1)));
    form->FillContractsItem()->trigger();
    // Undoes anything uncommitted before counting, so the three lines, 11 and 12 now filled and 21
    // from the start, are known to be stored.
    session->Rollback();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_money_doc_contract where contract_id = 70")).toInt(), 3)
        << "committed";
    // The list was narrowed to document 1 above; it is read again so that document 2 can be
    // located.
    form->RefreshExecute(true);
    ASSERT_TRUE(Locate(form, TObjectID::fromInt(2)));
    form->FillContracts();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = 2 and "
                                    "changetime = '2020-01-01'"))
                  .toInt(),
              1)
        << "a line that carries its debt's contract is not saved";
}

TEST_F(MoneyJournals, FillContractsIsForTheNodesAdministrators)
{
    // Switched off before the journal opens, so the commands are judged with the user lacking
    // rights on the node.
    services->nodeAdmin = false;
    auto *form = Journal<TFormFinMoneyDocAll>();
    EXPECT_FALSE(form->FillContractsItem()->isVisible());
    EXPECT_FALSE(form->WithoutContractsItem()->isVisible());
}

// Of the three export entries of the process, two name the transfer procedure and one names
// another. "Аннулировать" must run those two, each with its own next process, and make no transfer
// for entry 902.
TEST_F(MoneyJournals, AnnulRunsTheTransferOfEachExportEntryWithItsNextProcess)
{
    Doc(1, orgIn, 1, 1);
    for (const auto &[id, proc, next] : {std::tuple{901, "FinTransferMoneyControl", "FIN_MD_ORG_OUT"},
                                         {902, "SomethingElse", "FIN_MD_ORG_OUT"},
                                         {903, "FinTransferMoneyControl", "FIN_MD_CASH_IN"}}) {
        auto entry = MakeOwned(New<TpdProcessOut>());
        entry->SetProcessInID(orgIn);
        entry->TypeObject()->SetValueIndex(fekExport);
        entry->SetProcExport(QString::fromLatin1(proc));
        entry->SetKodNextProcess(QString::fromLatin1(next));
        entry->SetInfo(QString::number(id));
        entry->Save();
    }
    session->Commit();
    TRecordingFinanceUI ui;
    // The installed interface is kept and put back after the command, because ui is a local object
    // and the global pointer must not outlast it.
    IFinanceUI *installed = FinanceUI();
    SetFinanceUI(&ui);
    auto *form = Journal<TFormFinMoneyDocAll>();
    ASSERT_TRUE(Locate(form, TObjectID::fromInt(1)));
    form->Annul();
    SetFinanceUI(installed);
    // Document 1 is the parent of both transfers. The lists are sorted on both sides since the
    // order in which the entries run is not part of the check.
    QStringList expected{QStringLiteral("1 %1").arg(IDToStr(orgOut)), QStringLiteral("1 %1").arg(IDToStr(cashIn))};
    transfers.sort();
    expected.sort();
    EXPECT_EQ(transfers, expected);
}

// From document 1 of 2 March the order goes by date: its 0 becomes 1, document 3 of 4 March gets
// 2, and document 2 of 5 March gets 3. Document 4 of 1 March lies before the start and keeps its
// 3.
TEST_F(MoneyJournals, RenumberingStartsFromTheCurrentNumberAndGivesTheNextOnes)
{
    Doc(1, cashIn, 0, 2);
    Doc(2, cashIn, 7, 5);
    Doc(3, cashIn, 9, 4);
    Doc(4, cashIn, 3, 1);
    auto *form = Journal<TFormFinMoneyDoc2Mol>();
    ASSERT_TRUE(Locate(form, TObjectID::fromInt(1)));
    QAction *item = form->findChild<QAction *>(QStringLiteral("aRecalcNumbers"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Пересчет номеров"));
    // Both ways of declining must leave the numbers alone.
    for (int answer : {mrNo, mrCancel}) {
        dialogs.answers = {answer};
        item->trigger();
        EXPECT_EQ(Num(1), 0) << answer;
        EXPECT_EQ(Num(2), 7) << answer;
    }
    EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("Вопрос: Пересчитать номера документов?"));
    dialogs.answers = {mrYes};
    item->trigger();
    // The rollback leaves only committed numbers to be read below.
    session->Rollback();
    EXPECT_EQ(Num(1), 1);
    EXPECT_EQ(Num(3), 2) << "the earlier date first";
    EXPECT_EQ(Num(2), 3);
    EXPECT_EQ(Num(4), 3) << "before the current document";
    TFWPtr<TpdFinMoneyDoc2> next(New<TpdFinMoneyDoc2>());
    next->SetFlowProcessInID(cashIn);
    // The renumbering also sets the sequence of the process: 3 was the last number given, so a new
    // document gets 4.
    EXPECT_EQ(next->GetNextNumber(), 4) << "the sequence continues";
}

TEST_F(MoneyJournals, RenumberingRefusesAnExportedDocument)
{
    // The final argument is the status: 4 stands for an exported document here, where the helper's
    // default is 1. The zero mark and the currency are spelled out only to reach it.
    Doc(1, cashIn, 5, 2, 0, Byn, 4);
    Doc(2, cashIn, 9, 3);
    auto *form = Journal<TFormFinMoneyDoc2Mol>();
    ASSERT_TRUE(Locate(form, TObjectID::fromInt(1)));
    dialogs.answers = {mrYes};
    EXPECT_EQ(Refusal([&] { form->RecalcNumbers(); }), QStringLiteral("Док-т экспортирован. Пересчет невозможен!"));
    // The refusal must come before any change, so the following document still has its 9.
    EXPECT_EQ(Num(2), 9);
}

// Starting from 5, document 2 would get 6 and document 3 would get 7. The trigger rejects 7, so
// the failure comes after one document has already been renumbered, and that change and the
// sequence must both be undone.
TEST_F(MoneyJournals, RenumberingIsAllOrNothing)
{
    Doc(1, cashIn, 5, 2);
    Doc(2, cashIn, 9, 3);
    Doc(3, cashIn, 12, 4);
    TFWPtr<TpdFinMoneyDoc2> probe(New<TpdFinMoneyDoc2>());
    probe->SetFlowProcessInID(cashIn);
    // Asking for a number uses it up, which is why an unchanged sequence gives before + 1 at the
    // end and not before.
    const double before = probe->GetNextNumber();
    // The exception is created ahead of the trigger that names it, and the commit after both puts
    // them into force for the renumbering.
    Direct(QStringLiteral("CREATE EXCEPTION test_no_seven 'седьмой'"));
    Direct(QStringLiteral("CREATE TRIGGER test_no_seven FOR fin_money_doc BEFORE UPDATE AS BEGIN "
                          "IF (NEW.num = 7) THEN EXCEPTION test_no_seven; END"));
    session->Commit();
    auto *form = Journal<TFormFinMoneyDoc2Mol>();
    ASSERT_TRUE(Locate(form, TObjectID::fromInt(1)));
    dialogs.answers = {mrYes};
    EXPECT_FALSE(Refusal([&] { form->RecalcNumbers(); }).isEmpty());
    // Clears what is left of the transaction, so the numbers read next are the committed ones.
    session->Rollback();
    EXPECT_EQ(Num(2), 9) << "the document before the failure kept its number";
    EXPECT_EQ(Num(3), 12);
    EXPECT_EQ(probe->GetNextNumber(), before + 1) << "the sequence is back";
}

// With the setting on, numbers run separately for each currency. Starting from the BYN document
// with 1, the next BYN document goes from 9 to 2, and the USD document dated between them keeps
// its 8 and takes no number.
TEST_F(MoneyJournals, RenumberingApartPerCurrencyWithUseDifNum)
{
    SetUseDifNum(session, true);
    session->Commit();
    Doc(1, cashIn, 1, 2);
    Doc(2, cashIn, 8, 3, 0, Usd);
    Doc(3, cashIn, 9, 4);
    auto *form = Journal<TFormFinMoneyDoc2Mol>();
    ASSERT_TRUE(Locate(form, TObjectID::fromInt(1)));
    dialogs.answers = {mrYes};
    form->RecalcNumbers();
    EXPECT_EQ(Num(3), 2);
    EXPECT_EQ(Num(2), 8) << "another currency";
}

TEST_F(MoneyJournals, PaymentLinesOfOneDebt)
{
    Contract(70);
    const TObjectID debt = Debt(TObjectID::fromInt(70));
    // A second debt of the same contract: selecting by contract instead of by debt would show both
    // lines and fail.
    const TObjectID other = Debt(TObjectID::fromInt(70));
    Doc(1, orgIn, 1, 1);
    Line(11, 1, IDToStr(debt), QStringLiteral("70"));
    Line(12, 1, IDToStr(other), QStringLiteral("70"));
    auto *list = Open<TFormFinMoneyLine2Org>(1, QVariant::fromValue(debt));
    EXPECT_EQ(Column(list, QStringLiteral("ID")), QStringList{QStringLiteral("11")});
    EXPECT_EQ(Column(list, QStringLiteral("Doc.Num")), QStringList{QStringLiteral("1")}) << "read through the document";
    EXPECT_TRUE(list->ListController().IsReadOnly());
    EXPECT_FALSE(TFormFinMoneyLine2Org::NumberedCondition(1, QStringLiteral("1 or 1=1")).contains(QStringLiteral("or")))
        << "an identifier, never text";
    // The second condition, given no value, adds no text to the query.
    EXPECT_TRUE(TFormFinMoneyLine2Org::NumberedCondition(2, QVariant()).isEmpty());
}

TEST_F(MoneyJournals, BankStatementLinesOfTheWorkingPeriod)
{
    Contract(70);
    const TObjectID debt = Debt(TObjectID::fromInt(70));
    Doc(1, orgIn, 7, 1);
    Line(11, 1, IDToStr(debt), QStringLiteral("70"));
    // A line with neither debt nor contract must still be listed, so the query may not drop rows
    // for want of those records.
    Line(12, 1, QStringLiteral("null"), QStringLiteral("null"));
    // The list keeps to the rows its user may see, as every list does.
    Direct(QStringLiteral("update fin_money_doc_contract set owner = 'ADMINISTRATOR'"));
    session->Commit();
    QStringList errors;
    // Errors while the list opens go to the handler and would not stop the test by themselves, so
    // they are collected and asserted empty. The handler refers to the local list and is removed
    // right after opening.
    SetExceptionHandler([&](const QString &message) { errors << message; });
    auto *list = Open<TFormFinMoneyDocContract>(1);
    SetExceptionHandler({});
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(SortedColumn(list, QStringLiteral("ID")), QStringList({QStringLiteral("11"), QStringLiteral("12")}));
    // The number comes from the document, so both lines of document 1 show its 7.
    EXPECT_EQ(Column(list, QStringLiteral("MoneyDoc.Num")), QStringList({QStringLiteral("7"), QStringLiteral("7")}));
    EXPECT_TRUE(list->ListController().IsReadOnly());
    for (const char *band : {"Документ", "Договор", "Разноска в вал. выписки", "Разноска в вал. договора"})
        EXPECT_TRUE(std::any_of(list->Grid()->Bands().begin(), list->Grid()->Bands().end(), [&](const TGridBand &b) {
            return b.Caption == QString::fromUtf8(band);
        })) << band;
}

TEST_F(MoneyJournals, BankStatementLinesOfAContractNotYetInAnAct)
{
    Contract(70);
    Contract(71);
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Контрагент")));
    // Documents still in work are not offered to an act.
    Doc(1, orgIn, 7, 1, 0, Byn, 2);
    Doc(2, orgIn, 8, 1);
    // No condition is given, so both documents get the organisation and it cannot be what tells
    // their lines apart.
    Direct(QStringLiteral("update fin_money_doc set org_id = %1").arg(IDToStr(org->GetID())));
    Line(11, 1, QStringLiteral("null"), QStringLiteral("70"));
    Line(12, 1, QStringLiteral("null"), QStringLiteral("70"));
    Line(13, 1, QStringLiteral("null"), QStringLiteral("71"));
    Line(14, 2, QStringLiteral("null"), QStringLiteral("70"));
    Direct(QStringLiteral("insert into act_sverki_line (act_sverki_line_id, money_doc_contract_id) values (1, 12)"));
    session->Commit();
    // Mode 2 takes a list of two values, the organisation first and the contract second.
    auto *list = Open<TFormFinMoneyDocContract>(2, QVariantList{QVariant::fromValue(org->GetID()), 70});
    EXPECT_EQ(Column(list, QStringLiteral("ID")), QStringList{QStringLiteral("11")});
    // Identifiers only: text in place of the organisation matches nothing.
    auto *other = Open<TFormFinMoneyDocContract>(2, QVariantList{QStringLiteral("1 or 1=1"), 70});
    EXPECT_TRUE(Column(other, QStringLiteral("ID")).isEmpty());
}

// Frames are created on their own, without a journal or rows, so this covers the layout they are
// built with.
TEST_F(MoneyJournals, FramesShowTheirColumns)
{
    std::unique_ptr<TFrameMoneyDoc2> docs(TFrameBasecxGrid::Create<TFrameMoneyDoc2>(nullptr));
    // Only the first six captions are compared; columns added after them do not affect the check.
    EXPECT_EQ(VisibleCaptions(docs->Grid()).mid(0, 6),
              QStringList({QStringLiteral("Процесс"), QStringLiteral("№"), QStringLiteral("Дата"),
                           QStringLiteral("Сумма"), QStringLiteral("Вал."), QStringLiteral("Статус")}));
    std::unique_ptr<TFrameFinMoneyDoc2Mol> orders(TFrameBasecxGrid::Create<TFrameFinMoneyDoc2Mol>(nullptr));
    EXPECT_FALSE(VisibleCaptions(orders->Grid()).contains(QStringLiteral("Кассир"))) << "its band is hidden";
    EXPECT_TRUE(VisibleCaptions(orders->Grid()).contains(QStringLiteral("Контрагент")));
    // The format asks for digit grouping, at least two decimals and up to four more: 1234.5 has
    // two decimals, 0.123456 keeps all six.
    EXPECT_EQ(orders->Grid()->Column(MoneyColumnOf(orders->Grid(), QStringLiteral("PsumDoc"))).Format,
              QStringLiteral(",0.00####"));
}
