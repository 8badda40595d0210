// A document's debt record on an embedded database: what saving it writes
// into the record, the record it continues and the contract; the two checks
// that stop it before any write; saving it again; taking it off the balance
// with its contract, including a deletion the database refuses.

#include "money_fixture.h"

#include "contracts/fin_contract.h"
#include "document/flow_dm_doc.h"
#include "model/flow_books.h"
#include "processes/fin_process.h"
#include "shell_session.h"
#include "sql/sd_session.h"
#include "sql/sql_session.h"

namespace {

// A document of a process; the record needs no more of it.
class TpdMoneyTestDoc : public TpdFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdMoneyTestDoc, TpdFlowDoc)

protected:
    TpdMoneyTestDoc() = default;
};

// Maps the test document to a table name. No row is ever stored under it here: the name matters
// because a saved debt record keeps it, in upper case, as MONEY_TEST_DOC.
class TdmMoneyTestDoc : public TSQLpdFlowDoc3
{
    Q_GADGET
    FW_DM_CLASS(TdmMoneyTestDoc)

public:
    QString GetTableName() override { return QStringLiteral("money_test_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("money_test_doc_id"); }

protected:
    explicit TdmMoneyTestDoc(TDMSession *session) : TSQLpdFlowDoc3(session) {}
};

// Collects database errors as text instead of showing them, so a test can count them and TearDown
// can fail on one that nobody expected.
class TRecordingErrorUI : public IDBErrorUI
{
public:
    void ShowDatabaseError(TSDSession *, const Exception &error) override { shown << error.message(); }
    void FatalDatabaseError(const QString &message) override { fatal << message; }
    QStringList shown;
    QStringList fatal;
};

class MoneyOfDocument : public MoneyTest
{
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        // The session layer gets a pointer to a member of this fixture, so TearDown has to take it
        // away again before the fixture is destroyed.
        SetDBErrorUI(&dbErrors);
        // SetUp runs for every test, but the class registration must happen once per process; the
        // static initialiser runs the lambda on the first pass only.
        static const bool registered = [] {
            RegisterPDClass(TpdMoneyTestDoc::Class(), QString());
            TSQLObjectFactory::Instance()->RegisterClasses(TpdMoneyTestDoc::Class(), TdmMoneyTestDoc::Class());
            return true;
        }();
        Q_UNUSED(registered);
        kontr = MakeOwned(NewOrg(QStringLiteral("Клиент")))->GetID();
        other = MakeOwned(NewOrg(QStringLiteral("Другой")))->GetID();
        own = MakeOwned(NewOrg(QStringLiteral("Своя")))->GetID();

        auto article = MakeOwned(New<TpdArticle>());
        article->SetKod(QStringLiteral("A1"));
        article->SetName(QStringLiteral("Выручка"));
        article->Save();
        articleId = article->GetID();
        auto task = MakeOwned(New<TpdTask>());
        task->SetKod(QStringLiteral("12"));
        task->SetName(QStringLiteral("Продажи"));
        task->Save();
        // The two processes differ in their task alone: withTask passes the task check,
        // withoutTask fails it as long as RequireTask is set.
        withTask = NewFinProcess(QStringLiteral("P1"), task->GetID());
        withoutTask = NewFinProcess(QStringLiteral("P2"), TObjectID());
    }

    void TearDown() override
    {
        // An error still in the list fails the test, so a test that provokes one on purpose has to
        // clear the list before it ends.
        EXPECT_TRUE(dbErrors.shown.isEmpty()) << dbErrors.shown.join(QLatin1Char('\n')).toStdString();
        SetDBErrorUI(nullptr);
        MoneyTest::TearDown();
    }

    // The article given to the process here is where a saved record's article comes from: no test
    // puts one into the values, yet the first test expects articleId in the record.
    TObjectID NewFinProcess(const QString &kod, TObjectID task)
    {
        auto process = MakeOwned(NewProcess(kod, 0, QStringLiteral("TpdMoneyTestDoc"), QStringLiteral("F")));
        process->SetTaskID(task);
        process->Save();
        // The article is written by a plain update after Save, because the row must exist before
        // it can be updated.
        Exec(QStringLiteral("update flow_process_in set fin_article_id = %1 where id = %2")
                 .arg(IDToStr(articleId), IDToStr(process->GetID())));
        return process->GetID();
    }

    // A document of the process that is not stored: the record needs its
    // identifier, process and table only.
    TFWPtr<TpdMoneyTestDoc> Doc(TObjectID process, qint64 id = 501)
    {
        auto doc = MakeOwned(New<TpdMoneyTestDoc>());
        doc->SetFlowProcessInID(process);
        doc->SetID(ID(id));
        return doc;
    }

    // Makes a stored contract. With a parent the counterparty argument is ignored and only the
    // parent link is set; without one the counterparty goes on the contract itself. The invoiced
    // argument is the total that later saves and deletions move.
    TFWPtr<TpdContract> Contract(const QString &number, TObjectID counterparty, TObjectID parent = TObjectID(),
                                 double invoiced = 0)
    {
        auto contract = MakeOwned(New<TpdContract>());
        if (!parent.isNull())
            contract->SetParentId(parent);
        contract->InitNew();
        if (parent.isNull())
            contract->SetOrgKontrID(counterparty);
        contract->SetNumContract(number);
        contract->SetPSumAccount(invoiced);
        contract->Save();
        return contract;
    }

    // Reads the column and not the object, so a test can tell a total that reached the database
    // from one changed only in memory.
    double StoredInvoiced(TObjectID contract)
    {
        return Value(QStringLiteral("select psum_doc from fin_contract where contract_id = ") + IDToStr(contract))
            .toDouble();
    }
    int Records() { return Value(QStringLiteral("select count(*) from money_control")).toInt(); }
    // Kinds seen in these tests: 2 for a record nothing has continued, 0 once another record
    // continues it, 1 after that continuation has been deleted.
    int StoredDocType(TObjectID record)
    {
        return Value(QStringLiteral("select doc_type from money_control where money_control_id = ") + IDToStr(record))
            .toInt();
    }

    // A complete set of values that passes both checks when the organisation matches the contract
    // and the process has a task. Tests change single fields from here. RequireTask is on, so a
    // document of withoutTask is refused unless the test turns it off.
    TMoneyControlOfDoc Values(double sum, TObjectID org) const
    {
        TMoneyControlOfDoc values;
        values.OrgID = org;
        values.CurrencyID = ID(-933);
        values.PSum = sum;
        values.DatInvoice = Day(2024, 5, 6);
        values.NumDoc = QStringLiteral("17");
        values.Info = QStringLiteral("Счет 17");
        values.RequireTask = true;
        return values;
    }

    TRecordingErrorUI dbErrors;
    TObjectID kontr;
    TObjectID other;
    TObjectID own;
    TObjectID articleId;
    TObjectID withTask;
    TObjectID withoutTask;
};

} // namespace

TEST_F(MoneyOfDocument, SavingWritesTheRecordTheContractAndTheContinuedRecord)
{
    // The contract starts at 50 and not at zero, so the final figure shows that the sum was added
    // to the old total and did not replace it.
    auto contract = Contract(QStringLiteral("1"), kontr, TObjectID(), 50);
    const TObjectID proforma = NewRecord(kontr, 1, -70, Day(2024, 5, 1));
    auto doc = Doc(withTask);
    // Three decimals on purpose: the record must round the sum to -120.46, while the contract
    // moves by the unrounded -120.456.
    TMoneyControlOfDoc values = Values(-120.456, kontr);
    values.FineDatEnd = Day(2024, 6, 1);
    values.Fine = 0.1;
    values.FineMax = 30;
    values.X = 1;
    values.OrgSobstvID = own;
    values.TypeOpl = 2;
    values.Course = 1.5;
    values.ParentID = proforma;

    const TObjectID id = TpdMoneyControl::SaveMoneyControlOfDocument(1, contract.get(), doc.get(), values);
    auto record = MakeOwned(TPDObject::CreateById<TpdMoneyControl>(session, id));
    EXPECT_EQ(record->ArticleID(), articleId);
    EXPECT_EQ(record->ParentID(), proforma);
    EXPECT_EQ(record->CurrencyId(), ID(-933));
    EXPECT_DOUBLE_EQ(record->Course(), 1.5);
    EXPECT_DOUBLE_EQ(record->PsumAccount(), -120.46) << "rounded to the currency";
    EXPECT_EQ(record->X(), 1);
    EXPECT_EQ(record->OrgID(), kontr);
    EXPECT_EQ(record->TypeDKFull(), 1);
    EXPECT_EQ(record->FineDatEnd(), Day(2024, 6, 1));
    EXPECT_DOUBLE_EQ(record->Fine(), 0.1);
    EXPECT_DOUBLE_EQ(record->FineMax(), 30);
    EXPECT_EQ(record->ContractId(), contract->GetID());
    EXPECT_EQ(record->IdAccount(), ID(501));
    // The data class gives the name in lower case; the record holds it in upper case.
    EXPECT_EQ(record->TableName(), QStringLiteral("MONEY_TEST_DOC"));
    EXPECT_EQ(record->Info(), QStringLiteral("Счет 17"));
    EXPECT_EQ(record->NumDoc(), QStringLiteral("17"));
    EXPECT_EQ(record->DatInvoice(), Day(2024, 5, 6));
    EXPECT_EQ(record->FlowProcessInId(), withTask);
    EXPECT_EQ(record->OrgSobstvID(), own);
    EXPECT_EQ(record->TypeOpl(), 2);
    EXPECT_EQ(record->DocType(), 2);
    EXPECT_EQ(StoredDocType(proforma), 0) << "the continued record waits for its continuation";
    // 50 - 120.456 = -70.456. The tolerance of 1e-6 is tight enough to fail if the rounded -120.46
    // had been added, which would give -70.46.
    EXPECT_NEAR(StoredInvoiced(contract->GetID()), 50 - 120.456, 1e-6);
}

TEST_F(MoneyOfDocument, WithoutOwnOrganisationOrContractTheSessionsOrganisationAndNoContract)
{
    LoadSessionConstants(session);
    // The values below leave OrgSobstvID empty, so the organisation set on the session here is the
    // only source for the one expected in the record.
    SetOrg(session, MakeOwned(TPDObject::CreateById<TpdOrg>(session, own)).get());
    auto doc = Doc(withoutTask);
    TMoneyControlOfDoc values = Values(10, kontr);
    // Lets a process without a task through the check that refuses it in ARefusalWritesNothing.
    values.RequireTask = false;
    const TObjectID id = TpdMoneyControl::SaveMoneyControlOfDocument(2, nullptr, doc.get(), values);
    auto record = MakeOwned(TPDObject::CreateById<TpdMoneyControl>(session, id));
    EXPECT_EQ(record->OrgSobstvID(), own);
    EXPECT_TRUE(record->ContractId().isNull());
    EXPECT_EQ(record->TypeDKFull(), 2);
}

// Both refusals come before the first write: the contract keeps its total,
// no record is made and the continued record keeps its kind.
TEST_F(MoneyOfDocument, ARefusalWritesNothing)
{
    struct Case
    {
        const char *name;
        bool otherCounterparty;
        bool taskMissing;
        QString message;
    };
    // The third case breaks both rules at once; getting the counterparty message there proves that
    // this check runs before the task check.
    const Case cases[] = {
        {"counterparty", true, false, QStringLiteral("Организация счёта не совпадает с организацией договора.")},
        {"task", false, true, QStringLiteral("Не определена задача в Процесс P2")},
        {"both, the counterparty first", true, true,
         QStringLiteral("Организация счёта не совпадает с организацией договора.")},
    };
    // Contract and continued record are shared by all cases, so anything written by one refused
    // save would also show up in the checks of the next.
    auto contract = Contract(QStringLiteral("1"), kontr, TObjectID(), 50);
    const TObjectID proforma = NewRecord(kontr, 1, -70, Day(2024, 5, 1));
    const int before = Records();
    for (const Case &c : cases) {
        auto doc = Doc(c.taskMissing ? withoutTask : withTask);
        TMoneyControlOfDoc values = Values(-100, c.otherCounterparty ? other : kontr);
        values.ParentID = proforma;
        // The exception is caught by hand because its message has to be compared; a save that goes
        // through is reported inside the try block.
        try {
            TpdMoneyControl::SaveMoneyControlOfDocument(1, contract.get(), doc.get(), values);
            ADD_FAILURE() << c.name << ": saved";
        } catch (const Exception &error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
        // The total is checked on the object and in the table: a refusal must not leave a changed
        // figure in memory that a later Save of the contract would store.
        EXPECT_DOUBLE_EQ(contract->PSumAccount(), 50) << c.name;
        EXPECT_DOUBLE_EQ(StoredInvoiced(contract->GetID()), 50) << c.name;
        EXPECT_EQ(Records(), before) << c.name;
        // A save that went through would have turned this 2 into 0.
        EXPECT_EQ(StoredDocType(proforma), 2) << c.name;
    }
}

// An appendix is of its contract's counterparty; a contract not stored and
// a record without counterparty leave the totals alone.
TEST_F(MoneyOfDocument, TheCounterpartyOfTheParentContractAndContractsThatDoNotMove)
{
    auto contract = Contract(QStringLiteral("1"), kontr);
    auto stored = Contract(QStringLiteral("1.1"), kontr, contract->GetID());
    // Cleared on the object only and not saved. With no counterparty of its own the appendix can
    // match kontr only through its parent contract.
    stored->SetOrgKontrID(TObjectID());
    const TObjectID appendixId = stored->GetID();
    auto doc = Doc(withTask);
    TpdMoneyControl::SaveMoneyControlOfDocument(1, stored.get(), doc.get(), Values(-40, kontr));
    EXPECT_DOUBLE_EQ(StoredInvoiced(appendixId), -40);

    // Its counterparty is the wrong one, yet no refusal is expected: a contract that was never
    // stored is not compared, and its total stays at 0.
    auto unsaved = MakeOwned(New<TpdContract>());
    unsaved->SetOrgKontrID(other);
    EXPECT_NO_THROW(TpdMoneyControl::SaveMoneyControlOfDocument(1, unsaved.get(), doc.get(), Values(-5, kontr)));
    EXPECT_DOUBLE_EQ(unsaved->PSumAccount(), 0);
    // Here the contract is stored but the record has no counterparty, so the save succeeds and the
    // -40 from the first save stands.
    TpdMoneyControl::SaveMoneyControlOfDocument(1, stored.get(), doc.get(), Values(-5, TObjectID()));
    EXPECT_DOUBLE_EQ(StoredInvoiced(appendixId), -40);
}

// Saving a document's record again counts its sum once: the same contract
// moves by the change, another contract takes the sum from the old one.
TEST_F(MoneyOfDocument, SavingAgainCountsTheSumOnce)
{
    struct Case
    {
        const char *name;
        bool otherContract;
        double second;
        double expectedFirst;
        double expectedSecond;
    };
    // Trace of the changed sum: the first save takes 10 to -90, the second must take back -100 and
    // add -130, giving -120, which is 10 - 130. Counting both would give -220. In the last case
    // the first contract returns to 10 and the second goes from 20 to -110.
    const Case cases[] = {
        {"same sum", false, -100, 10 - 100, 20},
        {"changed sum", false, -130, 10 - 130, 20},
        {"another contract", true, -130, 10, 20 - 130},
    };
    for (const Case &c : cases) {
        auto first = Contract(QStringLiteral("1"), kontr, TObjectID(), 10);
        auto second = Contract(QStringLiteral("2"), kontr, TObjectID(), 20);
        auto doc = Doc(withTask);
        TMoneyControlOfDoc values = Values(-100, kontr);
        // The returned identifier goes back into the values; this is what makes the next call
        // rewrite the same record.
        values.RecordID = TpdMoneyControl::SaveMoneyControlOfDocument(1, first.get(), doc.get(), values);
        EXPECT_DOUBLE_EQ(StoredInvoiced(first->GetID()), 10 - 100) << c.name;

        values.PSum = c.second;
        const TObjectID again = TpdMoneyControl::SaveMoneyControlOfDocument(
            1, c.otherContract ? second.get() : first.get(), doc.get(), values);
        EXPECT_EQ(again, values.RecordID) << c.name;
        EXPECT_NEAR(StoredInvoiced(first->GetID()), c.expectedFirst, 1e-6) << c.name;
        EXPECT_NEAR(StoredInvoiced(second->GetID()), c.expectedSecond, 1e-6) << c.name;
        auto record = MakeOwned(TPDObject::CreateById<TpdMoneyControl>(session, again));
        EXPECT_DOUBLE_EQ(record->PsumAccount(), c.second) << c.name;
        EXPECT_EQ(record->ContractId(), (c.otherContract ? second : first)->GetID()) << c.name;
    }
}

TEST_F(MoneyOfDocument, DeletingTakesTheSumOffTheContractAndMarksTheContinuedRecord)
{
    // Seven decimals make the rounding visible: 10.1234567 + 100.25 = 110.3734567, stored as
    // 110.373457. The two differ by 3e-7, far above the tolerance of 1e-9.
    auto contract = Contract(QStringLiteral("1"), kontr, TObjectID(), 10.1234567);
    const TObjectID proforma = NewRecord(kontr, 1, -70, Day(2024, 5, 1));
    const TObjectID invoice = NewRecord(kontr, 1, -100.25, Day(2024, 5, 2), proforma);
    auto record = MakeOwned(TPDObject::CreateById<TpdMoneyControl>(session, invoice));
    EXPECT_TRUE(record->DeleteWithContract(contract.get()));
    EXPECT_NEAR(StoredInvoiced(contract->GetID()), 110.373457, 1e-9) << "rounded to six decimals";
    EXPECT_EQ(StoredDocType(proforma), 1);
    EXPECT_TRUE(Value(QStringLiteral("select count(*) from money_control where money_control_id = ") + IDToStr(invoice))
                    .toInt() == 0);

    // A record that was never stored has nothing to delete: the call answers true and leaves the
    // total as it was.
    auto never = MakeOwned(New<TpdMoneyControl>());
    EXPECT_TRUE(never->DeleteWithContract(contract.get()));
    EXPECT_NEAR(StoredInvoiced(contract->GetID()), 110.373457, 1e-9);
}

// A record continued by a document's record stays, and so does everything
// else.
TEST_F(MoneyOfDocument, AContinuedRecordOfADocumentIsKept)
{
    auto contract = Contract(QStringLiteral("1"), kontr, TObjectID(), 10);
    const TObjectID proforma = NewRecord(kontr, 1, -70, Day(2024, 5, 1));
    auto doc = Doc(withTask);
    TMoneyControlOfDoc values = Values(-70, kontr);
    values.ParentID = proforma;
    // Saved without a contract, so the total is still 10 before the deletion is tried, and any
    // other figure afterwards would come from DeleteWithContract.
    TpdMoneyControl::SaveMoneyControlOfDocument(1, nullptr, doc.get(), values);

    auto record = MakeOwned(TPDObject::CreateById<TpdMoneyControl>(session, proforma));
    EXPECT_FALSE(record->DeleteWithContract(contract.get()));
    EXPECT_DOUBLE_EQ(StoredInvoiced(contract->GetID()), 10);
    EXPECT_DOUBLE_EQ(contract->PSumAccount(), 10);
    EXPECT_EQ(StoredDocType(proforma), 0);
    EXPECT_EQ(Records(), 2);
}

// A deletion the database refuses (the record has a payment) answers false
// without showing the error; the next failing statement shows its error.
TEST_F(MoneyOfDocument, ARefusedDeletionAnswersFalseSilentlyAndTheDialogsComeBack)
{
    // The same recorder that TearDown checks, under a shorter name.
    TRecordingErrorUI &ui = dbErrors;
    const TObjectID paid = NewRecord(kontr, 1, -100, Day(2024, 5, 1));
    Pay(paid, 40, 0, Day(2024, 5, 3));
    // Once committed, the record and its payment cannot be lost to a rollback, so the count of 1
    // below speaks about the refused deletion alone.
    session->Commit();

    auto record = MakeOwned(TPDObject::CreateById<TpdMoneyControl>(session, paid));
    // Starts as true, so the false checked below can only come from the call.
    bool deleted = true;
    EXPECT_NO_THROW(deleted = record->DeleteWithContract(nullptr));
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(ui.shown.isEmpty());
    // The deletion must put the flag back to false even when it fails, or later errors would stay
    // hidden; the failing select below proves that they are shown again.
    EXPECT_FALSE(session->SilentErrors);
    EXPECT_EQ(Records(), 1);

    EXPECT_ANY_THROW(Exec(QStringLiteral("select * from no_such_table")));
    EXPECT_EQ(ui.shown.size(), 1);
    // This error was wanted; left in the list it would fail the test in TearDown.
    ui.shown.clear();
}

#include "tst_money_document.moc"
