// Re-opening through the engine, in one transaction as the journal does:
// the penalty lines a payment made, the debt records of first-generation
// statements, of invoices and of proformas; each refusal leaves the
// database as it was.

#include "moneyold/money_old_fixture.h"

#include "findoc/fin_findoc.h"
#include "fine/fin_fine_doc.h"
#include "fine/fin_fine_fee.h"
#include "fw_errors.h"
#include "model/flow_registry.h"
#include "script/shared_data.h"

namespace {

// Builds a process whose re-opening runs one procedure, puts a closed document into it and
// re-opens that document through doc->Open(). Tests then compare statuses, row counts and the
// error text or notice with what is expected.
class ReopenTest : public MoneyOldTest
{
protected:
    void SetUp() override
    {
        MoneyOldTest::SetUp();
        // A notice is kept as one string, title|text|icon, so a test can compare the whole list at
        // once and also see that no other notice came.
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            hints << title + QLatin1Char('|') + text + QLatin1Char('|') + QString::number(icon);
        });
        // The penalty process is looked up by its code and not created here; FineDoc puts its
        // documents into it.
        TFWPtr<TpdProcessIn> fine(TpdProcessIn::CreateByKod(session, QString::fromLatin1(FinePenaltyProcessKod)));
        fineProcess = fine->GetID();
    }

    void TearDown() override
    {
        // The handler captures this fixture, so it is removed before the base class is torn down.
        // Left in place, it would write into a destroyed object at the next notice.
        SetTrayHintHandler(nullptr);
        MoneyOldTest::TearDown();
    }

    // A process of the class whose re-opening runs the one procedure.
    TObjectID OpenProcess(const char *kod, const char *pdClass, const char *proc)
    {
        auto *process = NewProcess(QString::fromLatin1(kod), 12, QString::fromLatin1(pdClass), QString());
        AddEntry(process, fekOpen, QString::fromLatin1(proc));
        process->Save();
        return Saved(process);
    }

    // Re-opens the stored document in a transaction of its own, committed
    // when the re-opening goes through; the error that stopped it, if any.
    template<class T>
    QString Reopen(TObjectID id)
    {
        // What the test prepared is committed first, so that undoing a failed re-opening takes
        // back the re-opening alone and not the test's own documents.
        session->Commit();
        TTransactionGuard transaction(session);
        try {
            // The document is read inside the transaction, so it carries the bindings that the
            // tests write by SQL after saving.
            TFWPtr<T> doc(TPDObject::CreateById<T>(session, id));
            doc->Open();
            transaction.Commit();
        } catch (const Exception &error) {
            // Returning from here skips the Commit, and the refusal tests rely on the guard then
            // undoing what the procedure had already done.
            return error.message();
        }
        // An empty text means only that nothing was thrown. A paid invoice also ends here, with a
        // notice and its status still 2, so callers have to check the status as well.
        return QString();
    }

    // The status is compared as text, so a row that does not exist gives an empty string and fails
    // the check instead of passing for some number. Table and key names go into the SQL as they
    // are.
    QString Status(const char *table, const char *key, TObjectID id)
    {
        return Value(QStringLiteral("select status from %1 where %2 = %3")
                         .arg(QLatin1String(table), QLatin1String(key), IDToStr(id)))
            .toString();
    }

    int Count(const QString &table, const QString &where)
    {
        return Value(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
    }

    // The sum is given as a positive number and stored negative: Debt(70) makes a record of -70. A
    // filled idAccount is what makes it an invoice's record; the contract is set only when one is
    // given.
    TObjectID Debt(double sum, TObjectID idAccount = TObjectID(), TObjectID contract = TObjectID())
    {
        auto record = MakeOwned(New<TpdMoneyControl>());
        record->SetTypeDKFull(1);
        record->SetOrgID(counterparty);
        record->SetCurrencyId(BYN);
        record->SetDatInvoice(Day(2026, 2, 1));
        record->SetPsumAccount(-sum);
        record->SetIdAccount(idAccount);
        if (!contract.isNull())
            record->SetContractId(contract);
        record->SetNumDoc(QStringLiteral("С-1"));
        record->Save();
        return record->GetID();
    }

    // A penalty document in the status with one line per payment line
    // given and one line of its own charging.
    TObjectID FineDoc(TObjectID status, const QList<TObjectID> &paymentLines, TObjectID debt = TObjectID())
    {
        auto doc = MakeOwned(New<TpdFinMoneyFineDoc>());
        doc->SetFlowProcessInID(fineProcess);
        doc->SetProcessStatusID(status);
        doc->SetOrgId(counterparty);
        doc->SetCurrencyId(BYN);
        doc->SetDat(Day(2026, 3, 1));
        doc->SetNum(9);
        // Each payment line given gets a penalty of 5, and the document's own line below has 3.
        // With one payment line the penalties add up to 8, and to 3 once that line is deleted.
        for (TObjectID paymentLine : paymentLines) {
            auto *line = static_cast<TpdFinMoneyFineLine *>(doc->GetLines()->Append());
            line->SetMoneyDocContractId(paymentLine);
            line->SetMoneyControlId(debt);
            line->SetPsumFine(5);
            line->SetPsumOpl(40);
        }
        // This line has no payment line behind it, so it must survive the re-opening of any
        // payment. It is what the row counts and totals of the tests are measured by.
        auto *own = static_cast<TpdFinMoneyFineLine *>(doc->GetLines()->Append());
        own->SetPsumFine(3);
        // The totals are stored with the payment lines counted in, so a later total of 3 can only
        // come from a new calculation.
        doc->RecalcTotals();
        doc->Save();
        return doc->GetID();
    }

    TObjectID fineProcess;
    // Notices in the order they came, written by the handler set in SetUp.
    QStringList hints;
};

// A payment's penalty line goes with its re-opening and the penalty
// document's totals follow, unless the penalty document is closed (2) or
// exported (4): then nothing of the re-opening stays.
TEST_F(ReopenTest, PaymentPenaltyLinesGoUnlessThePenaltyDocumentIsClosed)
{
    const TObjectID payments = OpenProcess("P2", "TpdFinMoneyDoc2", "OpenFinMoneyDoc2Org4FineLine");
    struct Case
    {
        int status;
        bool refused;
    };
    // Each status gets a payment and a penalty document of its own, so a refused pass leaves
    // nothing behind that the next one could trip over.
    for (const Case c :
         {Case{1, false}, Case{2, true}, Case{3, false}, Case{4, true}, Case{5, false}, Case{6, false}}) {
        auto doc = Doc<TpdFinMoneyDoc2>();
        doc->SetFlowProcessInID(payments);
        doc->SetProcessStatusID(FlowStatus::Closed);
        for (double sum : {40.0, 60.0}) {
            auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
            line->SetPsumIn(sum);
            line->SetCurrencyId(BYN);
        }
        doc->Save();
        // The identifier is taken after the Save that stores the line. Only the line of 40 gets a
        // penalty; the line of 60 has none and must not get in the way of the re-opening.
        const TObjectID paid = doc->GetLines()->GetItem(0)->GetID();
        const TObjectID fine = FineDoc(TObjectID::fromInt(c.status), {paid});
        const QString fineLines = QStringLiteral("fin_money_fine_doc_id = ") + IDToStr(fine);

        const QString error = Reopen<TpdFinMoneyDoc2>(doc->GetID());
        if (c.refused) {
            EXPECT_EQ(error, QStringLiteral("Документ по пени закрыт. Возобновление невозможно.")) << c.status;
            EXPECT_EQ(Status("fin_money_doc", "money_doc_id", doc->GetID()), QStringLiteral("2")) << c.status;
            // Both lines are still there, the one for the payment and the document's own, so the
            // refusal has deleted neither.
            EXPECT_EQ(Count(QStringLiteral("fin_money_fine_line"), fineLines), 2) << c.status;
        } else {
            EXPECT_EQ(error, QString()) << c.status;
            EXPECT_EQ(Status("fin_money_doc", "money_doc_id", doc->GetID()), QStringLiteral("1")) << c.status;
            EXPECT_EQ(Count(QStringLiteral("fin_money_fine_line"), fineLines), 1) << c.status;
            EXPECT_EQ(Count(QStringLiteral("fin_money_fine_line"),
                            QStringLiteral("money_doc_contract_id = ") + IDToStr(paid)),
                      0)
                << c.status;
            EXPECT_EQ(Value(QStringLiteral("select cast(psum_fine as integer) from fin_money_fine_doc where "
                                           "fin_money_fine_doc_id = ") +
                            IDToStr(fine))
                          .toInt(),
                      3)
                << "the totals follow the remaining line, status " << c.status;
        }
    }
}

// A first-generation statement: its penalty lines (also those of no
// penalty document), then the debt records its lines made. A record of an
// invoice, or one a payment still uses, refuses the whole re-opening.
TEST_F(ReopenTest, StatementDebtRecordsGoOrRefuseTheReopening)
{
    const TObjectID statements = OpenProcess("DK", "TpdBankDK", "OpenFinMoneyDoc4FineLine");
    // Makes a closed statement with one line of 40 and binds that line to the debt record by SQL
    // after the Save. The re-opening meets the binding because Reopen reads the document anew.
    // Returns the identifiers of the document and of its line.
    auto statement = [&](TObjectID record) {
        auto doc = OldDoc<TpdBankDK>();
        doc->SetFlowProcessInID(statements);
        doc->SetProcessStatusID(FlowStatus::Closed);
        auto *line = AddLine<TpdBankDKContract>(doc.get(), 40, 0, contractByn);
        doc->Save();
        Exec(QStringLiteral("update fin_money_doc_contract set money_control_id = %1 where money_doc_id = %2")
                 .arg(IDToStr(record), IDToStr(doc->GetID())));
        return std::make_pair(doc->GetID(), line->GetID());
    };
    // A penalty line that belongs to no penalty document. It takes the payment line's identifier
    // as its own key, so it can be called once for a payment line; a second call would repeat the
    // key.
    auto freeFineLine = [&](TObjectID paymentLine) {
        Exec(QStringLiteral("insert into fin_money_fine_line (fin_money_fine_line_id, money_doc_contract_id, "
                            "psum_fine) values (%1, %1, 1)")
                 .arg(IDToStr(paymentLine)));
    };

    // The debt record is free: it goes, the line is unbound, the free
    // penalty line goes too.
    const TObjectID free = Debt(40);
    const auto [okDoc, okLine] = statement(free);
    freeFineLine(okLine);
    EXPECT_EQ(Reopen<TpdBankDK>(okDoc), QString());
    EXPECT_EQ(Status("fin_money_doc", "money_doc_id", okDoc), QStringLiteral("1"));
    EXPECT_EQ(Count(QStringLiteral("money_control"), QStringLiteral("money_control_id = ") + IDToStr(free)), 0);
    EXPECT_EQ(
        Count(QStringLiteral("fin_money_fine_line"), QStringLiteral("money_doc_contract_id = ") + IDToStr(okLine)), 0);
    EXPECT_FALSE(session->SilentErrors) << "the silent flag is lowered again";

    // An invoice's record.
    const TObjectID invoice = Debt(50, TObjectID::fromInt(4711));
    const auto [invoiceDoc, invoiceLine] = statement(invoice);
    freeFineLine(invoiceLine);
    EXPECT_EQ(Reopen<TpdBankDK>(invoiceDoc), QStringLiteral("Возобновление работы невозможно."));

    // A record another payment line still points at.
    const TObjectID used = Debt(60);
    const auto [usedDoc, usedLine] = statement(used);
    // The second statement is made only for its line, which keeps pointing at the same record
    // while the first statement is re-opened. Its identifiers are not needed.
    statement(used);
    EXPECT_EQ(Reopen<TpdBankDK>(usedDoc),
              QStringLiteral("Записи таблицы баланса используются.\nВозобновление работы невозможно."));
    EXPECT_FALSE(session->SilentErrors);

    // Both refusals have to leave the same state: the statement closed, the debt record in its
    // table and the line still bound to it.
    for (const auto &[doc, record] : {std::make_pair(invoiceDoc, invoice), std::make_pair(usedDoc, used)}) {
        EXPECT_EQ(Status("fin_money_doc", "money_doc_id", doc), QStringLiteral("2"));
        EXPECT_EQ(Count(QStringLiteral("money_control"), QStringLiteral("money_control_id = ") + IDToStr(record)), 1);
        EXPECT_EQ(
            Count(QStringLiteral("fin_money_doc_contract"),
                  QStringLiteral("money_doc_id = %1 and money_control_id = %2").arg(IDToStr(doc), IDToStr(record))),
            1)
            << "the line keeps its record";
    }
    EXPECT_EQ(
        Count(QStringLiteral("fin_money_fine_line"), QStringLiteral("money_doc_contract_id = ") + IDToStr(invoiceLine)),
        1)
        << "the penalty line deleted before the refusal is back";
}

// Adds financial documents that own a debt record, and payments on that record. Whether such a
// payment exists decides if a re-opened document leaves the balance or stays closed with a notice.
class AccountReopenTest : public ReopenTest
{
protected:
    // A closed financial document of the process, bound to a debt record
    // of its own on the contract, whose invoiced total carries the record.
    TObjectID Invoice(const char *proc, double sum)
    {
        // The process is made on the first call and reused while the procedure stays the same, so
        // the invoices of 70 and 30 in one test share it. Another procedure name gets a new
        // process. The QByteArray is compared by its text, not by pointer.
        if (process.isNull() || processProc != proc) {
            processProc = proc;
            process = OpenProcess(proc, "TpdFinDoc", proc);
        }
        auto doc = MakeOwned(New<TpdFinDoc>());
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::Closed);
        doc->SetDat(Day(2026, 3, 10));
        doc->SetNum(5);
        doc->SetCurrencyId(BYN);
        doc->SetOrgId(counterparty);
        doc->SetContractId(contractByn);
        // Two saves are needed because document and record point at each other: the first gives
        // the document the identifier that the record carries, the second stores the record's
        // identifier in the document.
        doc->Save();
        const TObjectID record = Debt(sum, doc->GetID(), contractByn);
        doc->SetMoneyControlId(record);
        doc->Save();
        // Lowers the contract's total by the sum, as the record itself is negative: an invoice of
        // 70 turns 0 into -70. Deleting the record then has to bring the total back to where it
        // was. The coalesce covers a contract with no total yet.
        Exec(QStringLiteral("update fin_contract set psum_doc = coalesce(psum_doc, 0) - %1 where "
                            "contract_id = %2")
                 .arg(sum)
                 .arg(IDToStr(contractByn)));
        return doc->GetID();
    }

    // A first-generation payment line on the record.
    void Pay(TObjectID record)
    {
        auto doc = OldDoc<TpdBankSrc>();
        AddLine<TpdBankSrcContract>(doc.get(), 10, 0, contractByn);
        doc->Save();
        // Bound by SQL once the line is stored; this row is what makes the record count as paid.
        Exec(QStringLiteral("update fin_money_doc_contract set money_control_id = %1 where money_doc_id = %2")
                 .arg(IDToStr(record), IDToStr(doc->GetID())));
    }

    // Reads the document from its identifier on each call, so the answer does not come from an
    // object the test still holds.
    TObjectID Bound(TObjectID doc)
    {
        return TFWPtr<TpdFinDoc>(TPDObject::CreateById<TpdFinDoc>(session, doc))->MoneyControlId();
    }

    double Invoiced()
    {
        return Value(QStringLiteral("select coalesce(psum_doc, 0) from fin_contract where contract_id = ") +
                     IDToStr(contractByn))
            .toDouble();
    }

    TObjectID process;
    QByteArray processProc;
};

TEST_F(AccountReopenTest, InvoiceLeavesTheBalanceOrStaysClosedWithANotice)
{
    // Taken before the invoice lowers the total, so the comparison after the re-opening covers the
    // whole way down by 70 and back.
    const double before = Invoiced();
    const TObjectID invoice = Invoice("OpenAccountDoc", 70);
    // Read before the re-opening, which clears the binding; afterwards the document could no
    // longer tell which record to look for.
    const TObjectID record = Bound(invoice);
    EXPECT_EQ(Reopen<TpdFinDoc>(invoice), QString());
    EXPECT_EQ(Status("dmFinDoc", "ID", invoice), QStringLiteral("1"));
    EXPECT_TRUE(Bound(invoice).isNull());
    EXPECT_EQ(Count(QStringLiteral("money_control"), QStringLiteral("money_control_id = ") + IDToStr(record)), 0);
    EXPECT_DOUBLE_EQ(Invoiced(), before) << "the contract's invoiced total loses the record's sum";
    EXPECT_TRUE(hints.isEmpty());

    const TObjectID paid = Invoice("OpenAccountDoc", 30);
    const TObjectID paidRecord = Bound(paid);
    Pay(paidRecord);
    // Taken after the second invoice has lowered the total by 30. The refused re-opening must keep
    // that 30 in place, where the successful one above gave its 70 back.
    const double invoiced = Invoiced();
    EXPECT_EQ(Reopen<TpdFinDoc>(paid), QString()) << "a refused invoice raises nothing";
    EXPECT_EQ(Status("dmFinDoc", "ID", paid), QStringLiteral("2"));
    EXPECT_EQ(Bound(paid), paidRecord);
    EXPECT_EQ(Count(QStringLiteral("money_control"), QStringLiteral("money_control_id = ") + IDToStr(paidRecord)), 1);
    EXPECT_DOUBLE_EQ(Invoiced(), invoiced) << "the refused deletion leaves the contract alone";
    // The list holds exactly one notice: the paid invoice gave it, and the earlier successful
    // re-opening added none.
    EXPECT_EQ(hints, QStringList{QStringLiteral(
                         "Внимание|По счёту была оплата. Возобновить работу с документом невозможно|1")});
    EXPECT_FALSE(session->SilentErrors);
}

// The same two outcomes as for an invoice, with the proforma's own notice text. The contract's
// total is not compared here.
TEST_F(AccountReopenTest, ProformaLeavesTheBalanceOrStaysClosedWithANotice)
{
    const TObjectID proforma = Invoice("OpenAccountProforma", 70);
    const TObjectID record = Bound(proforma);
    EXPECT_EQ(Reopen<TpdFinDoc>(proforma), QString());
    EXPECT_EQ(Status("dmFinDoc", "ID", proforma), QStringLiteral("1"));
    EXPECT_TRUE(Bound(proforma).isNull());
    EXPECT_EQ(Count(QStringLiteral("money_control"), QStringLiteral("money_control_id = ") + IDToStr(record)), 0);
    EXPECT_FALSE(session->SilentErrors) << "later statements are not silent";

    // The second document is paid, so its record has to stay bound to it and the status has to
    // stay 2, again without an error.
    const TObjectID paid = Invoice("OpenAccountProforma", 30);
    const TObjectID paidRecord = Bound(paid);
    Pay(paidRecord);
    EXPECT_EQ(Reopen<TpdFinDoc>(paid), QString());
    EXPECT_EQ(Status("dmFinDoc", "ID", paid), QStringLiteral("2"));
    EXPECT_EQ(Bound(paid), paidRecord);
    EXPECT_EQ(hints, QStringList{QStringLiteral("Внимание|По данной проформе проведена операция|1")});
    EXPECT_FALSE(session->SilentErrors);
}

} // namespace
