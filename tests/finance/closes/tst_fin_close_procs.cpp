// The close procedures of money documents, run by the flow engine's own
// close of documents whose process names them: turnovers of first-generation
// documents, penalty lines for paid debts, the checks and completions of
// second-generation documents and the card receipts; a refusal rolls the
// whole close back.

#include "exports/exports_fixture.h"

#include "closes/fin_close_procs.h"
#include "fw_errors.h"
#include "fine/fin_fine_doc.h"
#include "kassabooks/fin_kassa_books.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_line.h"
#include "shell_session.h"

#include <initializer_list>

namespace {

// A procedure after the ones under test that refuses the close.
bool RefuseClose(TpdFlowDoc *, bool &, TObjectID)
{
    // Throws instead of returning false, so that the text reaches the caller of Close() and the
    // rollback test can tell this refusal from one raised by the procedures that ran before it.
    throw Exception(QStringLiteral("Отказ"));
}

// Builds the processes, documents, debts and penalty documents the tests close, then reads the
// outcome back by SQL. Sums, ids and dates in the expected strings come from the defaults set in
// these helpers, so changing a default here changes what many tests must expect.
class CloseProcsTest : public ExportsTest
{
protected:
    // A process of the class whose close runs the procedures in order.
    TObjectID CloseProcess(const char *pdsClass, std::initializer_list<const char *> closes)
    {
        // The counter gives each process of a test its own code, CL1, CL2 and so on, so a test may
        // build one process per case without two of them sharing a code.
        auto *process = NewProcess(QStringLiteral("CL") + QString::number(++processes), 0,
                                   QString::fromLatin1(pdsClass), QString());
        // The list order is the order the procedures run in. The rollback tests depend on it,
        // because the refusing procedure has to come after those whose writes it must undo.
        for (const char *name : closes)
            AddEntry(process, fekClose, QString::fromLatin1(name));
        process->Save();
        return Saved(process);
    }

    // A second-generation document of the counterparty in the process, with
    // incoming lines of the sums.
    template<class T = TpdFinMoneyDoc2>
    TFWPtr<T> MoneyDoc(TObjectID process, double psum, const QList<double> &lines)
    {
        // The document is returned unsaved, so a test can still bind debts, contracts or texts to
        // its lines. The caller must call Save() before Close().
        auto doc = Doc<T>();
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetOrgId(counterparty);
        doc->SetPsum(psum);
        for (double sum : lines)
            AddMoneyLine(doc.get(), sum);
        return doc;
    }

    // The line is created by the document's own list; the plain pointer serves to fill in further
    // fields. Lines get articleA by default, which lets the prepayment test tell them from lines
    // under articleB.
    TpdFinMoneyLine2Org *AddMoneyLine(TpdFinMoneyDoc2 *doc, double in, double out = 0)
    {
        // The cast isn't checked at run time, so the document class passed in must be one whose
        // list creates TpdFinMoneyLine2Org lines.
        auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->SetCurrencyId(BYN);
        line->SetPsumIn(in);
        line->SetPsumOut(out);
        line->SetFinArticleID(articleA);
        return line;
    }

    // An open receivable of the counterparty in BYN; its rest is -sum.
    TObjectID Debt(double sum, const QString &numDoc = QStringLiteral("С-1"), TObjectID invoice = TObjectID(),
                   TDateTime fineDatEnd = TDateTime(), double fine = 0, double fineMax = 0)
    {
        auto record = MakeOwned(New<TpdMoneyControl>());
        record->SetTypeDKFull(1);
        record->SetOrgID(counterparty);
        record->SetCurrencyId(BYN);
        record->SetDatInvoice(Day(2026, 2, 1));
        // What the counterparty owes is stored as a negative amount: Debt(100) writes -100, and
        // that sign shows up again in the WebPay test's expected value.
        record->SetPsumAccount(-sum);
        // A debt can be found by its number or by its invoice id. The WebPay test uses the number
        // alone and leaves the invoice empty; the penalty tests set both.
        record->SetNumDoc(numDoc);
        record->SetIdAccount(invoice);
        // A default TDateTime stands for a debt with no penalty date. Tests that expect a penalty
        // must pass a date as well as a rate.
        record->SetFineDatEnd(fineDatEnd);
        record->SetFine(fine);
        record->SetFineMax(fineMax);
        record->Save();
        return record->GetID();
    }

    // A penalty document charged on the invoice, with no lines yet.
    TObjectID FineDoc(int invoice)
    {
        // The penalty document needs a process of its own, which is looked up by its code; that
        // process must exist in the test database.
        TFWPtr<TpdProcessIn> fineProcess(TpdProcessIn::CreateByKod(session, QStringLiteral("12061-1")));
        auto doc = MakeOwned(New<TpdFinMoneyFineDoc>());
        doc->SetFlowProcessInID(fineProcess->GetID());
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetOrgId(counterparty);
        doc->SetCurrencyId(BYN);
        doc->SetDat(Day(2026, 2, 28));
        // The invoice number goes into both the document number and the document id, matching the
        // debts built for the same invoice. FineDoc(7001) thus belongs to a debt of invoice 7001,
        // while invoice 7002 is left without a penalty document.
        doc->SetNum(invoice);
        doc->SetDocId(TObjectID::fromInt(invoice));
        doc->Save();
        return doc->GetID();
    }

    QString Status(TObjectID docID)
    {
        // Reads the stored status and not the one held by the object, because after a refused
        // close the point is what the database kept.
        return Value(QStringLiteral("select status from fin_money_doc where money_doc_id = ") + IDToStr(docID))
            .toString();
    }

    // Returns one value as text. Most callers fold their rows into it with list(), joined by '|'.
    // A null operand makes a whole '||' concatenation null, and list() leaves null rows out, so
    // nullable columns in those queries need coalesce or the row vanishes from the result.
    QString Column(const QString &sql) { return Value(sql).toString(); }

    // GoogleTest creates a new fixture object for each test, so the numbering starts again at CL1
    // every time.
    int processes = 0;
};

} // namespace

TEST_F(CloseProcsTest, RegistrationsCarryCaptionClassAndRevision)
{
    // The table fixes what the registry exposes for each procedure name. Captions are compared
    // character by character, including the blank at the end of the CloseFinKassirOrd caption, so
    // tidying a caption breaks the test.
    struct Case
    {
        const char *name;
        const char *caption;
        const TPDClass *pdClass;
        const char *revision;
    };
    const Case cases[] = {
        {"CloseSalaryOut", "Закрытие работы с зарплатой", &TpdFinMoneyDoc::Class(), "$Revision:1.5$"},
        {"CloseAvansReport", "Закрытие работы с авансовым отчетом", &TpdFinMoneyDoc::Class(), "$Revision:1.5$"},
        {"CloseKassaOutOrg", "Закрытие работы с касса (выб) орг.", &TpdFinMoneyDoc::Class(), "$Revision:1.5$"},
        {"CloseKassaInOrg", "Закрытие работы с касса (пост) орг.", &TpdFinMoneyDoc::Class(), "$Revision:1.5$"},
        {"CloseKassaOutMol", "Закрытие работы с касса (выб) МОЛ", &TpdFinMoneyDoc::Class(), "$Revision:1.5$"},
        {"CloseKassaInMol", "Закрытие работы с касса (пост) МОЛ", &TpdFinMoneyDoc::Class(), "$Revision:1.5$"},
        {"CloseFinMoneyDoc2Org4FineLine", "Закрытие работы с разноской", &TpdFinMoneyDoc2::Class(), "$Revision:1.5$"},
        {"CloseCreditCheckNds", "Добавить линии комиссия банка и НДС", &TpdFinMoneyDoc2CrCheck::Class(),
         "$Revision:1.5$"},
        {"CreatePrepayment", "Создавать линии предоплаты", &TpdFinMoneyDoc2::Class(), "$Revision:1.5$"},
        {"CheckSumInLines", "Проверять суммы в линиях", &TpdFinMoneyDoc2::Class(), "$Revision:1.5$"},
        {"CheckContract", "Проверять договор в линиях", &TpdFinMoneyDoc2::Class(), "$Revision:1.5$"},
        {"CloseWebPay", "Закрытие работы с выпиской WebPay", &TpdFinMoneyDoc2::Class(), "$Revision:1.5$"},
        {"CreateCCChecksWithoutMoney", "Создание кредитных чеков без постановки на баланс", &TpdFinMoneyDoc2::Class(),
         "$Revision:1.5$"},
        {"CreateChecksFullInfo", "Создание кредитных чеков по номеру и коду авторизации для ненайденных",
         &TpdFinMoneyDoc2::Class(), "$Revision:1.5$"},
        {"CloseFinMoneyDoc4FineLine", "Закрытие работы с банковской выпиской", &TpdBankDK::Class(), "$Revision:1.0$"},
        {"CloseFinKassirOrd", "Проверка остатка в кассе ", &TpdFinMoneyDoc2::Class(), "$Revision:1.0$"},
    };
    TFlowCloseFactory *factory = TFlowCloseFactory::Instance();
    for (const Case &c : cases) {
        // An unknown name gives a negative index; the ASSERT ends the test there, before Item() is
        // called with it.
        const int index = factory->IndexOf(QString::fromLatin1(c.name));
        ASSERT_GE(index, 0) << c.name;
        EXPECT_EQ(factory->Item(index)->Caption, QString::fromUtf8(c.caption)) << c.name;
        // The class is compared by address, which works because Class() returns a reference to the
        // one descriptor object of that class.
        EXPECT_EQ(factory->Item(index)->PDClass, c.pdClass) << c.name;
        EXPECT_EQ(factory->Item(index)->Revision, QString::fromLatin1(c.revision)) << c.name;
    }
}

// Every contract line gets its own record at the source side, linked from
// the line; a second close (after a re-open that undid nothing) replaces
// the records instead of adding to them.
TEST_F(CloseProcsTest, LineTurnoversOnePerLineAndOneSetAfterClosingTwice)
{
    struct Case
    {
        const char *proc;
        bool incoming;
    };
    // CloseKassaInOrg is the one procedure of the four that records incoming money. The flag
    // decides which side of the lines is filled and which turnover column is read, while the rest
    // of the expected record is the same for all four.
    for (const Case c : {Case{"CloseSalaryOut", false}, Case{"CloseAvansReport", false},
                         Case{"CloseKassaOutOrg", false}, Case{"CloseKassaInOrg", true}}) {
        SCOPED_TRACE(c.proc);
        const TObjectID closing = CloseProcess("TpdKassaInOutOrg", {c.proc});
        auto doc = OldDoc<TpdKassaInOutOrg>();
        doc->SetFlowProcessInID(closing);
        // These three values are the source side of the document. The expected records repeat the
        // cashier, his status 1 and the department, so a record built from the target side would
        // not match.
        doc->SetMolSrcId(cashier);
        doc->SetMolSrcStatus(1);
        doc->SetPdrSrcId(department);
        AddLine(doc.get(), c.incoming ? 30 : 0, c.incoming ? 0 : 30, contractByn);
        AddLine(doc.get(), c.incoming ? 12 : 0, c.incoming ? 0 : 12, contractByn);
        doc->Save();
        const QString id = IDToStr(doc->GetID());
        // The document is closed, checked, re-opened and closed again. Opening leaves the records
        // in place, so the second close has to deal with those of the first.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(doc->Close());
            EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::Closed);
            const QString column = c.incoming ? QStringLiteral("psum_in") : QStringLiteral("psum_out");
            // The join goes through the link stored in the line, so a record no line points to
            // doesn't appear here. Each entry reads sum, sign of turnover, person, status,
            // department, currency and date, ordered by sum, which puts the line of 12 before the
            // line of 30.
            EXPECT_EQ(Column(QStringLiteral("select list(t, '|') from (select cast(o.%1 as integer) || ':' || "
                                            "o.pr_oborot || ':' || o.mol_id || ':' || cast(o.status_mol as "
                                            "integer) || ':' || o.pdr_id || ':' || o.currency_id || ':' || "
                                            "cast(o.dat as date) t from fin_money_doc_contract l join "
                                            "fin_money_oborot o on o.money_oborot_id = l.money_oborot_id where "
                                            "l.money_doc_id = %2 order by o.%1)")
                                 .arg(column, id)),
                      QStringLiteral("12:1:%1:1:%2:-933:2026-03-10|30:1:%1:1:%2:-933:2026-03-10")
                          .arg(IDToStr(cashier), IDToStr(department)))
                << "round " << round;
            // Counts by document and not by link, which catches records left over from the first
            // round: two lines must still mean 2 records after the second close, where adding to
            // them would give 4.
            EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_oborot where doc_id = ") + id).toInt(), 2)
                << "round " << round;
            doc->Open();
        }
    }
}

TEST_F(CloseProcsTest, DocumentTurnoversSecondRecordOnlyForATargetOfStatusOne)
{
    struct Case
    {
        const char *proc;
        double targetStatus;
        const char *expected; // "side:in:out" by side
    };
    // An outgoing document takes 75 out at the source and, for target status 1, puts 75 in at the
    // target; an incoming one mirrors this. Status 2 is tested besides 0 to show that the
    // condition is equality with 1 and not merely a value other than zero.
    const Case cases[] = {
        {"CloseKassaOutMol", 1, "S:0:75|T:75:0"}, {"CloseKassaOutMol", 0, "S:0:75"}, {"CloseKassaOutMol", 2, "S:0:75"},
        {"CloseKassaInMol", 1, "S:75:0|T:0:75"},  {"CloseKassaInMol", 0, "S:75:0"},
    };
    // One second person serves all the cases. He must differ from the cashier, since the query
    // below tells source from target by the person alone.
    const TObjectID other = [&] {
        auto *mol = New<TpdMol>();
        mol->SetTabNum(QStringLiteral("18"));
        mol->SetPdrID(department);
        mol->Save();
        return Saved(mol);
    }();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.proc) + " status " + std::to_string(c.targetStatus));
        auto doc = OldDoc<TpdKassa>();
        doc->SetFlowProcessInID(CloseProcess("TpdKassa", {c.proc}));
        doc->SetMolSrcId(cashier);
        doc->SetMolTgtId(other);
        doc->SetMolTgtStatus(c.targetStatus);
        // The line holds 75 as incoming even in the cases for money going out, so the side of the
        // expected records follows the procedure and not the side filled in the line.
        AddLine(doc.get(), 75, 0, contractByn);
        doc->SetPsum(75);
        doc->Save();
        ASSERT_TRUE(doc->Close());
        // A record of the cashier is labelled S and any other T. Sorting by the text puts S first,
        // so the result doesn't depend on the order in which the records were written.
        EXPECT_EQ(Column(QStringLiteral("select list(t, '|') from (select iif(mol_id = %1, 'S', 'T') || ':' || "
                                        "cast(psum_in as integer) || ':' || cast(psum_out as integer) t from "
                                        "fin_money_oborot where doc_id = %2 order by 1)")
                             .arg(IDToStr(cashier), IDToStr(doc->GetID()))),
                  QString::fromLatin1(c.expected));
        EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_oborot_id is not "
                                       "null and money_doc_id = ") +
                        IDToStr(doc->GetID()))
                      .toInt(),
                  0)
            << "the lines are not linked to the document's records";
    }
}

TEST_F(CloseProcsTest, PenaltyOfAPaymentByDaysRateAndLimit)
{
    struct Case
    {
        const char *what;
        QDate fineDatEnd; // null: never charged
        double fine;
        double fineMax;
        double day;
        double penalty;
        double limit;
    };
    // The rates work as percent per day: 1000 at 0.1 for the nine days from 1 to 10 March gives
    // 1000 * 0.1 / 100 * 9 = 9. The limit is worked out the same way, so 0.05 gives 4.5 and cuts
    // the penalty, while 0.2 gives 18 and doesn't. A limit rate of 0 means no limit, not a penalty
    // of 0, and payment before the penalty date counts as zero days, never as negative ones.
    const Case cases[] = {
        {"nine days after the penalty date", QDate(2026, 3, 1), 0.1, 0, 9, 9, 0},
        {"paid on the penalty date", QDate(2026, 3, 10), 0.1, 0, 0, 0, 0},
        {"paid before the penalty date", QDate(2026, 3, 20), 0.1, 0.05, 0, 0, 0},
        {"no penalty date", QDate(), 0.1, 0.05, 0, 0, 0},
        {"a smaller limit caps the penalty", QDate(2026, 3, 1), 0.1, 0.05, 9, 4.5, 4.5},
        {"a larger limit leaves it", QDate(2026, 3, 1), 0.1, 0.2, 9, 9, 18},
    };
    for (const Case &c : cases) {
        // A null QDate is passed on as a default TDateTime, the same form in which Debt() stores a
        // missing penalty date.
        const TFinePayment result = ComputeFinePayment(
            1000, Day(2026, 3, 10), c.fineDatEnd.isNull() ? TDateTime() : TDateTime::fromDate(c.fineDatEnd), c.fine,
            c.fineMax);
        EXPECT_DOUBLE_EQ(result.fineDay, c.day) << c.what;
        EXPECT_DOUBLE_EQ(result.psumFine, c.penalty) << c.what;
        EXPECT_DOUBLE_EQ(result.psumFineMax, c.limit) << c.what;
    }
}

// A paid debt whose invoice has a penalty document gets a penalty line in
// it; a debt without one, and a line without debt, are passed over.
TEST_F(CloseProcsTest, PaymentOfAnOverdueDebtAddsAPenaltyLineToItsDocument)
{
    const TObjectID fineDoc = FineDoc(7001);
    const TObjectID charged = Debt(1000, QStringLiteral("7001"), TObjectID::fromInt(7001), Day(2026, 3, 1), 0.1);
    const TObjectID uncharged = Debt(500, QStringLiteral("7002"), TObjectID::fromInt(7002), Day(2026, 3, 1), 0.1);
    auto doc = MoneyDoc(CloseProcess("TpdFinMoneyDoc2", {"CloseFinMoneyDoc2Org4FineLine"}), 1700, {1000, 500, 200});
    // Binding a debt fills the line from it. The sums here equal those of the debts, so the lines
    // remain 1000 and 500, and the third line of 200 deliberately stays without a debt.
    doc->MoneyLines()[0]->SetMoneyControlId(charged);
    doc->MoneyLines()[1]->SetMoneyControlId(uncharged);
    doc->Save();
    ASSERT_TRUE(doc->Close());

    // The query has no condition, so a penalty line written for the second or third payment would
    // show up as a further entry. The one expected entry says nine days, penalty 9, paid 1000, and
    // the period from 1 to 10 March.
    EXPECT_EQ(Column(QStringLiteral("select list(t, '|') from (select fin_money_fine_doc_id || ':' || "
                                    "money_control_id || ':' || money_doc_contract_id || ':' || cast(fine_day as "
                                    "integer) || ':' || cast(psum_fine as integer) || ':' || cast(psum_opl as "
                                    "integer) || ':' || cast(dat_fine_beg as date) || ':' || cast(dat_opl as date) "
                                    "t from fin_money_fine_line)")),
              QStringLiteral("%1:%2:%3:9:9:1000:2026-03-01:2026-03-10")
                  .arg(IDToStr(fineDoc), IDToStr(charged), IDToStr(doc->MoneyLines()[0]->GetID())));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select psum_fine from fin_money_fine_doc where fin_money_fine_doc_id = ") +
                           IDToStr(fineDoc))
                         .toDouble(),
                     9)
        << "the penalty document's totals take the line in";
}

// An error of a later procedure takes the penalty lines back with the rest
// of the close.
TEST_F(CloseProcsTest, ARefusalRollsBackThePenaltyLinesAlreadyWritten)
{
    FineDoc(7001);
    const TObjectID charged = Debt(1000, QStringLiteral("7001"), TObjectID::fromInt(7001), Day(2026, 3, 1), 0.1);
    // The penalty procedure stands before the contract check, and the line has no contract. The
    // penalty line is therefore already written when the close is refused, which is the state the
    // rollback has to undo.
    auto doc =
        MoneyDoc(CloseProcess("TpdFinMoneyDoc2", {"CloseFinMoneyDoc2Org4FineLine", "CheckContract"}), 1000, {1000});
    doc->MoneyLines()[0]->SetMoneyControlId(charged);
    doc->Save();
    EXPECT_EQ(ErrorOf([&] { doc->Close(); }), QStringLiteral("Не заполнен договор в линии"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_fine_line")).toInt(), 0);
    // The total of the penalty document is checked besides the line count, because taking the line
    // in changes a second table that must be rolled back as well. A null total also reads as 0
    // here.
    EXPECT_EQ(Value(QStringLiteral("select psum_fine from fin_money_fine_doc")).toDouble(), 0);
    EXPECT_EQ(Status(doc->GetID()), IDToStr(FlowStatus::InWork));
}

// A first-generation statement: a line whose debt has no invoice (the
// statement's close makes it a debt of its own) still gets a penalty line,
// without document; a debt whose invoice has no penalty document ends the
// procedure, so later lines get nothing.
TEST_F(CloseProcsTest, StatementPenaltyLinesEndAtTheFirstMissingPenaltyDocument)
{
    const TObjectID fineDoc = FineDoc(7001);
    const TObjectID charged = Debt(1000, QStringLiteral("7001"), TObjectID::fromInt(7001), Day(2026, 3, 1), 0.1);
    const TObjectID uncharged = Debt(500, QStringLiteral("7002"), TObjectID::fromInt(7002), Day(2026, 3, 1), 0.1);
    auto doc = OldDoc<TpdBankDK>();
    doc->SetFlowProcessInID(CloseProcess("TpdBankDK", {"CloseFinMoneyDoc4FineLine"}));
    AddLine<TpdBankDKContract>(doc.get(), 40, 0, contractByn);
    AddLine<TpdBankDKContract>(doc.get(), 1000, 0, contractByn)->SetMoneyControlId(charged);
    AddLine<TpdBankDKContract>(doc.get(), 500, 0, contractByn)->SetMoneyControlId(uncharged);
    // Pays the charged debt a second time, after the line whose invoice has no penalty document.
    // If the procedure went on past that line, this one would add a second entry of 1000 with a
    // penalty of 9.
    AddLine<TpdBankDKContract>(doc.get(), 1000, 0, contractByn)->SetMoneyControlId(charged);
    doc->Save();
    ASSERT_TRUE(doc->Close());
    // Entries read penalty document, debt kind, paid sum and penalty; D marks the charged debt and
    // O anything else, a null debt included. The line of 40 shows 0 for its missing document and
    // carries no penalty.
    EXPECT_EQ(Column(QStringLiteral("select list(t, '|') from (select coalesce(fin_money_fine_doc_id, 0) || ':' || "
                                    "iif(money_control_id = %1, 'D', 'O') || ':' || cast(psum_opl as integer) || "
                                    "':' || cast(psum_fine as integer) t from fin_money_fine_line order by psum_opl)")
                         .arg(IDToStr(charged))),
              QStringLiteral("0:O:40:0|%1:D:1000:9").arg(IDToStr(fineDoc)));
    // The total stays at 9. Had the fourth line been processed too, it would be 18.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select psum_fine from fin_money_fine_doc where fin_money_fine_doc_id = ") +
                           IDToStr(fineDoc))
                         .toDouble(),
                     9);
}

// The line total is compared to the document's sum at five decimals: the
// binary noise of adding 0.1 and 0.2 passes, a real thousandth does not.
TEST_F(CloseProcsTest, SumInLinesComparedAtFiveDecimals)
{
    struct Case
    {
        const char *stored; // the document's sum as stored
        QList<double> lines;
        bool refused;
    };
    // In binary, 0.1 + 0.2 gives 0.30000000000000004, which equals 0.3 after rounding to five
    // decimals. The sum 100.001 against lines of 100 still differs by 0.001 after rounding and is
    // refused.
    const Case cases[] = {
        {"0.3", {0.1, 0.2}, false},
        {"100.001", {60, 40}, true},
        {"100", {60, 40}, false},
        {"100", {60, 30}, true},
    };
    const TObjectID process = CloseProcess("TpdFinMoneyDoc2", {"CheckSumInLines"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // The sum 1 is a filler that the update below replaces.
        auto doc = MoneyDoc(process, 1, c.lines);
        doc->Save();
        // The sum is written as literal text in the SQL, so the database gets exactly the decimals
        // of the case without a detour through double.
        Exec(QStringLiteral("update fin_money_doc set psum = %1 where money_doc_id = %2")
                 .arg(QString::fromLatin1(c.stored), IDToStr(doc->GetID())));
        // The document is loaded again because the first object still holds the sum 1; closing
        // that one would compare the lines with the wrong amount.
        TFWPtr<TpdFinMoneyDoc2> stored(TPDObject::CreateById<TpdFinMoneyDoc2>(session, doc->GetID()));
        EXPECT_EQ(ErrorOf([&] { stored->Close(); }),
                  c.refused ? QStringLiteral("Сумма по линиям не совпадает с суммой документа!") : QString());
        EXPECT_EQ(Status(doc->GetID()), IDToStr(c.refused ? FlowStatus::InWork : FlowStatus::Closed));
    }
}

TEST_F(CloseProcsTest, EveryLineNeedsAContract)
{
    const TObjectID process = CloseProcess("TpdFinMoneyDoc2", {"CheckContract"});
    auto doc = MoneyDoc(process, 30, {10, 20});
    // One line has its contract and the other doesn't, so a check that was content with the first
    // line, or with a single filled one, would wrongly let the document through.
    doc->MoneyLines()[0]->SetContractId(contractByn);
    doc->Save();
    EXPECT_EQ(ErrorOf([&] { doc->Close(); }), QStringLiteral("Не заполнен договор в линии"));
    doc->MoneyLines()[1]->SetContractId(contractByn);
    doc->Save();
    // The same object is closed again after its refusal, so a refused close must leave it in a
    // state that can be completed and saved.
    EXPECT_EQ(ErrorOf([&] { doc->Close(); }), QString());
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::Closed);
}

// The foundation must say more than three characters; the cash rest after
// the document may not go below zero.
TEST_F(CloseProcsTest, CashOrderNeedsAFoundationAndACashRest)
{
    struct Case
    {
        const char *foundation;
        double rest; // the closed cashier report's rest
        const char *error;
    };
    // Three Cyrillic letters are refused and four accepted. They take six and eight bytes in
    // UTF-8, so the length has to be counted in characters. The first two cases have enough cash,
    // which leaves the foundation as the sole reason; in the last one 10 - 50 = -40 is below zero.
    const Case cases[] = {
        {"абв", 100, "Не заполнено основание!"},
        {"", 100, "Не заполнено основание!"},
        {"абвг", 100, ""},
        {"абвг", 10, "Остаток в кассе отрицательный!"},
    };
    const TObjectID process = CloseProcess("TpdFinMoneyDoc2Out", {"CloseFinKassirOrd"});
    int report = 90;
    // The cases share one database, so the tables are emptied before each one, lines ahead of the
    // documents they belong to.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.foundation);
        // Earlier cases' documents would count in the rest.
        for (const char *table : {"fin_kassir_line", "fin_kassir_doc", "fin_money_doc_contract", "fin_money_doc"})
            Exec(QStringLiteral("delete from ") + QString::fromLatin1(table));
        // The counter is raised before use, giving each cashier report a new number from 91 on.
        // The report is dated before the payment and supplies the opening rest.
        KassirReport(++report, 2, "2026-03-01", c.rest);
        auto doc = MoneyDoc<TpdFinMoneyDoc2Out>(process, 50, {});
        doc->SetMolTgtId(cashier);
        doc->SetFoundation(QString::fromUtf8(c.foundation));
        doc->Save();
        EXPECT_EQ(ErrorOf([&] { doc->Close(); }), QString::fromUtf8(c.error));
        // An empty message marks the accepted case. The rest asked for after the close already
        // includes the payment: 100 - 50 = 50.
        if (!*c.error) {
            EXPECT_DOUBLE_EQ(doc->SumInKassa(), c.rest - 50);
        }
    }
}

// A WebPay statement's line is bound to the debt numbered by its
// transaction; a transaction without debt stops the close.
TEST_F(CloseProcsTest, WebPayLinesBindToTheDebtOfTheirTransaction)
{
    const TObjectID debt = Debt(100, QStringLiteral("TX-1"));
    // A second debt with the same sum but another number shows that the match is made on the
    // transaction and not on the amount.
    Debt(100, QStringLiteral("TX-9"));
    const TObjectID process = CloseProcess("TpdFinMoneyDoc2", {"CloseWebPay"});
    auto doc = MoneyDoc(process, 40, {40});
    doc->MoneyLines()[0]->SetInfo(QStringLiteral("TX-1"));
    doc->Save();
    ASSERT_TRUE(doc->Close());
    // The line keeps the debt's own signed amount, -100, although the payment itself was 40.
    EXPECT_EQ(Column(QStringLiteral("select money_control_id || ':' || cast(psum_money_control_in as integer) from "
                                    "fin_money_doc_contract where money_doc_id = ") +
                     IDToStr(doc->GetID())),
              IDToStr(debt) + QStringLiteral(":-100"));

    auto unknown = MoneyDoc(process, 40, {40});
    unknown->MoneyLines()[0]->SetInfo(QStringLiteral("TX-2"));
    unknown->Save();
    // The message names the transaction that was not found, so the user can tell which line of the
    // statement stopped the close.
    EXPECT_EQ(ErrorOf([&] { unknown->Close(); }), QStringLiteral("Не найдены данные в таблице баланса транз №TX-2"));
    EXPECT_EQ(Status(unknown->GetID()), IDToStr(FlowStatus::InWork));
}

// The unallocated rest of the document becomes a line of its own.
TEST_F(CloseProcsTest, PrepaymentLineTakesTheUnallocatedRest)
{
    for (const bool outgoing : {false, true}) {
        SCOPED_TRACE(outgoing ? "outgoing" : "incoming");
        const TObjectID process =
            CloseProcess(outgoing ? "TpdFinMoneyDoc2Out" : "TpdFinMoneyDoc2", {"CreatePrepayment"});
        // Both branches of the conditional must have the same type, so the outgoing document is
        // moved to a pointer of the base class: release() gives up ownership and the new TFWPtr
        // takes it over.
        TFWPtr<TpdFinMoneyDoc2> doc =
            outgoing ? TFWPtr<TpdFinMoneyDoc2>(MoneyDoc<TpdFinMoneyDoc2Out>(process, 100, {}).release())
                     : MoneyDoc(process, 100, {});
        // Under distribution only the lines that pay a debt count as given.
        TpdFinMoneyLine2Org *paying = AddMoneyLine(doc.get(), 0);
        // Binding comes before the sums because it overwrites them with the debt's values; in the
        // other order the line would hold the 200 of the debt and not the 60 under test.
        paying->SetMoneyControlId(Debt(200));
        // Binding fills the line from the debt; the test's sum goes last.
        paying->SetPsumIn(outgoing ? 0 : 60);
        paying->SetPsumOut(outgoing ? 60 : 0);
        // These 5 pay no debt and so must not reduce the rest. Were they counted, the prepayment
        // would be 35 and not 40.
        AddMoneyLine(doc.get(), outgoing ? 0 : 5, outgoing ? 5 : 0)->SetFinArticleID(articleB);
        doc->SetFinArticleID(articleB);
        // The rest is computed after the lines are complete and before Save(): 100 - 60 = 40.
        // Computed earlier, it would miss the paying line and store too much as unallocated.
        doc->SetPSumOst(doc->CalcPSumOst());
        doc->Save();
        ASSERT_TRUE(doc->Close());
        const QString id = IDToStr(doc->GetID());
        // The new line of 40 appears under articleB, the article set on the document, and on the
        // same side as the payment; the paying line keeps articleA. Comparing as std::string lets
        // GoogleTest print a readable text on failure.
        EXPECT_EQ(
            Column(QStringLiteral("select list(t, '|') from (select cast(psum_in as integer) || ':' || "
                                  "cast(psum_out as integer) || ':' || fin_article_id t from "
                                  "fin_money_doc_contract where money_doc_id = %1 order by coalesce(psum_in, 0) + "
                                  "coalesce(psum_out, 0))")
                       .arg(id))
                .toStdString(),
            (outgoing ? QStringLiteral("0:5:%1|0:40:%1|0:60:%2").arg(Id(articleB), Id(articleA))
                      : QStringLiteral("5:0:%1|40:0:%1|60:0:%2").arg(Id(articleB), Id(articleA)))
                .toStdString());
        // After the close nothing is left to allocate: the procedure used the 40, so the stored
        // rest must be 0.
        EXPECT_EQ(Column(QStringLiteral("select distrib || ':' || cast(psum_ost as integer) from fin_money_doc "
                                        "where money_doc_id = ") +
                         id),
                  QStringLiteral("T:0"))
            << "the engine's own save keeps what the procedure stored";
        EXPECT_EQ(Status(doc->GetID()), IDToStr(FlowStatus::Closed));
    }
}

TEST_F(CloseProcsTest, CardPaymentGetsVatAndCommissionLinesPerLine)
{
    const TObjectID komArticle = NewArticle(QStringLiteral("КОМ"));
    // The procedure finds the VAT and commission articles through these session settings, so they
    // must be set before the close. Each temporary TFWPtr lives until the end of its full
    // statement, which keeps the pointer from get() valid during the call.
    SetFinArticleNdsIn(session, TFWPtr<TpdArticle>(TPDObject::CreateById<TpdArticle>(session, vatArticle)).get());
    SetArticleBankKom(session, TFWPtr<TpdArticle>(TPDObject::CreateById<TpdArticle>(session, komArticle)).get());
    auto doc = MoneyDoc<TpdFinMoneyDoc2CrCheck>(CloseProcess("TpdFinMoneyDoc2CrCheck", {"CloseCreditCheckNds"}), 300,
                                                {100, 200});
    doc->MoneyLines()[0]->SetPsumNds(10);
    doc->MoneyLines()[0]->SetPsumBankPercent(2);
    // The second line has VAT but no commission. It must get one extra line and not a commission
    // line of zero.
    doc->MoneyLines()[1]->SetPsumNds(20);
    doc->Save();
    ASSERT_TRUE(doc->Close());
    // The added lines are negative incoming sums, so ascending order lists them first: VAT -20 and
    // -10, commission -2, then the untouched payments of 100 and 200.
    EXPECT_EQ(Column(QStringLiteral("select list(t, '|') from (select cast(psum_in as integer) || ':' || "
                                    "fin_article_id t from fin_money_doc_contract where money_doc_id = %1 order by "
                                    "psum_in)")
                         .arg(IDToStr(doc->GetID()))),
              QStringLiteral("-20:%1|-10:%1|-2:%2|100:%3|200:%3").arg(Id(vatArticle), Id(komArticle), Id(articleA)));
}

// Adds the states and constants the card receipt procedures need, with helpers that write receipts
// directly to the table and print them with their line states. An expected 504 means the receipt
// was found, 502 that it was missing, and 503 marks the receipt made in its place.
class CardReceiptCloseTest : public CloseProcsTest
{
protected:
    // The base SetUp() has to run first, since the inserts and constants below already use the
    // database and session it prepares.
    void SetUp() override
    {
        CloseProcsTest::SetUp();
        // The ids stored in the constants must exist as conditions. arg() replaces both places of
        // %1, so the id also becomes part of the name.
        for (int id : {501, 502, 503, 504})
            Exec(QStringLiteral("insert into flow_condition (flow_condition_id, name) values (%1, 'С%1')").arg(id));
        SetConstValue(QStringLiteral("FIN_LINE_OK"), QStringLiteral("501"));
        SetConstValue(QStringLiteral("FIN_LINE_BAD"), QStringLiteral("502"));
        SetConstValue(QStringLiteral("FIN_CREDIT_CHECK_BAD"), QStringLiteral("503"));
        // The user's own value comes first.
        SetUserConstValue(QStringLiteral("FIN_LINE_OK"), QStringLiteral("504"));
    }

    // The rest is given apart from the sum, so a receipt can start partly allocated. Counterparty,
    // condition and type stay null, which the tests use to see whether a procedure touched the
    // receipt.
    void Receipt(int id, const char *number, const char *approval, double sum, double rest,
                 const char *when = "2026-03-10")
    {
        Exec(QStringLiteral("insert into scs_sp_credit_check (scs_sp_credit_check_id, num_credit_check, "
                            "approval_code, dat_oper, psum_curr, psum_ost_curr, currency_id) values (%1, '%2', "
                            "'%3', '%4', %5, %6, -933)")
                 .arg(id)
                 .arg(QString::fromLatin1(number), QString::fromLatin1(approval), QString::fromLatin1(when))
                 .arg(sum)
                 .arg(rest));
    }

    // What the two texts mean depends on the procedure: transaction and card for
    // CreateCCChecksWithoutMoney, receipt number and approval code for CreateChecksFullInfo. The
    // date equals the default day of Receipt(), so the two match unless a test changes one of
    // them.
    TpdFinMoneyLine2Org *CardLine(TpdFinMoneyDoc2 *doc, const char *info, const char *addInfo, double in, double out)
    {
        TpdFinMoneyLine2Org *line = AddMoneyLine(doc, in, out);
        line->SetInfo(QString::fromLatin1(info));
        line->SetAddInfo(QString::fromLatin1(addInfo));
        line->SetDat(Day(2026, 3, 10));
        return line;
    }

    // "condition" of every line, by its sum.
    QString LineConditions(TObjectID docID)
    {
        // A line without a condition prints as 0. Without the coalesce, list() would skip it and
        // the remaining entries would seem to belong to other lines.
        return Column(
            QStringLiteral(
                "select list(t, '|') from (select coalesce(line_condition_id, 0) t from "
                "fin_money_doc_contract where money_doc_id = %1 order by coalesce(psum_in, 0) + coalesce(psum_out, 0))")
                .arg(IDToStr(docID)));
    }

    // "number:approval:order:sum:rest:condition:org:type" of every receipt.
    QString Receipts()
    {
        // The nullable columns are wrapped in coalesce because one null would turn the whole entry
        // into null and hide that receipt from the comparison.
        return Column(QStringLiteral(
            "select list(t, '|') from (select num_credit_check || ':' || coalesce(approval_code, '') || ':' || "
            "coalesce(order_number, '') || ':' || cast(psum_curr as integer) || ':' || cast(psum_ost_curr as "
            "integer) || ':' || coalesce(condition_id, 0) || ':' || coalesce(org_id, 0) || ':' || "
            "coalesce(transaction_type, 0) t from scs_sp_credit_check order by num_credit_check, approval_code)"));
    }
};

// A receipt found again keeps what was already allocated of it: its amount
// and its open rest both grow by the line. A missing one is made and noted.
TEST_F(CardReceiptCloseTest, ReceiptsByTransactionKeepTheirAllocation)
{
    // Of 100, 30 are still open, so 70 are allocated. The line of 20 raises both figures to 120
    // and 50, and the difference remains 70.
    Receipt(801, "T1", "", 100, 30);
    auto doc = MoneyDoc(CloseProcess("TpdFinMoneyDoc2", {"CreateCCChecksWithoutMoney"}), 35, {});
    CardLine(doc.get(), "T1", "4111", 20, 0)->SetPsumCur(20);
    CardLine(doc.get(), "T2", "5222", 0, 15)->SetPsumCur(15);
    doc->SetRem(QStringLiteral("Выписка"));
    doc->Save();
    ASSERT_TRUE(doc->Close());
    const QString org = IDToStr(counterparty);
    // T2 didn't exist and came from outgoing money, so it is made with -15 for both sum and rest,
    // the card as its order number and the state 503. T1 keeps its empty condition but gets the
    // counterparty of the document.
    EXPECT_EQ(Receipts(), QStringLiteral("T1:::120:50:0:%1:0|T2::5222:-15:-15:503:%1:0").arg(org));
    // Sorted by sum, the 15 of T2 comes first with 502, then the 20 of T1 with 504, the user's
    // value for a line that was found.
    EXPECT_EQ(LineConditions(doc->GetID()), QStringLiteral("502|504"));
    // The note is added on a new row below the remark the user had entered, which must not be
    // lost.
    EXPECT_EQ(Column(QStringLiteral("select rem from fin_money_doc where money_doc_id = ") + IDToStr(doc->GetID())),
              QStringLiteral("Выписка\nНе найдено продажи по ид транзакции T2 карта 5222"));
}

TEST_F(CardReceiptCloseTest, ReceiptsByNumberAndApprovalCodeMadeOnlyForTheMissing)
{
    // The receipt is stamped 14:30 while the line carries just the day, so a comparison of full
    // timestamps would miss it.
    Receipt(801, "N1", "A1", 100, 100, "2026-03-10 14:30:00");
    auto doc = MoneyDoc(CloseProcess("TpdFinMoneyDoc2", {"CreateChecksFullInfo"}), 75, {});
    CardLine(doc.get(), "N1", "A1", 50, 0)->SetPsumCur(50);
    // The number is the same as that of the existing receipt and the approval code differs, so
    // both together must identify a receipt; a match by number alone would make none.
    CardLine(doc.get(), "N1", "B2", 25, 0)->SetPsumCur(25);
    doc->Save();
    ASSERT_TRUE(doc->Close());
    // The receipt that was found stays as it was, at 100 and 100 and without counterparty: unlike
    // the search by transaction, this procedure doesn't add the line's 50 to it. The new one takes
    // B2 as approval code and order number, and type 2.
    EXPECT_EQ(Receipts(), QStringLiteral("N1:A1::100:100:0:0:0|N1:B2:B2:25:25:503:%1:2").arg(IDToStr(counterparty)));
    EXPECT_EQ(LineConditions(doc->GetID()), QStringLiteral("502|504"));
    // The document had no remark, so the note stands alone with no line break before it.
    EXPECT_EQ(Column(QStringLiteral("select rem from fin_money_doc where money_doc_id = ") + IDToStr(doc->GetID())),
              QStringLiteral("Не найдено продажи по номеру N1 код автор.B2"));
}

// A receipt of another day is another sale; the day's receipt is found at
// any time of the day.
TEST_F(CardReceiptCloseTest, ReceiptsByNumberAreLookedUpOnTheLinesDay)
{
    Receipt(801, "N1", "A1", 100, 100);
    auto doc = MoneyDoc(CloseProcess("TpdFinMoneyDoc2", {"CreateChecksFullInfo"}), 10, {});
    // Number and approval code match the stored receipt, and the date alone is moved to 11 March.
    // The expected count of 2 shows that a new receipt was made and the earlier one was not
    // reused.
    CardLine(doc.get(), "N1", "A1", 10, 0)->SetDat(Day(2026, 3, 11));
    doc->Save();
    ASSERT_TRUE(doc->Close());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from scs_sp_credit_check")).toInt(), 2);
}

// A refusal after the procedures rolls back what they wrote: turnovers,
// receipts, line states and notes.
TEST_F(CardReceiptCloseTest, ARefusalLeavesNoTurnoverReceiptOrNoteBehind)
{
    // The factory is one shared instance that outlives a single test, so the name is looked up
    // first and registered just once, even when the tests are repeated in the same process.
    TFlowCloseFactory *factory = TFlowCloseFactory::Instance();
    if (factory->IndexOf(QStringLiteral("TestRefusal")) < 0)
        factory->RegisterProc(QStringLiteral("TestRefusal"), &RefuseClose);

    auto old = OldDoc<TpdKassaInOutOrg>();
    // Two turnover procedures run before the refusal, one writing a record per line and one for
    // the whole document, so both ways of writing have to be undone.
    old->SetFlowProcessInID(CloseProcess("TpdKassaInOutOrg", {"CloseKassaInOrg", "CloseKassaOutMol", "TestRefusal"}));
    old->SetMolSrcId(cashier);
    AddLine(old.get(), 30, 0, contractByn);
    old->SetPsum(30);
    old->Save();
    EXPECT_EQ(ErrorOf([&] { old->Close(); }), QStringLiteral("Отказ"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_oborot")).toInt(), 0);
    // The links in the lines are checked apart from the records: a link that survived the rollback
    // would point to a turnover that no longer exists.
    EXPECT_EQ(
        Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_oborot_id is not null")).toInt(),
        0);

    // Both receipt procedures run before the refusal, and no receipt exists for T9, so there is a
    // new receipt, a line state and a note to take back.
    auto doc = MoneyDoc(
        CloseProcess("TpdFinMoneyDoc2", {"CreateCCChecksWithoutMoney", "CreateChecksFullInfo", "TestRefusal"}), 10, {});
    CardLine(doc.get(), "T9", "A9", 10, 0)->SetPsumCur(10);
    doc->Save();
    EXPECT_EQ(ErrorOf([&] { doc->Close(); }), QStringLiteral("Отказ"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from scs_sp_credit_check")).toInt(), 0);
    EXPECT_EQ(LineConditions(doc->GetID()), QStringLiteral("0"));
    // The empty text before the colon shows that the note is gone, and the status after it that
    // the document is still in work. A remark that was never set is null, hence the coalesce.
    EXPECT_EQ(Column(QStringLiteral("select coalesce(rem, '') || ':' || status from fin_money_doc where "
                                    "money_doc_id = ") +
                     IDToStr(doc->GetID())),
              QStringLiteral(":") + IDToStr(FlowStatus::InWork));
}
