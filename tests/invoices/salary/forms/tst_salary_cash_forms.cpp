// The offset dialog of the invoices module, the cash-document salary journal
// "Зарплата" with its two cards, and the lines frame under the accrual
// journal, offscreen on a new database with the pickers scripted.

#include "invoice_forms_fixture.h"

#include "articles/fin_article.h"
#include "articles/fin_article_forms.h"
#include "contracts/fin_contract.h"
#include "dataset/pd_list_dataset.h"
#include "flow_pickers.h"
#include "form_head_db_grid.h"
#include "form_registry.h"
#include "frames/frame_base_grid.h"
#include "list/list_controller.h"
#include "money/fin_money_control.h"
#include "money/inv_money_offset.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "moneyold/fin_money_old.h"
#include "reference_pickers.h"
#include "salary/inv_salary.h"
#include "salary/inv_salary_cash.h"
#include "salary/inv_salary_forms.h"
#include "salary/inv_salary_frame.h"
#include "salary/inv_salary_seed.h"
#include "scripted_dialogs.h"
#include "journal/flow_print_services.h"
#include "money/inv_money_reports.h"
#include "print/print_preview.h"
#include "modal_run.h"
#include "report/flow_base_report_pattern.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>

namespace {

// The books answer from the script; the organisations' book may be missing.
class SalaryBooks : public FlowPickers
{
public:
    // Only number 6001 is hidden, and only while the flag is set; other numbers go on to the base.
    // That gives one test a missing book without touching the tree stored in the database.
    TFormTreeNode *FindTreeNode(int num, const QString &filter) override
    {
        return num == 6001 && orgBookMissing ? nullptr : FlowPickers::FindTreeNode(num, filter);
    }
    // Notes the condition before the base answers, as book number, bar and condition text, for
    // example "6001| org_id in (select org_id from main_org)". The space after the bar belongs to
    // the condition itself.
    bool SelectRecordEx(const TFormClass &formClass, TSelectParams &params) override
    {
        conditions << QString::number(node.num) + QLatin1Char('|') + params.Condition;
        return FlowPickers::SelectRecordEx(formClass, params);
    }
    bool orgBookMissing = false;
    // Grows with each pick and is not reset by the class, so a test that compares the whole list
    // clears it first.
    QStringList conditions;
};

// Each test runs with the dialogs and the reference books replaced by the two scripted members.
// Both are installed through global setters, so SetUp and TearDown have to stay a matching pair.
class SalaryCashForms : public InvoiceFormsTest
{
protected:
    void SetUp() override
    {
        InvoiceFormsTest::SetUp();
        SetUserDialogs(&dialogs);
        // Taken after the base set-up and before the replacement, so TearDown can put back the
        // services that were in force at this point.
        previousBooks = &ReferenceFormServices();
        books.node.form = TFormFinArticle::Class().ClassName();
        SetReferenceFormServices(&books);
        // The dates in the tests hang on this one: March 2026 is the working period, so 2 and 31
        // March fall inside it and 1 April outside.
        SetDateWork(Day(2026, 3, 10));
    }

    void TearDown() override
    {
        // The global pointers are withdrawn while the members they point to are still alive.
        // Leaving them set would let later code reach a destroyed fixture.
        SetReferenceFormServices(previousBooks);
        SetUserDialogs(nullptr);
        InvoiceFormsTest::TearDown();
    }

    // CountOf hands back the integer a query yields, so it serves here to read an id as well as to
    // count rows.
    TObjectID ProcessOf(const char *kod)
    {
        return TObjectID::fromInt(
            CountOf(QStringLiteral("select id from flow_process_in where kod = '%1'").arg(QString::fromLatin1(kod))));
    }

    // Writes the debt row straight into the table, past the model. The marker %1 occurs twice and
    // QString::arg replaces both, so debt 811 also carries the document number 811.
    TObjectID Debt(int id, TObjectID currency, double psumAccount)
    {
        Direct(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, "
                              "psum_account, dat_invoice, num_doc) values (%1, %2, %3, 1, %4, '2026-02-20', '%1')")
                   .arg(id)
                   .arg(IDToStr(currency))
                   .arg(IDToStr(counterparty))
                   .arg(psumAccount));
        session->Commit();
        return TObjectID::fromInt(id);
    }

    // A stored salary cash document of the process.
    void KassaRow(int id, TObjectID process, const char *datWire, int num, double psum)
    {
        // The second marker fills both dat and dat_wire, so the document date and dat_wire are
        // equal. Status is 1 and the currency -933 for each row. Nothing is committed here; the
        // callers commit once their rows are in.
        Direct(QStringLiteral("insert into fin_money_doc (money_doc_id, status, dat, dat_wire, num, "
                              "flow_process_in_id, currency_id, course, psum) values (%1, 1, '%2', '%2', %3, %4, "
                              "-933, 1, %5)")
                   .arg(id)
                   .arg(QString::fromLatin1(datWire))
                   .arg(num)
                   .arg(IDToStr(process))
                   .arg(psum));
    }

    // An employee with a rate record in the own organisation.
    TObjectID SalariedEmployee(const char *tabNum)
    {
        // The rate refers to the employee by ID, so the employee is saved first. There is no
        // commit in this method: a test that opens a window on this data commits after adding its
        // own document.
        auto person = MakeOwned(New<TpdEmployes>());
        person->SetTabNum(QString::fromLatin1(tabNum));
        person->SetDatIn(Day(2026, 1, 1));
        person->Save();
        auto rate = MakeOwned(New<TpdEmployesSalary>());
        rate->SetEmployesId(person->GetID());
        rate->SetOrgId(own);
        rate->SetCurrencyId(BYN);
        rate->SetMinSalary(1000);
        rate->Save();
        return person->GetID();
    }

    // Takes over the list it is given and frees it on return, so the caller can pass a freshly
    // created one directly. Sorting makes the comparison independent of the order in which the
    // query returned the rows.
    static QList<int> Ids(TPDList *list)
    {
        TFWPtr<TPDList> owned(list);
        QList<int> ids;
        for (int i = 0; i < owned->GetCount(); ++i)
            ids << owned->GetItem(i)->GetID().toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    ScriptedDialogs dialogs;
    SalaryBooks books;
    // Borrowed, not owned: it only remembers what to reinstall in TearDown.
    IReferenceFormServices *previousBooks = nullptr;
    // Must agree with the literal -840 written in the SQL texts of the tests below.
    static inline const TObjectID USD = TObjectID::fromInt(-840);
};

// A new line of the offset card's document, made current.
TpdFinMoneyLine2Org *AddOffsetLine(TFormFinMoneyDoc2VzDlg2 *card, double psumCur = 0)
{
    // The line is stored through the document, but PickDebt works on the card's current line. So
    // the list is reloaded and the new ID located, and the caller gets the card's line, not the
    // object appended here.
    TpdFinMoneyDoc2 *doc = card->MoneyDoc();
    auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
    line->InitNew();
    line->SetDocId(doc->GetID());
    line->SetPsumCur(psumCur);
    line->Save();
    // The ID is copied before the reload, so finding the row again does not depend on the appended
    // object.
    const TObjectID id = line->GetID();
    card->ListController().LoadList();
    card->ListController().Dataset()->Locate(QStringLiteral("ID"), IDToStr(id));
    return card->CurrentLine();
}

} // namespace

// Follows one offset from an empty head to a stored document: the debt is picked into the first
// line, two more lines change the rest, a pick without an answer changes nothing, and the save
// writes the result.
TEST_F(SalaryCashForms, TheOffsetPicksItsDebtTakesItsCurrencyAndLeavesTheFirstLineOutOfTheRest)
{
    const TFormClass *formClass = FindDocDialogForm(QStringLiteral("TFormFinMoneyDoc2VzDlg2"), true);
    ASSERT_EQ(formClass, &TFormFinMoneyDoc2VzDlg2::Class());
    // The registry holds no caption for this card, so the word looked for in the window title
    // below cannot come from there.
    EXPECT_TRUE(DocDialogFormRegistry().Caption(QStringLiteral("TFormFinMoneyDoc2VzDlg2")).isEmpty());
    auto definition = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, ProcessOf(MoneyOffsetProcessKod)));
    EXPECT_EQ(definition->Form(), QStringLiteral("TFormFinMoneyDoc2VzDlg2"));
    EXPECT_EQ(definition->TreeNum(), 12085);

    const TObjectID debt = Debt(811, USD, -300);
    auto doc = MakeOwned(New<TpdFinMoneyDoc2>());
    doc->SetFlowProcessInID(definition->GetID());
    // Set on purpose although the offset must not keep it: the card is expected to open with an
    // empty currency, and a document that had none from the start would not show that.
    doc->SetCurrencyId(BYN);
    RunDocCard<TFormFinMoneyDoc2VzDlg2>(
        doc.get(), emAdd,
        [&](TFormFinMoneyDoc2VzDlg2 *card) {
            EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("Взаимозачет")))
                << card->windowTitle().toStdString();
            EXPECT_TRUE(card->LockHeadWhenLinesExist());
            TpdFinMoneyDoc2 *edited = card->MoneyDoc();
            ASSERT_NE(edited, nullptr);
            EXPECT_EQ(edited->TypeOpl(), 2);
            EXPECT_TRUE(edited->CurrencyId().isNull()) << "the currency comes with the debt";
            // The counterparty is needed as the first filter value of the debt book, and the head
            // is saved before AddOffsetLine stores lines that carry its ID.
            edited->SetOrgId(counterparty);
            edited->Save();

            TpdFinMoneyLine2Org *first = AddOffsetLine(card, 30);
            ASSERT_NE(first, nullptr);
            books.answers[12032] = debt.toDouble();
            card->PickDebt();
            ASSERT_FALSE(books.filters.isEmpty());
            // The debt book is filtered by position: counterparty, a zero, the document's
            // currency, another zero, and the document's own ID. The currency is still 0 because
            // it is only known once a debt has been picked.
            const QVariantList filter = books.filters.last().toList();
            ASSERT_EQ(filter.size(), 5);
            EXPECT_EQ(IDFromValue(filter[0]), counterparty);
            EXPECT_EQ(filter[1].toInt(), 0);
            EXPECT_EQ(filter[2].toDouble(), 0) << "no currency yet";
            EXPECT_EQ(filter[3].toInt(), 0);
            EXPECT_EQ(IDFromValue(filter[4]), edited->GetID());
            EXPECT_EQ(edited->CurrencyId(), USD);
            // The test does not save the line after the pick, so finding debt 811 in the table
            // shows that PickDebt stored it itself.
            EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_money_doc_contract where "
                                             "money_control_id = 811")),
                      1)
                << "the line is saved with its debt";

            // The first line does not count against what is left to allocate.
            edited->SetPsum(100);
            AddOffsetLine(card, 20);
            AddOffsetLine(card, 15);
            card->LineSumChanged();
            // The lines hold 30, 20 and 15. With the first left out the rest is 100 - 20 - 15 =
            // 65; counting it too would give 35.
            EXPECT_DOUBLE_EQ(edited->PSumOst(), 65);
            // Without an answer for 12032 the book is still opened, which the count of asked books
            // proves, but nothing comes back, and the currency taken earlier has to survive.
            books.answers.remove(12032);
            const int asked = books.asked.size();
            card->PickDebt();
            EXPECT_EQ(books.asked.size(), asked + 1);
            EXPECT_EQ(edited->CurrencyId(), USD) << "nothing picked, nothing changed";

            // OK writes the offset with its payment kind and the debt's currency.
            EXPECT_TRUE(card->ApplyChanges());
            EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_money_doc where type_opl = 2 and "
                                             "currency_id = -840 and money_doc_id = ") +
                              IDToStr(edited->GetID())),
                      1);
        },
        [&](TFormFinMoneyDoc2VzDlg2 *card) {
            // ApplyChanges leaves the card open, so it is closed here. The answer is put in the
            // script before done(), so that a question raised on closing finds it.
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
}

TEST_F(SalaryCashForms, TheSalaryCashJournalListsItsNodesDocumentsOfTheWorkingPeriod)
{
    TFormTreeNode *node = FormServices()->FindTreeNodeByNum(12023);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Form(), QStringLiteral("TFormSalary"));
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormSalary")), &TFormSalary::Class());
    using Card = std::tuple<const char *, const TFormClass *, const char *>;
    // Both processes share the document class TpdFinKassa, so the class cannot decide which card
    // opens. The form named in the process does, and the caption is registered under that card's
    // class name.
    for (const auto &[kod, card, caption] : {Card{SalaryCashInKod, &TFormSalaryDlgIn::Class(), "Начисление зарплаты"},
                                             Card{SalaryCashOutKod, &TFormSalaryDlgOut::Class(), "Выдача зарплаты"}}) {
        auto process = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, ProcessOf(kod)));
        EXPECT_EQ(process->PDSClass(), QStringLiteral("TpdFinKassa")) << kod;
        EXPECT_EQ(FindDocDialogForm(process->Form()), card) << kod;
        EXPECT_EQ(DocDialogFormRegistry().Caption(card->ClassName()), QString::fromUtf8(caption));
    }

    const TObjectID in = ProcessOf(SalaryCashInKod);
    const TObjectID out = ProcessOf(SalaryCashOutKod);
    // Two rows belong in the journal, one for each process, the second on the last day of March.
    // The other two each break one rule: 9503 is a day too late and 9504 has a process outside
    // this node.
    KassaRow(9501, in, "2026-03-02", 1, 10);
    KassaRow(9502, out, "2026-03-31", 2, 20);
    KassaRow(9503, in, "2026-04-01", 3, 30);                          // after the working period
    KassaRow(9504, ProcessOf(SalaryProcessKod), "2026-03-05", 4, 40); // another node's process
    session->Commit();
    // "0=0" is a condition that holds for each row, so what is left out here is left out by the
    // node and the working period alone.
    EXPECT_EQ(Ids(TpdFinKassaList::CreateKassaListByNum(session, QStringLiteral("0=0"), 12023)),
              (QList<int>{9501, 9502}));
    // Rows 9503 and 9504, with sums 30 and 40, would also pass "psum > 15". They stay out because
    // the condition narrows the node's list and does not replace its own limits.
    EXPECT_EQ(Ids(TpdFinKassaList::CreateKassaListByNum(session, QStringLiteral("psum > 15"), 12023)), QList<int>{9502})
        << "the condition is the documents'";

    QStringList raised;
    // Catches errors reported while the journal opens, so they fail the test with their text. The
    // handler holds a reference to the local list and is therefore removed as soon as the journal
    // is open.
    SetExceptionHandler([&](const QString &message) { raised << message; });
    auto *journal = Journal<TFormSalary>();
    SetExceptionHandler({});
    EXPECT_TRUE(raised.isEmpty()) << raised.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(journal->ListController().GridDataSet()->Active());
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Зарплата"));
    EXPECT_EQ(SortedColumn(journal, QStringLiteral("Num")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    const QStringList captions = VisibleCaptions(journal->Grid());
    // Only the last eight captions are compared; columns the journal may show in front of them are
    // left open.
    EXPECT_EQ(captions.mid(captions.size() - 8),
              (QStringList{QStringLiteral("Номер"), QStringLiteral("Дата"), QStringLiteral("Подразделение"),
                           QStringLiteral("Ф.И.О."), QStringLiteral("Валюта"), QStringLiteral("Курс"),
                           QStringLiteral("Примечание"), QStringLiteral("Сумма")}));
}

// Goes through the accrual card in order: defaults on opening, three refusals, a save with two
// lines, then the pickers. The later steps work on the document and lines the earlier ones leave
// behind.
TEST_F(SalaryCashForms, TheSalaryCardsNumberSumAndWarnBeforeSaving)
{
    const TObjectID in = ProcessOf(SalaryCashInKod);
    // Stored and committed before the card opens, so that number 77 is already taken when the
    // uniqueness check looks for it.
    KassaRow(9601, in, "2026-03-03", 77, 5);
    session->Commit();
    auto doc = MakeOwned(New<TpdFinKassa>());
    doc->SetFlowProcessInID(in);
    doc->SetDat(Day(2026, 3, 10));
    RunDocCard<TFormSalaryDlgIn>(
        doc.get(), emAdd,
        [&](TFormSalaryDlgIn *card) {
            TpdFinKassa *edited = card->Document();
            ASSERT_NE(edited, nullptr);
            EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("Начисление зарплаты")))
                << card->windowTitle().toStdString();
            EXPECT_GT(edited->Num(), 0);
            // RunDocCard is given no current journal document here, which is the fallback case.
            // The last test of the file covers the case where there is one.
            EXPECT_EQ(edited->CurrencyId(), GetCurrencyId()) << "no journal document: the national currency";
            // isVisibleTo asks whether the box would show if the card did, so the answer does not
            // depend on the state of the window itself.
            EXPECT_FALSE(card->findChild<QGroupBox *>(QStringLiteral("gbCashier"))->isVisibleTo(card));
            EXPECT_EQ(VisibleCaptions(card->Grid()),
                      (QStringList{QStringLiteral("Сотрудник"), QStringLiteral("Договор/ приложение"),
                                   QStringLiteral("Фин. статья"), QStringLiteral("Сумма")}));
            // The caption alone does not tell which field the column reads, so it is tied to
            // PsumIn here. The payment card has PsumOut in its place.
            EXPECT_EQ(card->Grid()->Column(card->Grid()->FindColumn(QStringLiteral("PsumIn"))).Caption,
                      QStringLiteral("Сумма"));

            // Each refusal is a warning and the card stays open.
            struct Case
            {
                TDateTime dat;
                // Zero means no clash: the document then keeps the number the card gave it.
                int clash;
                const char *warning;
            };
            // Each case breaks one rule: no date, a date after March, and a taken number. The
            // third has a date inside the period, so the date checks cannot be what refuses it.
            const Case cases[] = {{TDateTime(), 0, "Не введена дата"},
                                  {Day(2026, 4, 2), 0, "Документ не попадает в рабочий период"},
                                  {Day(2026, 3, 11), 77, "Номер документа должен быть уникален"}};
            // Kept aside because the loop overwrites the number, and the valid input afterwards
            // needs the original one.
            const double number = edited->Num();
            for (const Case &c : cases) {
                // Cleared for each case, so comparing with a one-element list also shows that a
                // single warning was given.
                dialogs.messages.clear();
                edited->SetDat(c.dat);
                edited->SetNum(c.clash ? c.clash : number);
                EXPECT_FALSE(card->ValidateInput()) << c.warning;
                EXPECT_EQ(dialogs.messages,
                          QStringList{QStringLiteral("Предупреждение: ") + QString::fromUtf8(c.warning)});
            }
            // The date is the same as in the last refused case, so passing now shows that the
            // number was the only thing wrong there.
            edited->SetDat(Day(2026, 3, 11));
            edited->SetNum(number);
            dialogs.messages.clear();
            EXPECT_TRUE(card->ValidateInput());
            EXPECT_TRUE(dialogs.messages.isEmpty());

            // The sum is the lines' incoming total.
            for (double sum : {100.0, 50.5}) {
                // The lines are only appended, not saved, and the document's sum is left alone.
                // ApplyChanges has to do both: store two lines and set the sum to 100 + 50.5 =
                // 150.5.
                auto *line = static_cast<TpdFinMoneyDocContract *>(edited->MoneyDocContractList()->Append());
                line->SetOrgID(counterparty);
                line->SetPsumIn(sum);
            }
            EXPECT_TRUE(card->ApplyChanges());
            EXPECT_DOUBLE_EQ(edited->Psum(), 150.5);
            EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = ") +
                              IDToStr(edited->GetID())),
                      2)
                << "the lines are stored with the document";

            books.orgBookMissing = true;
            // The lines were added to the document behind the grid's back, so the list is reloaded
            // to give the pickers a current line to work on.
            card->ListController().LoadList();
            EXPECT_EQ(Refusal([&] { card->PickEmployee(); }), QStringLiteral("Не доступен справочник № 6001"));
            books.orgBookMissing = false;
            books.answers[6001] = own.toDouble();
            card->PickEmployee();
            EXPECT_EQ(card->CurrentLine()->OrgID(), own);

            // A contract brings its article into the line.
            auto article = MakeOwned(New<TpdArticle>());
            // The article is saved before the contract because the contract refers to it by ID,
            // and the contract is saved before the pick because the book's answer is only its ID.
            article->SetKod(QStringLiteral("ZP"));
            article->SetName(QStringLiteral("Зарплата"));
            article->Save();
            auto contract = MakeOwned(New<TpdContract>());
            contract->InitNew();
            contract->SetOrgKontrID(counterparty);
            contract->SetNumContract(QStringLiteral("Т-1"));
            contract->SetFinArticleID(article->GetID());
            contract->Save();
            books.filters.clear();
            books.answers[12003] = contract->GetID().toDouble();
            card->PickContract();
            ASSERT_EQ(books.filters.size(), 1);
            // The contract book gets five values. Checked are the line's organisation in front,
            // the process name in second place and the document number at the end.
            const QVariantList values = books.filters.first().toList();
            ASSERT_EQ(values.size(), 5);
            // The employee pick above put the own organisation into the line, so that is what the
            // filter carries. The contract itself belongs to the counterparty, but the scripted
            // book returns the answer it was given.
            EXPECT_EQ(IDFromValue(values[0]), own) << "the line's organisation";
            EXPECT_EQ(values[1].toString(), QStringLiteral("Начисление зарплаты"));
            EXPECT_EQ(values[4].toDouble(), number);
            EXPECT_EQ(card->CurrentLine()->ContractId(), contract->GetID());
            // The test never sets an article on the line, so it can only have arrived with the
            // contract.
            EXPECT_EQ(card->CurrentLine()->FinArticleId(), article->GetID());
        },
        [&](TFormSalaryDlgIn *card) {
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
}

// The mirror of the accrual card: the cashier box is shown, the lines have a PsumOut column and no
// PsumIn column, and the document's sum comes from the outgoing amounts.
TEST_F(SalaryCashForms, ThePaymentCardShowsTheCashierAndThePaidSum)
{
    auto out = MakeOwned(New<TpdFinKassa>());
    out->SetFlowProcessInID(ProcessOf(SalaryCashOutKod));
    out->SetDat(Day(2026, 3, 10));
    RunDocCard<TFormSalaryDlgOut>(
        out.get(), emAdd,
        [&](TFormSalaryDlgOut *card) {
            EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("Выдача зарплаты")))
                << card->windowTitle().toStdString();
            EXPECT_TRUE(card->findChild<QGroupBox *>(QStringLiteral("gbCashier"))->isVisibleTo(card));
            EXPECT_GE(card->Grid()->FindColumn(QStringLiteral("PsumOut")), 0);
            // FindColumn gives a negative index for a column the grid does not have.
            EXPECT_LT(card->Grid()->FindColumn(QStringLiteral("PsumIn")), 0);
            auto *line = static_cast<TpdFinMoneyDocContract *>(card->Document()->MoneyDocContractList()->Append());
            line->SetPsumOut(42);
            EXPECT_TRUE(card->ApplyChanges());
            EXPECT_DOUBLE_EQ(card->Document()->Psum(), 42) << "no incoming total: the outgoing one";
        },
        [&](TFormSalaryDlgOut *card) {
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
}

TEST_F(SalaryCashForms, TheAccrualJournalShowsTheCurrentDocumentsLinesGroupedByArticle)
{
    const TObjectID person = SalariedEmployee("601");
    auto doc = MakeOwned(New<TpdFinSalary>());
    doc->SetFlowProcessInID(ProcessOf(SalaryProcessKod));
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->SetDat(Day(2026, 3, 1));
    doc->SetDatEnd(Day(2026, 3, 31));
    doc->SetOrgId(own);
    doc->SetEmployesId(person);
    doc->Save();
    for (double sum : {150.0, 20.0}) {
        auto *line = static_cast<TpdFinSalaryLine *>(doc->GetLines()->Append());
        line->SetDat(Day(2026, 3, 5));
        line->SetPsum(sum);
        line->SetDocId(doc->GetID());
    }
    // The document was saved before the lines were added and each line was given its ID, so the
    // lines need this save of their own. The commit follows before the journal is opened.
    doc->GetLines()->SaveAll();
    session->Commit();

    auto *journal = Journal<TFormFinSalaryNew>();
    TFormFrameSalaryLine *adapter = journal->LinesAdapter();
    ASSERT_NE(adapter, nullptr);
    TFrameSalaryLine *frame = adapter->LinesFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(VisibleCaptions(frame->Grid()),
              (QStringList{QStringLiteral("Дата"), QStringLiteral("Процесс"), QStringLiteral("Статья "),
                           QStringLiteral("Сумма"), QStringLiteral("Начислено")}));
    // The item is triggered only when the detail is hidden, so the test works whichever state the
    // journal opens in.
    if (!adapter->DetailShown())
        adapter->ShowDetailItem()->trigger();
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(doc->GetID())));
    // The frame shows the lines of the journal's current document, so the document is located
    // first. The explicit refresh keeps the count of 2 from depending on when the frame reacts to
    // the move.
    adapter->RefreshDetail();
    EXPECT_EQ(frame->Dataset()->RecordCount(), 2);
    EXPECT_TRUE(frame->Grid()->ShowFooter());
}

TEST_F(SalaryCashForms, TheRatesListPicksIntoItsRowAndShowsTheEmployeesNonWorkingDays)
{
    // Makes an employee without a rate, unlike SalariedEmployee, so the only rate this test adds
    // is the one it builds itself.
    const auto employee = [&](const char *tabNum) {
        auto person = MakeOwned(New<TpdEmployes>());
        person->SetTabNum(QString::fromLatin1(tabNum));
        person->Save();
        return person->GetID();
    };
    const TObjectID first = employee("701");
    const TObjectID second = employee("702");
    auto salaryArticle = MakeOwned(New<TpdArticle>());
    salaryArticle->SetKod(QStringLiteral("ZP"));
    salaryArticle->SetName(QStringLiteral("Зарплата"));
    salaryArticle->Save();
    const TObjectID article = salaryArticle->GetID();
    auto rate = MakeOwned(New<TpdEmployesSalary>());
    rate->SetEmployesId(first);
    // The starting values differ from what the pickers will answer: counterparty against own, BYN
    // against USD, the first employee against the second, and no article. Each pick therefore has
    // to change something to pass.
    rate->SetOrgId(counterparty);
    rate->SetCurrencyId(BYN);
    rate->SetMinSalary(1000);
    rate->Save();
    session->Commit();

    auto *list = Open<TFormFinEmployesSalary>();
    TGridView *grid = list->Grid();
    // The readers below keep using this pointer, so the picks must write into this very row object
    // and the list must not be reloaded in between.
    auto *current = dynamic_cast<TpdEmployesSalary *>(list->ListController().CurrentObject());
    ASSERT_NE(current, nullptr);

    // The column buttons pick from their books into the row.
    struct Pick
    {
        const char *column;
        int book;
        TObjectID answer;
        // A function and not a value, because the field has to be read after the click.
        std::function<TObjectID()> stored;
    };
    const Pick picks[] = {
        {"Employes.Name", 6039, second, [&] { return current->EmployesId(); }},
        {"Currency.Kod", 6009, USD, [&] { return current->CurrencyId(); }},
        {"FinArticle.Name", 12015, article, [&] { return current->FinArticleId(); }},
    };
    for (const Pick &pick : picks) {
        SCOPED_TRACE(pick.column);
        books.answers[pick.book] = pick.answer.toDouble();
        const int column = grid->FindColumn(QString::fromLatin1(pick.column));
        ASSERT_GE(column, 0);
        // Sends the grid's own signal in place of a mouse click. The check before it keeps a
        // missing column from being passed on as a negative index.
        emit grid->columnButtonClicked(column, 0);
        EXPECT_EQ(pick.stored(), pick.answer);
        ASSERT_FALSE(books.asked.isEmpty());
        EXPECT_TRUE(books.asked.last().startsWith(QString::number(pick.book))) << books.asked.last().toStdString();
    }

    // The organisation is an own one, from the counterparties' book.
    books.conditions.clear();
    books.answers[6001] = own.toDouble();
    emit grid->columnButtonClicked(grid->FindColumn(QStringLiteral("Org.Name")), 0);
    EXPECT_EQ(current->OrgId(), own);
    EXPECT_EQ(books.conditions, QStringList{QStringLiteral("6001| org_id in (select org_id from main_org)")});
    // Drops the picked values before the menu item is used. The row then has its stored employee
    // again, the first one and not the picked second, and the last check of the test relies on
    // that.
    list->ListController().Dataset()->Cancel();

    // "Нерабочие дни": book 6062 for the row's employee.
    QAction *freezes = nullptr;
    // The item is found by its visible text, so renaming it in the menu breaks this test.
    for (QAction *item : list->MainMenu()->actions())
        if (item->text() == QStringLiteral("Нерабочие дни"))
            freezes = item;
    ASSERT_NE(freezes, nullptr);
    books.filters.clear();
    books.asked.clear();
    freezes->trigger();
    ASSERT_EQ(books.asked.size(), 1);
    EXPECT_TRUE(books.asked.first().startsWith(QStringLiteral("6062"))) << books.asked.first().toStdString();
    EXPECT_EQ(IDFromValue(books.filters.first()), first) << "the stored row's employee";
}

TEST_F(SalaryCashForms, TheSalaryReportShowsTheAccrualsLines)
{
    const TObjectID person = SalariedEmployee("801");
    auto doc = MakeOwned(New<TpdFinSalary>());
    doc->SetFlowProcessInID(ProcessOf(SalaryProcessKod));
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->SetDat(Day(2026, 3, 1));
    doc->SetDatEnd(Day(2026, 3, 31));
    doc->SetOrgId(own);
    doc->SetEmployesId(person);
    // Set by hand to match the lines, 300 + 200, because this test does not call Calculate.
    doc->SetPSumFin(500);
    doc->Save();
    for (double sum : {300.0, 200.0}) {
        auto *line = static_cast<TpdFinSalaryLine *>(doc->GetLines()->Append());
        line->SetDat(Day(2026, 3, 5));
        line->SetPsum(sum);
        line->SetDocId(doc->GetID());
    }
    doc->GetLines()->SaveAll();
    session->Commit();

    auto *journal = Journal<TFormFinSalaryNew>();
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(doc->GetID())));
    // Starts at -1 so that a report without an open dataset can be told from one that ran and gave
    // no rows, which leaves 0.
    int rows = -1;
    double total = 0;
    // The second function opens the report and waits inside it; the first is run on the opened
    // form. It has to close the form, or the second would not return.
    RunWithModal<TFormBaseReportPattern, bool>(
        [&](TFormBaseReportPattern *form) {
            TSQLQuery *data = form->Run().MainDatasets.empty() ? nullptr : form->Run().MainDatasets.front().get();
            if (data && data->Active()) {
                rows = 0;
                for (data->First(); !data->Eof(); data->Next()) {
                    ++rows;
                    total += data->FieldByName(QStringLiteral("PSUM"))->AsFloat();
                }
            }
            form->close();
        },
        [&] {
            journal->ShowReportExecute();
            return true;
        });
    EXPECT_EQ(rows, 2);
    EXPECT_DOUBLE_EQ(total, 500);
}

// The salary cash documents and the offsets print from their processes'
// print entries as money documents.
TEST_F(SalaryCashForms, SalaryCashDocumentsAndOffsetsPrintAsMoneyDocuments)
{
    const std::pair<const char *, const char *> kinds[] = {{SalaryCashOutKod, "TpdFinKassa"},
                                                           {MoneyOffsetProcessKod, "TpdFinMoneyDoc2"}};
    int id = 9700;
    for (const auto &[kod, pdClass] : kinds) {
        SCOPED_TRACE(kod);
        // The ids are 9701 and 9702. The document number is the id less 9600, so the two pages
        // must show 101 and 102.
        ++id;
        KassaRow(id, ProcessOf(kod), "2026-03-04", id - 9600, 321.5);
        session->Commit();
        const TPDClass *docClass = FindPDClass(QString::fromLatin1(pdClass));
        ASSERT_NE(docClass, nullptr);
        TFWPtr<TpdFlowDoc> doc(static_cast<TpdFlowDoc *>(docClass->CreateById(session, TObjectID::fromInt(id))));
        QString page;
        RunWithModal<TFormRepFinMoneyDoc, bool>(
            [&](TFormRepFinMoneyDoc *form) {
                // When the report has no pages the text stays empty, and the checks after the run
                // fail with a readable message instead of reading a page that is not there.
                if (form->Preview()->Report().PageCount() > 0)
                    page = form->Preview()->Report().PageText(0);
                form->close();
            },
            [&] {
                PrintFlowDocByEntries(doc.get(), false, false, QVariant(), TObjectID(), 0);
                return true;
            });
        for (const QString &expected : {QStringLiteral("№ %1 от 04.03.2026").arg(id - 9600), QStringLiteral("321,50")})
            EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n" << page.toStdString();
    }
}

// A new salary document takes the currency of the journal's current one.
TEST_F(SalaryCashForms, ANewSalaryDocumentTakesTheCurrencyOfTheJournalsCurrentOne)
{
    const TObjectID in = ProcessOf(SalaryCashInKod);
    // KassaRow always writes currency -933, so the row is inserted here by hand with -840. A
    // currency taken from this document can then be told from that one.
    Direct(QStringLiteral("insert into fin_money_doc (money_doc_id, status, dat, dat_wire, num, flow_process_in_id, "
                          "currency_id, course, psum) values (9801, 1, '2026-03-02', '2026-03-02', 5, %1, -840, 1, 1)")
               .arg(IDToStr(in)));
    session->Commit();
    TFWPtr<TpdFinKassa> current(TPDObject::CreateById<TpdFinKassa>(session, TObjectID::fromInt(9801)));
    auto doc = MakeOwned(New<TpdFinKassa>());
    doc->SetFlowProcessInID(in);
    TObjectID taken;
    RunWithModal<TFormSalaryDlgIn, int>(
        [&](TFormSalaryDlgIn *card) {
            // Copied while the card is open, because it is closed a few lines further on. A card
            // without a document leaves the ID empty, which fails the comparison.
            taken = card->Document() ? card->Document()->CurrencyId() : TObjectID();
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        },
        [&] {
            // Called directly because the last argument is the point of the test: it hands over
            // the journal's current document, from which the new one takes its currency.
            return ShowGridDialogEx(TFormSalaryDlgIn::Class(), doc.get(), QVariant(), emAdd, session, current.get());
        });
    EXPECT_EQ(taken, USD);
}
