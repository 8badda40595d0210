// The money procedures run by the flow engine: netting the debts of a
// money document's lines and undoing it, the refusal to re-open a document
// made automatically, and the register's re-close of a period with its
// export-queue question and progress reports.

#include "invoices_fixture.h"

#include "proc_registration.h"
#include "scripted_dialogs.h"
#include "findoc/fin_findoc.h"
#include "money/fin_money_control.h"
#include "money/inv_money_single.h"
#include "moneydoc/fin_money_line.h"
#include "settings/fin_settings.h"
#include "shell_session.h"

namespace {

// Works with three flow processes. Netting sources run in "VZ", and the documents made from them
// land in "PKO" or "RKO", which Children tells apart by process id. The register and cash tests
// share only the session, the scripted dialogs and the work date.
class MoneyProcsTest : public InvoicesTest
{
protected:
    void SetUp() override
    {
        InvoicesTest::SetUp();
        SetUserDialogs(&dialogs);
        SetDateWork(Day(2026, 3, 20));
        auto *in = NewProcess(QStringLiteral("PKO"), 0, QStringLiteral("TpdFinMoneyDoc2"), QString());
        auto *out = NewProcess(QStringLiteral("RKO"), 0, QStringLiteral("TpdFinMoneyDoc2Out"), QString());
        // Both processes get this one entry and no other, so a netted document that refuses to
        // open in the netting test does so in a process whose sole procedure is this one.
        for (TpdProcessIn *p : {in, out}) {
            AddEntry(p, fekOpen, QStringLiteral("CanOpenFinMoneyDoc"));
            p->Save();
        }
        incoming = Saved(in);
        outgoing = Saved(out);
        // The ids go to the finance settings of the session, not to Close, so they have to be in
        // place before a netting source is closed.
        SetFinMoneyDocIn(session, incoming);
        SetFinMoneyDocOut(session, outgoing);
        auto *vz = NewProcess(QStringLiteral("VZ"), 0, QStringLiteral("TpdFinMoneyDoc2"), QString());
        // One name stands for two procedures: the close factory's makes the documents, the open
        // factory's takes them away again. Without the second entry, opening the source would not
        // run the undo.
        AddEntry(vz, fekClose, QStringLiteral("CreateMoneyDoc2Vz"));
        AddEntry(vz, fekOpen, QStringLiteral("CreateMoneyDoc2Vz"));
        vz->Save();
        netting = Saved(vz);
    }

    void TearDown() override
    {
        // The hook holds the address of a member, so it is cleared while the fixture object still
        // exists.
        SetUserDialogs(nullptr);
        InvoicesTest::TearDown();
    }

    // A debt record of the counterparty with the signed rest, article B.
    TObjectID Debt(double rest)
    {
        // The counter is static and goes on across the tests of one run, so ids start at 8801 and
        // do not repeat. The 90th debt would reach 8890, which the one-line document test inserts
        // by hand.
        static int id = 8800;
        ++id;
        // Each arg call fills the lowest placeholder still left, so the calls follow the order of
        // the columns. The sign picks type_dk: a rest of -30 is stored with 1, a rest of 100 with
        // 2, and zero would count as 2. Plain SQL keeps the logic of the debt object out of the
        // preparation.
        Exec(QStringLiteral("insert into money_control (money_control_id, org_id, org_sobstv_id, currency_id, "
                            "psum_account, type_dk, fin_article_id, type_opl) values (%1, %2, %3, -933, %4, %5, %6, 0)")
                 .arg(id)
                 .arg(IDToStr(counterparty), IDToStr(own))
                 .arg(rest)
                 .arg(rest < 0 ? 1 : 2)
                 .arg(IDToStr(articleB)));
        return TObjectID::fromInt(id);
    }

    // A netting document of article A in work with one line per debt (article
    // B), each line's rest that of its debt.
    TFWPtr<TpdFinMoneyDoc2> NettingSource(std::initializer_list<TObjectID> debts)
    {
        auto source = MakeOwned(New<TpdFinMoneyDoc2>());
        source->SetFlowProcessInID(netting);
        source->SetProcessStatusID(FlowStatus::InWork);
        source->SetDat(Day(2026, 3, 10));
        source->SetCurrencyId(BYN);
        source->SetOrgId(counterparty);
        source->SetOrgSobstvID(own);
        source->SetFinArticleID(articleA);
        source->Save();
        for (const TObjectID debt : debts) {
            auto *line = static_cast<TpdFinMoneyLine2Org *>(source->GetLines()->Append());
            line->SetMoneyControlId(debt);
            // The line has article B while the head has A. The difference is what lets the netting
            // test see the debts move to A on closing and back to B on opening.
            line->SetFinArticleID(articleB);
            // The rest is read from the stored debt, not passed in, so a line cannot disagree with
            // the record it names.
            line->SetPSumOst(TFWPtr<TpdMoneyControl>(TPDObject::CreateById<TpdMoneyControl>(session, debt))->PsumOst());
        }
        source->Save();
        return source;
    }

    // "in/out" sums of the lines of the documents made from the source, in order.
    QStringList Children(TObjectID source)
    {
        QStringList result;
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(),
                            QStringLiteral("select cast(l.psum_in as integer), cast(l.psum_out as integer), "
                                           "d.status, d.flow_process_in_id, cast(d.psum as integer) "
                                           "from fin_money_doc d join fin_money_doc_contract l on l.money_doc_id = "
                                           "d.money_doc_id where d.parent_doc_id = %1 order by d.money_doc_id")
                                .arg(IDToStr(source)),
                            nullptr, nullptr);
        // One text per document line: "0/80 s2 in 80" is nothing in, 80 out, status 2, the
        // incoming process and a head sum of 80. A process other than the incoming one reads as
        // "out". The inner join leaves out documents without lines.
        for (query->First(); !query->Eof(); query->Next())
            result << QStringLiteral("%1/%2 s%3 %4 %5")
                          .arg(query->Field(0)->AsInteger())
                          .arg(query->Field(1)->AsInteger())
                          .arg(query->Field(2)->AsInteger())
                          .arg(query->Field(3)->AsLargeInt() == incoming.toInt() ? QStringLiteral("in")
                                                                                 : QStringLiteral("out"))
                          .arg(query->Field(4)->AsInteger());
        return result;
    }

    // Gives the replies queued in its answers and keeps the questions asked, so a test can check
    // both what was asked and that nothing was.
    ScriptedDialogs dialogs;
    TObjectID incoming;
    TObjectID outgoing;
    TObjectID netting;
};

} // namespace

TEST_F(MoneyProcsTest, RegistrationsCarryCaptionClassAndRevision)
{
    // The name CreateMoneyDoc2Vz is looked up in both factories, and each has its own revision.
    // The helper returns at the first name it cannot find, so the cases after that one are then
    // not compared.
    ExpectRegistrations({
        {TFlowCloseFactory::Instance(), "CreateMoneyDoc2Vz", "Взаимозачет", &TpdFinMoneyDoc2::Class(),
         "$Revision:1.5$"},
        {TFlowOpenFactory::Instance(), "CreateMoneyDoc2Vz", "Взаимозачет", &TpdFinMoneyDoc2::Class(), "$Revision:1.2$"},
        {TFlowOpenFactory::Instance(), "CanOpenFinMoneyDoc", "Открытие фин. документов", &TpdFinMoneyDoc2::Class(),
         "$Revision:1.2$"},
        {TFlowCloseFactory::Instance(), "CloseFinDocReestr", "Закрытие работы финансовых документов",
         &TpdFinDocReestr::Class(), "$Revision:1.0$"},
    });
}

// Rests +100, -30 and -50: as much is netted on either side (80), one
// closed document per line, and re-opening the source takes them away.
TEST_F(MoneyProcsTest, NettingMakesOneDocumentPerLineWithinTheBudgetsAndOpenUndoesIt)
{
    // The elements of a braced list are evaluated from left to right, so the ids rise in this
    // order, and the lines and the expected documents follow it.
    const TObjectID debts[] = {Debt(100), Debt(-30), Debt(-50)};
    auto source = NettingSource({debts[0], debts[1], debts[2]});

    ASSERT_TRUE(source->Close());
    source->Save();
    // The positive side offers 100 and the negative side 30 + 50 = 80, so 80 is the most that can
    // be netted. The first line is cut from 100 to 80, the other two go in whole, and 20 of the
    // first debt stays open.
    EXPECT_EQ(Children(source->GetID()), (QStringList{QStringLiteral("0/80 s2 in 80"), QStringLiteral("30/0 s2 out 30"),
                                                      QStringLiteral("50/0 s2 out 50")}));
    EXPECT_EQ(
        Value(QStringLiteral("select x from money_control where money_control_id = ") + IDToStr(debts[0])).toInt(), 1)
        << "the debt owed to us is marked";
    EXPECT_EQ(Value(QStringLiteral("select count(*) from money_control where fin_article_id = %1 and "
                                   "money_control_id in (%2, %3, %4)")
                        .arg(IDToStr(articleA), IDToStr(debts[0]), IDToStr(debts[1]), IDToStr(debts[2])))
                  .toInt(),
              3)
        << "the debts take the source's article";

    // A netting document does not re-open by itself.
    const TObjectID child = TObjectID::fromInt(
        Value(QStringLiteral("select first 1 money_doc_id from fin_money_doc where parent_doc_id = ") +
              IDToStr(source->GetID()))
            .toLongLong());
    // The query has no order, and any child will do, because all three were made by the netting
    // and have to refuse alike.
    auto made = MakeOwned(TPDObject::CreateById<TpdFinMoneyDoc2>(session, child));
    EXPECT_EQ(ErrorOf([&] { made->Open(); }),
              QStringLiteral("Документ не может быть открыт - он создан автоматически"));

    source->Open();
    source->Save();
    EXPECT_TRUE(Children(source->GetID()).isEmpty());
    // Children joins the lines and would also be empty if bare heads were left behind, so the
    // heads are counted on their own.
    EXPECT_EQ(
        Value(QStringLiteral("select count(*) from fin_money_doc where parent_doc_id = ") + IDToStr(source->GetID()))
            .toInt(),
        0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from money_control where fin_article_id = %1 and "
                                   "money_control_id in (%2, %3, %4)")
                        .arg(IDToStr(articleB), IDToStr(debts[0]), IDToStr(debts[1]), IDToStr(debts[2])))
                  .toInt(),
              3)
        << "the debts get back the articles of the lines";
}

TEST_F(MoneyProcsTest, NothingToNetOnOneSideMakesNoDocument)
{
    // Both rests are positive, 140 against 0, so the smaller side allows nothing. Closing still
    // has to succeed, only without documents.
    auto source = NettingSource({Debt(100), Debt(40)});
    ASSERT_TRUE(source->Close());
    EXPECT_TRUE(Children(source->GetID()).isEmpty());
}

TEST_F(MoneyProcsTest, ARegisterAsksBeforeClearingTheQueueAndReclosesItsPeriod)
{
    auto *process = NewProcess(QStringLiteral("RE"), 0, QStringLiteral("TpdFinDocReestr"), QString());
    AddEntry(process, fekClose, QStringLiteral("CloseFinDocReestr"));
    process->Save();
    const TObjectID reestrProcess = Saved(process);
    // Each attempt gets a register of its own, since one that was closed could not serve for the
    // next. It is dated 1 April but covers March, where the registration date of the invoices,
    // 12.03.2026, falls.
    const auto reestr = [&] {
        auto doc = MakeOwned(New<TpdFinDocReestr>());
        doc->SetFlowProcessInID(reestrProcess);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(Day(2026, 4, 1));
        doc->SetPeriod(2026, 3);
        doc->Save();
        return doc;
    };
    QStringList progress;
    session->OnProgress = [&](TDMSession *, const QString &caption, int position, quint16 percent, bool &) {
        progress << QStringLiteral("%1|%2|%3").arg(caption).arg(position).arg(percent);
    };

    // An empty period with an empty queue: nothing is asked or shown.
    auto empty = reestr();
    ASSERT_TRUE(empty->Close());
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(progress.isEmpty());

    // Two invoices registered in March, queued and exported.
    const TObjectID invoiceProcess = InvoiceProcess("TpdFinAccountBy", {});
    // The statuses 4 and 3 are written straight to the rows, so no flow step runs on the invoices
    // beforehand. Both have to be picked up: the accepted register reports two documents.
    for (int i = 0; i < 2; ++i) {
        auto account = Invoice<TpdFinAccountBy>(invoiceProcess);
        account->Save();
        Exec(QStringLiteral("update fin_account set status = %1 where acc_id = %2")
                 .arg(i == 0 ? 4 : 3)
                 .arg(IDToStr(account->GetID())));
    }
    Exec(QStringLiteral("insert into flow_export (id, doc_id) values (9500, 1)"));
    const QString question = QStringLiteral(": Очередь на экспорт не пуста. \r\nПродолжение работы приведёт к "
                                            "удалению документов из очереди. Продолжить?");

    // A refusal has to end Close with an error and leave everything as it was: the queue row, the
    // status and the silent progress display.
    dialogs.answers << mrNo;
    auto declined = reestr();
    EXPECT_FALSE(ErrorOf([&] { declined->Close(); }).isEmpty());
    EXPECT_EQ(dialogs.questions, QStringList{question});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from flow_export")).toInt(), 1);
    // The register is loaded again, so the status compared is the stored one and not that of the
    // object in memory.
    EXPECT_EQ(MakeOwned(TPDObject::CreateById<TpdFinDocReestr>(session, declined->GetID()))->ProcessStatusID(),
              FlowStatus::InWork);
    EXPECT_TRUE(progress.isEmpty());

    dialogs.answers << mrYes;
    auto accepted = reestr();
    ASSERT_TRUE(accepted->Close());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from flow_export")).toInt(), 0);
    // The percentage is the position over the number of documents: 1 of 2 gives 50, 2 of 2 gives
    // 100. The last report, an empty caption with zeros, ends the display.
    EXPECT_EQ(progress,
              (QStringList{QStringLiteral("Повторное закрытие счетов -  документов.|1|50"),
                           QStringLiteral("Повторное закрытие счетов -  документов.|2|100"), QStringLiteral("|0|0")}));
    EXPECT_TRUE(static_cast<bool>(session->OnProgress)) << "the display is given back";
    // The callback refers to the local list of this test, so it is taken off before that list goes
    // out of scope.
    session->OnProgress = nullptr;
}

// A one-line money document rebuilds its line from the head on each save.
TEST_F(MoneyProcsTest, AOneLineDocumentKeepsOneLineBuiltFromItsHead)
{
    // The debt is in another currency than the document and starts with type_opl 1, while the head
    // has 0. Both differences are needed for the check of info and type_opl at the end.
    Exec(QStringLiteral("insert into money_control (money_control_id, org_id, org_sobstv_id, currency_id, "
                        "psum_account, type_dk, type_opl) values (8890, %1, %2, -840, -100, 1, 1)")
             .arg(IDToStr(counterparty), IDToStr(own)));
    auto doc = MakeOwned(New<TpdFinMoneyDoc2>());
    doc->SetFlowProcessInID(incoming);
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->SetDat(Day(2026, 3, 10));
    doc->SetCurrencyId(BYN);
    doc->SetOrgId(counterparty);
    doc->SetOrgSobstvID(own);
    doc->SetTypeOpl(0);
    doc->SetFinArticleID(articleA);
    doc->SetPsum(50);
    doc->Save();
    auto *first = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
    first->SetLoading(true);
    first->SetMoneyControlId(TObjectID::fromInt(8890));
    first->SetLoading(false);
    doc->Save();
    // The second round shows that a rebuild replaces the line: one that appended would give a
    // count of 2, and one that started from nothing would lose debt 8890.
    for (int save = 0; save < 2; ++save) {
        RebuildSingleMoneyLine(doc.get());
        doc->Save();
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) || ':' || max(cast(psum_in as integer)) || ':' || "
                                   "max(money_control_id) || ':' || max(fin_article_id) from fin_money_doc_contract "
                                   "where money_doc_id = ") +
                    IDToStr(doc->GetID()))
                  .toString(),
              QStringLiteral("1:50:8890:") + IDToStr(articleA));
    EXPECT_EQ(Value(QStringLiteral("select info || ':' || type_opl from money_control where money_control_id = 8890"))
                  .toString(),
              QStringLiteral("50/1:0"))
        << "the debt in another currency keeps the sum and rate; it takes the payment kind";
    EXPECT_DOUBLE_EQ(doc->PsumDoc(), 50);
    EXPECT_FALSE(CashRestBelowZero(doc.get()));
}

TEST_F(MoneyProcsTest, ACashRestBelowZeroAtFiveDecimalsIsReported)
{
    struct Case
    {
        double psum;
        int typeOpl;
        bool below;
    };
    // With no money received, paying out 0.01 leaves a rest of -0.01, which is reported. 0.000004
    // becomes zero at five decimals and is not. The third case pays the same 0.01 with the other
    // payment kind, which does not touch the cash rest.
    for (const Case c : {Case{0.01, 0, true}, Case{0.000004, 0, false}, Case{0.01, 1, false}}) {
        auto doc = MakeOwned(New<TpdFinMoneyDoc2Out>());
        doc->SetFlowProcessInID(outgoing);
        doc->SetDat(Day(2026, 3, 10));
        doc->SetCurrencyId(BYN);
        doc->SetOrgSobstvID(own);
        doc->SetTypeOpl(c.typeOpl);
        doc->SetLoading(true);
        doc->SetPsum(c.psum);
        doc->SetLoading(false);
        // The sum was set under the loading flag, so the document's total is worked out by this
        // explicit call before the cash rest is checked.
        doc->UpdatePsumDoc();
        EXPECT_EQ(CashRestBelowZero(doc.get()), c.below) << c.psum << " " << c.typeOpl;
    }
}
