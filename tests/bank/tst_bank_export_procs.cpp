// The export procedures that closing a payment order or a bank statement
// runs through the flow engine: money documents from orders, primary
// documents from a statement's sides, money documents from lines and lines
// closed without a document.

#include "bank_fixture.h"

#include "fw_errors.h"
#include "model/flow_registry.h"
#include "moneydoc/fin_money_doc.h"
#include "orgs/fin_bank_serv.h"
#include "statements/bank_statement.h"

namespace {

// Closes orders and bank statements that belong to flow processes and checks, mostly by SQL
// counts, which documents the named export procedure made from them. A test creates the target
// process, then a source process whose export entry names the procedure and the target's code,
// ties a document to the source and saves it; Close then runs the procedure. Two tests also call
// the procedure directly through the factory. The two ledgers made in SetUp tell the sides of an
// entry apart: one belongs to the own account, the other to the statement's lines.
class BankExportProcs : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        ledger = NewLedger(QStringLiteral("5110"));
        otherLedger = NewLedger(QStringLiteral("9010"));
        // The bank service links the own rouble account with its ledger. An order knows only its
        // account, so this row is what lets an exported document find the ledger.
        auto service = MakeOwned(New<TpdBankServ>());
        service->SetKod(QStringLiteral("S1"));
        service->SetOrgID(own);
        service->SetBankAccId(accOwnByn);
        service->SetCurrencyID(BYN);
        service->SetBalanceArticleId(ledger);
        service->Save();
        // Committed, so that a rollback inside a test leaves the ledgers and the service in place.
        session->Commit();
    }

    // A process of the class whose closing runs the procedure into the
    // target process (none when the code is empty).
    TObjectID SourceProcess(const QString &kod, const QString &pdClass, const QString &proc, const QString &target,
                            const QString &info = QString())
    {
        TFWPtr<TpdProcessIn> process(NewProcess(kod, 46003, pdClass, QString()));
        TpdProcessOut *entry = AddEntry(process.get(), fekExport, proc);
        entry->SetInExt(1);
        // The target is stored as a code, not an ID, so a wrong code passes here unnoticed and is
        // refused only when a document is closed.
        entry->SetKodNextProcess(target);
        // The info text reaches the procedure as its line filter, for example "[KodExp]=60*"; by
        // default it is empty.
        entry->SetInfo(info);
        process->Save();
        session->Commit();
        return process->GetID();
    }

    // Makes the process that receives the exported documents; pdClass is the class of document to
    // be made. The returned ID is what tests look for in flow_process_in_id, and the code is what
    // SourceProcess must be given.
    TObjectID Target(const QString &kod, const QString &pdClass)
    {
        TFWPtr<TpdProcessIn> process(NewProcess(kod, 12007, pdClass, QString()));
        process->SetProcCreate(QStringLiteral("DefaultProcCreate"));
        process->Save();
        session->Commit();
        return process->GetID();
    }

    TFWPtr<TpdBankPdDocCur> OrderInProcess(TObjectID process, double summa)
    {
        auto order = NationalOrder();
        // The national order comes from the fixture already closed. It is put back in work because
        // the export is run by the step from work to closed.
        order->SetProcessStatusID(FlowStatus::InWork);
        order->SetFlowProcessInID(process);
        order->SetSumma(summa);
        order->SetPercentNds(20);
        order->Save();
        // The order is committed before it is closed, so a refused close can be rolled back to
        // this state.
        session->Commit();
        return order;
    }

    // Returns the statement unsaved, so that a test can append its lines first; the caller must
    // then save and commit before closing it.
    TFWPtr<TpdBankMoneyDoc> StatementIn(TObjectID process)
    {
        auto statement = MakeOwned(New<TpdBankMoneyDoc>());
        statement->SetDat(Day(2026, 3, 12));
        // The number is text here, but the primary documents made from the statement are expected
        // to hold 31 in num_reg.
        statement->SetNumStr(QStringLiteral("31"));
        statement->SetBankAccId(accOwnByn);
        statement->SetBalArtId(ledger);
        statement->SetFlowProcessInID(process);
        statement->SetProcessStatusID(FlowStatus::InWork);
        return statement;
    }

    // Appends a line to the statement, which keeps it and saves it with itself; the returned
    // pointer is not the caller's to free. The amounts are debit, then credit.
    TpdBankMoneyLine *Line(TpdBankMoneyDoc *statement, TObjectID org, double dt, double kt,
                           const QString &kodExp = QString())
    {
        auto *line = static_cast<TpdBankMoneyLine *>(statement->BankLines()->Append());
        // A null organisation and zero amounts are left unset instead of being stored, so the
        // procedures meet lines with truly missing values.
        if (!org.isNull())
            line->SetOrgId(org);
        if (dt != 0)
            line->SetPsumObDt(dt);
        if (kt != 0)
            line->SetPsumObKt(kt);
        // The line gets the second ledger, while the statement has the first, so swapped sides in
        // an exported detail would show.
        line->SetFinBalanceId(otherLedger);
        line->SetKodExp(kodExp);
        return line;
    }

    // The format must hold a single %1, which takes the ID as text.
    QString Where(const char *format, TObjectID id) { return QString::fromUtf8(format).arg(IDToStr(id)); }

    TObjectID ledger;
    TObjectID otherLedger;
};

} // namespace

TEST_F(BankExportProcs, TheProceduresAreRegisteredWithTheirCaptionsAndClasses)
{
    struct Case
    {
        const char *name;
        const char *caption;
        const TPDClass *cls;
    };
    // ExportDocPP is the exception: registered with no caption, no class and no revision. The
    // others have all three.
    const Case cases[] = {
        {"ExportDocPP", "", nullptr},
        {"ExportDoc2PP", "Экспорт платежного поручения", &TpdBankPdDoc::Class()},
        {"ExportFinMoneyBankDocDt", "Создание п/д для выписки банка дебет", &TpdBankMoneyDoc::Class()},
        {"ExportFinMoneyBankDocKt", "Создание п/д для выписки банка кредит", &TpdBankMoneyDoc::Class()},
        {"ExportBankToMoneyDoc2In", "Создание денежного документа для выписки банка", &TpdBankMoneyDoc::Class()},
        {"ExportBankToMoneyDoc2Out", "Создание денежного документа для выписки банка расход",
         &TpdBankMoneyDoc::Class()},
        {"ExportBankToEmpty", "Закрытие линии выписки без создания денежного документа", &TpdBankMoneyDoc::Class()},
    };
    TFlowExportFactory *factory = TFlowExportFactory::Instance();
    for (const Case &c : cases) {
        const int index = factory->IndexOf(QString::fromLatin1(c.name));
        // The assertion stops the test on a missing name, before a negative index could reach
        // Item.
        ASSERT_GE(index, 0) << c.name;
        const TFlowItem *item = factory->Item(index);
        EXPECT_EQ(item->Caption, QString::fromUtf8(c.caption)) << c.name;
        // Classes are compared by address: each has one descriptor, returned by Class().
        EXPECT_EQ(item->PDClass, c.cls) << c.name;
        EXPECT_EQ(item->Revision, c.cls ? QStringLiteral("$Revision:1.0$") : QString()) << c.name;
    }
}

TEST_F(BankExportProcs, AnOrderBecomesAStatementDocumentWithItsContracts)
{
    const TObjectID target = Target(QStringLiteral("DK"), QStringLiteral("TpdBankDK"));
    auto order = OrderInProcess(SourceProcess(QStringLiteral("PP1"), QStringLiteral("TpdBankPdDocCur"),
                                              QStringLiteral("ExportDocPP"), QStringLiteral("DK")),
                                300);
    // Two contracts of 100 and 200 together cover the order's 300, so the export has to make one
    // document with two contract rows.
    for (double part : {100.0, 200.0}) {
        auto contract = MakeOwned(New<TpdContract>());
        contract->InitNew();
        contract->SetOrgKontrID(orgBy);
        contract->SetNumContract(QString::number(part));
        contract->SetDat(Day(2026, 1, 1));
        contract->Save();
        auto link = MakeOwned(New<TpdBankDocAndFinContract>());
        link->SetPdDocId(order->GetID());
        link->SetContractId(contract->GetID());
        link->SetPercentNds(20);
        link->SetPsumCur(part);
        link->Save();
    }
    session->Commit();
    ASSERT_TRUE(order->Close());
    session->Commit();

    // Stops here unless there is exactly one document, because the next query reads an ID without
    // any condition.
    ASSERT_EQ(Rows(QStringLiteral("fin_money_doc")), 1);
    const TObjectID money =
        TObjectID::fromInt(Scalar(QStringLiteral("select money_doc_id from fin_money_doc")).toLongLong());
    // Closing writes the new document's ID into the order, the link by which the order finds what
    // was made from it.
    EXPECT_EQ(order->DocID(), money);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc"),
                   Where("psum = 300 and num = 17 and status = 5 and flow_process_in_id = %1", target)),
              1);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc"), Where("bank_acc_id = %1", accOwnByn)), 1);
    EXPECT_EQ(
        Scalar(QStringLiteral("select count(*) from fin_money_doc_contract where psum_out in (100, 200)")).toInt(), 2);
    // The tax is compared as a total with that of the order's contract links, so it must be
    // carried over without gain or loss.
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select sum(psum_nds) from fin_money_doc_contract")).toDouble(),
                     Scalar(QStringLiteral("select sum(psum_nds) from bank_doc_and_fin_contract")).toDouble());
}

TEST_F(BankExportProcs, AnOrderBecomesABankMoneyDocumentOnItsAccountsLedger)
{
    const TObjectID target = Target(QStringLiteral("RAZN"), QStringLiteral("TpdFinMoneyDoc2Bank"));
    auto order = OrderInProcess(SourceProcess(QStringLiteral("PP2"), QStringLiteral("TpdBankPdDocCur"),
                                              QStringLiteral("ExportDoc2PP"), QStringLiteral("RAZN")),
                                150);
    ASSERT_TRUE(order->Close());
    session->Commit();
    // The document is loaded by the ID that closing left in the order.
    auto money = MakeOwned(TPDObject::CreateById<TpdFinMoneyDoc2Bank>(session, order->DocID()));
    EXPECT_DOUBLE_EQ(money->Psum(), 150);
    // The document sum is negative because the order pays money out; the plain sum and the
    // remainder keep the positive 150.
    EXPECT_DOUBLE_EQ(money->PsumDoc(), -150);
    EXPECT_DOUBLE_EQ(money->PSumOst(), 150);
    EXPECT_EQ(money->ProcessStatusID(), FlowStatus::Imported);
    EXPECT_EQ(money->FlowProcessInID(), target);
    EXPECT_EQ(money->ParentDocId(), order->GetID());
    // The order names no ledger itself; it is found through the bank service that SetUp made for
    // the own account.
    EXPECT_EQ(money->FinBalanceID(), ledger) << "the account's bank service";
    EXPECT_EQ(money->OrgSobstvID(), own) << "an order without payer pays from the own organisation";
    // This is the receiver's account, not the own account the money leaves.
    EXPECT_EQ(money->BankAccOrgId(), accBy);
    EXPECT_EQ(money->TypeOpl(), 1);
}

TEST_F(BankExportProcs, AnOrderWithoutTargetProcessIsRefusedAndLeavesNothing)
{
    // No process has the code NO_SUCH, and creating the source process does not notice it.
    auto order = OrderInProcess(SourceProcess(QStringLiteral("PP3"), QStringLiteral("TpdBankPdDocCur"),
                                              QStringLiteral("ExportDoc2PP"), QStringLiteral("NO_SUCH")),
                                150);
    try {
        order->Close();
        FAIL() << "no target process";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неправильно задан код бизнес-процесса!"));
    }
    // Ends the failed transaction before the table is read, so the counts show the committed
    // state.
    session->Rollback();
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 0);
    // The order is still in work and has no document, so it can be closed again once the code is
    // corrected.
    EXPECT_EQ(Rows(QStringLiteral("bank_pd_doc"), QStringLiteral("status = 1 and doc_id is null")), 1);
}

TEST_F(BankExportProcs, AStatementSideBecomesOnePrimaryDocumentPerOrganisation)
{
    const TObjectID target = Target(QStringLiteral("PD_DT"), QStringLiteral("TpdPrimaryDoc"));
    auto statement = StatementIn(SourceProcess(QStringLiteral("VB_DT"), QStringLiteral("TpdBankMoneyDoc"),
                                               QStringLiteral("ExportFinMoneyBankDocDt"), QStringLiteral("PD_DT")));
    // Organisations B, A, B: sorted A, B, B; a credit line and an empty one
    // make nothing.
    const TObjectID a = orgBy < orgRu ? orgBy : orgRu;
    const TObjectID b = orgBy < orgRu ? orgRu : orgBy;
    // B's two lines are kept apart by A's, so they come together in one document only if the lines
    // are sorted first.
    Line(statement.get(), b, 10, 0);
    Line(statement.get(), a, 20, 0);
    Line(statement.get(), b, 30, 0);
    // This line has only a credit amount, so the debit procedure passes over it and A's total
    // stays at 20.
    Line(statement.get(), a, 0, 99);
    // A debit line without organisation is not dropped: it gets a document whose supplier is null.
    Line(statement.get(), TObjectID(), 5, 0);
    statement->Save();
    session->Commit();
    ASSERT_TRUE(statement->Close());
    session->Commit();

    // Three documents come from four debit lines: one for A, one for B with both its lines, and
    // one without organisation.
    ASSERT_EQ(Rows(QStringLiteral("fin_primary_doc"), Where("flow_process_in_id = %1", target)), 3);
    EXPECT_EQ(Rows(QStringLiteral("fin_primary_doc"), Where("status = 5 and doc_id = %1", statement->GetID())), 3);
    // Gives the number of details and their sum as one string: for B, 10 and 30 make
    // "2:40.000000". A null organisation needs "is null", since SQL equality never matches null.
    auto details = [&](TObjectID org) {
        return Scalar(QStringLiteral("select count(*) || ':' || sum(d.psum) from fin_primary_doc_detail d join "
                                     "fin_primary_doc p on p.primary_doc_id = d.primary_doc_id where %1")
                          .arg(org.isNull() ? QStringLiteral("p.org_sup_id is null")
                                            : QStringLiteral("p.org_sup_id = ") + IDToStr(org)))
            .toString();
    };
    EXPECT_EQ(details(a), QStringLiteral("1:20.000000"));
    EXPECT_EQ(details(b), QStringLiteral("2:40.000000"));
    EXPECT_EQ(details(TObjectID()), QStringLiteral("1:5.000000")) << "a line without organisation";
    // The own organisation receives, the line's organisation supplies, and the statement's number
    // is passed on to each document.
    EXPECT_EQ(Rows(QStringLiteral("fin_primary_doc"), Where("org_rec_id = %1 and num_reg = 31", own)), 3);
    // The statement's ledger stands on one side and the line's on the other in each of the four
    // details.
    EXPECT_EQ(Rows(QStringLiteral("fin_primary_doc_detail"),
                   QStringLiteral("balance_article_sr_id = %1 and balance_article_ob_id = %2")
                       .arg(IDToStr(ledger), IDToStr(otherLedger))),
              4);
}

TEST_F(BankExportProcs, TheCreditSideOfADebitStatementMakesNothing)
{
    Target(QStringLiteral("PD_KT"), QStringLiteral("TpdPrimaryDoc"));
    auto statement = StatementIn(SourceProcess(QStringLiteral("VB_KT"), QStringLiteral("TpdBankMoneyDoc"),
                                               QStringLiteral("ExportFinMoneyBankDocKt"), QStringLiteral("PD_KT")));
    // The only line is a debit one, so the credit procedure finds nothing to do; the statement
    // must still close without an error.
    Line(statement.get(), orgBy, 10, 0);
    statement->Save();
    session->Commit();
    ASSERT_TRUE(statement->Close());
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_primary_doc")), 0);
}

TEST_F(BankExportProcs, LinesBecomeMoneyDocumentsOnceAndOnlyWhenAccepted)
{
    SetMol(session, TFWPtr<TPDObject>(TPDObject::CreateById<TpdEmployes>(session, mol)).get());
    const TObjectID target = Target(QStringLiteral("RAZN_IN"), QStringLiteral("TpdFinMoneyDoc2Bank"));
    // The last argument is the filter: it accepts lines whose KodExp begins with 60.
    const TObjectID process = SourceProcess(QStringLiteral("VB_IN"), QStringLiteral("TpdBankMoneyDoc"),
                                            QStringLiteral("ExportBankToMoneyDoc2In"), QStringLiteral("RAZN_IN"),
                                            QStringLiteral("[KodExp]=60*"));
    auto statement = StatementIn(process);
    // Three lines, one result: 6010 passes the filter with a debit amount, 90 fails the filter,
    // and 6020 passes it but has only a credit amount.
    Line(statement.get(), orgBy, 10, 0, QStringLiteral("6010;"));
    Line(statement.get(), orgBy, 20, 0, QStringLiteral("90;"));
    Line(statement.get(), orgBy, 0, 30, QStringLiteral("6020;"));
    statement->Save();
    session->Commit();
    ASSERT_TRUE(statement->Close());
    session->Commit();
    EXPECT_EQ(
        Rows(QStringLiteral("fin_money_doc"), Where("psum = 10 and status = 5 and flow_process_in_id = %1", target)),
        1);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 1);
    // The mark is set on the line that became a document and not on the two passed over.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("is_exported = 1")), 1);

    // Running the procedure again makes no second document.
    TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportBankToMoneyDoc2In"), session,
                                                  QStringLiteral("[KodExp]=60*"), nullptr, statement->GetID(), target,
                                                  nullptr);
    session->Commit();
    // The line of 10 still matches the filter on the second run, so an unchanged count shows that
    // an exported line is not taken twice.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 1);
}

TEST_F(BankExportProcs, EmptyExportMarksOnlyTheAcceptedLines)
{
    // The statement has no process, because the procedure is called directly and needs no target
    // either.
    auto statement = StatementIn(TObjectID());
    Line(statement.get(), orgBy, 10, 0, QStringLiteral("6010;"));
    Line(statement.get(), orgBy, 20, 0, QStringLiteral("90;"));
    statement->Save();
    session->Commit();
    const TObjectID result = TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportBankToEmpty"), session,
                                                                           QStringLiteral("[KodExp]=60*"), nullptr,
                                                                           statement->GetID(), TObjectID(), nullptr);
    session->Commit();
    // No new document exists to be returned, so the result is the statement's own ID.
    EXPECT_EQ(result, statement->GetID());
    // The two counts work as a pair: the first finds the line of 10 marked, the second shows that
    // no other line is.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("is_exported = 1 and psum_ob_dt = 10")), 1);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("is_exported = 1")), 1);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 0);
}
