// The counterparts made by copying a money document, and the booking of a
// money document into the cashier report of its date.

#include "exports_fixture.h"

#include "kassir/fin_kassir_doc.h"
#include "moneydoc/fin_money_line.h"
#include "offset/fin_money_move.h"
#include "turnover/fin_money_conv.h"

namespace {

// Report() writes cashier reports with plain SQL, so a test fixes the status, the period and the
// rests itself. Line() and KassirLineOf() then read back the line and the document's link to it
// after an export.
class CopyExportsTest : public ExportsTest
{
protected:
    void SetUp() override
    {
        ExportsTest::SetUp();
        second = NewMol(QStringLiteral("18"));
    }

    TObjectID NewMol(const QString &tabNum)
    {
        auto *mol = New<TpdMol>();
        mol->SetTabNum(tabNum);
        mol->SetPdrID(department);
        mol->Save();
        return Saved(mol);
    }

    // A cashier report of the cashier over March 2026 with a line of BYN.
    void Report(int id, int status, const char *begin, const char *end, double in, double turnoverIn,
                double turnoverOut, double num = 4)
    {
        // The identifier also serves as the report's number, and the line inserted below takes it
        // too, so one value addresses both. Each arg() call fills the lowest marker left, so the
        // order of the calls must follow the numbering.
        Exec(QStringLiteral("insert into fin_kassir_doc (fin_kassir_doc_id, status, dat_beg, dat, num, type_opl, "
                            "currency_id, mol_id) values (%1, %2, '%3', '%4', %1, 0, -933, %5)")
                 .arg(id)
                 .arg(status)
                 .arg(QString::fromLatin1(begin), QString::fromLatin1(end), IDToStr(cashier)));
        // The closing rest is derived, not passed in: 100 in, 20 received and 10 spent are stored
        // with a rest of 110. The parameter num is the number of this line, not of the report.
        Exec(QStringLiteral("insert into fin_kassir_line (fin_kassir_line_id, fin_kassir_doc_id, psum_curr_in, "
                            "psum_curr_oborot_in, psum_curr_oborot_out, psum_curr_out, currency_id, mol_id, num, dat) "
                            "values (%1, %1, %2, %3, %4, %5, -933, %6, %7, '%8')")
                 .arg(id)
                 .arg(in)
                 .arg(turnoverIn)
                 .arg(turnoverOut)
                 .arg(in + turnoverIn - turnoverOut)
                 .arg(IDToStr(cashier))
                 .arg(num)
                 .arg(QString::fromLatin1(end)));
    }

    // An outgoing cash document of the cashier for the sum, dated 10.03.2026.
    TObjectID CashDoc(double psum, int x = 0)
    {
        // The sum is entered as a positive figure, although the signed sum of this outgoing class
        // is negative. An x of 1 marks the document as separated, which the booking leaves alone.
        auto doc = Doc<TpdFinMoneyDoc2Out>();
        doc->SetMolTgtId(cashier);
        doc->SetPsum(psum);
        doc->SetX(x);
        doc->Save();
        return doc->GetID();
    }

    // "in:turnover in:turnover out:out:num" of a cashier line.
    QString Line(const QString &condition)
    {
        // The condition should pick a single line, because the result is read as one value.
        return Value(QStringLiteral("select cast(psum_curr_in as integer) || ':' || cast(psum_curr_oborot_in as "
                                    "integer) || ':' || cast(psum_curr_oborot_out as integer) || ':' || "
                                    "cast(psum_curr_out as integer) || ':' || cast(num as integer) from "
                                    "fin_kassir_line where ") +
                     condition)
            .toString();
    }

    QString KassirLineOf(TObjectID docID)
    {
        // A document that is not linked to a cashier line gives "0".
        return Value(QStringLiteral("select coalesce(fin_kassir_line_id, 0) from fin_money_doc where "
                                    "money_doc_id = ") +
                     IDToStr(docID))
            .toString();
    }

    TObjectID second;
};

} // namespace

TEST_F(CopyExportsTest, BookingAddsTheSignedSumToTheCoveringReportLine)
{
    // Status 1 is a report that still accepts bookings. It opens with 100 and, after 20 in and 10
    // out, closes with 110.
    Report(501, 1, "2026-03-01", "2026-03-31", 100, 20, 10);
    const TObjectID docID = CashDoc(50);
    // The numbers below depend on the sign, so it is checked first: a document entered with 50 has
    // to report -50.
    ASSERT_DOUBLE_EQ(TFWPtr<TpdFinMoneyDoc2>(TPDObject::CreateById<TpdFinMoneyDoc2>(session, docID))->PsumDoc(), -50);
    EXPECT_EQ(RunExport("ExportFinMoneyDoc2ToKassirDoc", docID), TObjectID::fromInt(501));
    // The sum of -50 goes to the outgoing turnover, 10 + 50 = 60, and lowers the closing rest from
    // 110 to 60. The opening rest, the income and the line number stay.
    EXPECT_EQ(Line(QStringLiteral("fin_kassir_line_id = 501")), QStringLiteral("100:20:60:60:4"));
    EXPECT_EQ(KassirLineOf(docID), QStringLiteral("501"));
}

TEST_F(CopyExportsTest, BookingRefusesAClosedReportAndSkipsASeparatedDocument)
{
    // This report differs from the one in the previous test in its status of 2, which makes the
    // booking fail with the message about a closed period.
    Report(502, 2, "2026-03-01", "2026-03-31", 100, 0, 0);
    EXPECT_EQ(ErrorOf([&] { RunExport("ExportFinMoneyDoc2ToKassirDoc", CashDoc(30)); }),
              QStringLiteral("Дата попадает в период закрытого отчета"));
    const TObjectID separated = CashDoc(30, 1);
    // The report covering the date is still closed, yet no error is raised: a separated document
    // is passed over before the report's status matters. The procedure returns the source
    // identifier and leaves both link and line untouched.
    EXPECT_EQ(RunExport("ExportFinMoneyDoc2ToKassirDoc", separated), separated);
    EXPECT_EQ(KassirLineOf(separated), QStringLiteral("0"));
    EXPECT_EQ(Line(QStringLiteral("fin_kassir_line_id = 502")), QStringLiteral("100:0:0:100:4"));
}

// Without a covering report one is opened in the next process around the
// date; its line carries the previous report's closing rest and continues
// the cashier's line numbers.
TEST_F(CopyExportsTest, BookingOpensAReportWithTheCarriedRest)
{
    // February ends with a rest of 70 + 10 - 0 = 80 on line number 6. The document is dated 10
    // March, so this report does not cover it.
    Report(503, 2, "2026-02-01", "2026-02-28", 70, 10, 0, 6);
    const TObjectID docID = CashDoc(25);
    const TObjectID reportID = RunExport("ExportFinMoneyDoc2ToKassirDoc", docID);
    ASSERT_NE(reportID, TObjectID::fromInt(503));
    // The new report must have status 1, belong to the target process, have payment kind 0 and
    // name the same cashier.
    EXPECT_EQ(
        Value(QStringLiteral("select status || ':' || flow_process_in_id || ':' || type_opl || ':' || mol_id "
                             "|| ':' || coalesce(org_sobstv_id, 0) from fin_kassir_doc where fin_kassir_doc_id = ") +
              IDToStr(reportID))
            .toString(),
        QStringLiteral("1:%1:0:%2:0").arg(Id(target), Id(cashier)))
        << "the user has no department, so the report names no own organisation";
    // The exact period is left open here; it only has to include the document's date.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_kassir_doc where dat_beg <= '2026-03-10' and dat >= "
                                   "'2026-03-10' and fin_kassir_doc_id = ") +
                    IDToStr(reportID))
                  .toInt(),
              1);
    // The line opens with the 80 carried over, has no income, and loses 25, which leaves 55. Its
    // number follows the previous one: 6 + 1 = 7.
    EXPECT_EQ(Line(QStringLiteral("fin_kassir_doc_id = ") + IDToStr(reportID)), QStringLiteral("80:0:25:55:7"));
    EXPECT_EQ(
        Value(QStringLiteral("select count(*) from fin_kassir_line where fin_kassir_doc_id = ") + IDToStr(reportID))
            .toInt(),
        1);
    // The procedure returns the report, but the document is linked to the line, so the two
    // identifiers have to be looked up separately.
    EXPECT_EQ(KassirLineOf(docID),
              Value(QStringLiteral("select fin_kassir_line_id from fin_kassir_line where fin_kassir_doc_id = ") +
                    IDToStr(reportID))
                  .toString());
}

TEST_F(CopyExportsTest, CashMoveCounterpartExchangesCashiersAndOrganisations)
{
    // The two cashiers and the two organisations all differ, so a copy that failed to exchange
    // either pair would be noticed.
    auto doc = Doc<TpdFinMoneyDoc2Out>();
    doc->SetMolSrcId(cashier);
    doc->SetMolTgtId(second);
    doc->SetOrgSobstvID(own);
    doc->SetOrgId(counterparty);
    doc->SetNum(9);
    doc->SetRem(QStringLiteral("Перемещение"));
    doc->SetPsum(40);
    doc->Save();
    const TObjectID copyID = RunExport("ExportCashIn2Out", doc->GetID());
    ASSERT_NE(copyID, doc->GetID());
    TFWPtr<TpdFinMoneyDoc2> copy(TPDObject::CreateById<TpdFinMoneyDoc2>(session, copyID));
    // Both pairs change places, while the sum, the number and the remark are carried over as they
    // are.
    EXPECT_EQ(copy->MolTgtId(), cashier);
    EXPECT_EQ(copy->MolSrcId(), second);
    EXPECT_EQ(copy->OrgSobstvID(), counterparty);
    EXPECT_EQ(copy->OrgId(), own);
    EXPECT_DOUBLE_EQ(copy->Psum(), 40);
    EXPECT_DOUBLE_EQ(copy->Num(), 9);
    EXPECT_EQ(copy->Rem(), QStringLiteral("Перемещение"));
    EXPECT_EQ(copy->ProcessStatusID(), TObjectID::fromInt(5));
    EXPECT_EQ(copy->FlowProcessInID(), target);
    // The parent reference is what ties the counterpart to the document it was made from.
    EXPECT_EQ(copy->ParentDocId(), doc->GetID());
}

TEST_F(CopyExportsTest, ConversionCounterpartExchangesCurrenciesRatesAndSums)
{
    auto doc = Doc<TpdFinMoneyConv>();
    doc->SetMolSrcId(cashier);
    // The figures agree with each other: 320 at a rate of 1 equals 100 at a rate of 3.2. In this
    // document PsumNds holds the sum in the second currency.
    doc->SetCurrToID(USD);
    doc->SetCourse(1);
    doc->SetCourseTo(3.2);
    doc->SetPsum(320);
    doc->SetPsumNds(100);
    doc->Save();
    const TObjectID copyID = RunExport("ExportConvertionOut2In", doc->GetID());
    TFWPtr<TpdFinMoneyConv> copy(TPDObject::CreateById<TpdFinMoneyConv>(session, copyID));
    // Currencies, rates and sums must be exchanged together; swapping just one of the pairs would
    // leave a sum next to the wrong currency.
    EXPECT_EQ(copy->CurrencyId(), USD);
    EXPECT_EQ(copy->CurrToID(), BYN);
    EXPECT_DOUBLE_EQ(copy->Course(), 3.2);
    EXPECT_DOUBLE_EQ(copy->CourseTo(), 1);
    EXPECT_DOUBLE_EQ(copy->Psum(), 100);
    EXPECT_DOUBLE_EQ(copy->PsumNds(), 320);
    // Unlike in the cash move, the cashier stays on the same side, because one person holds both
    // currencies.
    EXPECT_EQ(copy->MolSrcId(), cashier);
    EXPECT_EQ(copy->ParentDocId(), doc->GetID());
    EXPECT_EQ(copy->ProcessStatusID(), TObjectID::fromInt(5));
}

TEST_F(CopyExportsTest, MoveBetweenCashiersKeepsThePaymentKind)
{
    // The argument is the payment kind. A value of 1 rather than 0 lets the check below tell a
    // kind taken from the source from a zero default.
    auto doc = Doc<TpdFinMoneyConvMol>(1);
    doc->SetMolSrcId(cashier);
    doc->SetMolTgtId(second);
    doc->SetPsum(15);
    doc->Save();
    TFWPtr<TpdFinMoneyConvMol> copy(
        TPDObject::CreateById<TpdFinMoneyConvMol>(session, RunExport("ExportMoveMolOut2In", doc->GetID())));
    EXPECT_EQ(copy->TypeOpl(), 1);
    // The source cashier becomes the target and the other way round, as in the cash move.
    EXPECT_EQ(copy->MolTgtId(), cashier);
    EXPECT_EQ(copy->MolSrcId(), second);
    EXPECT_DOUBLE_EQ(copy->Psum(), 15);
    EXPECT_EQ(copy->ParentDocId(), doc->GetID());
}

TEST_F(CopyExportsTest, BankToCashCopiesLinesIntoACashDocumentOnTheNamedAccount)
{
    // The source has payment kind 1 and the copy is expected to have 0, which is the change from
    // bank to cash.
    auto doc = Doc<TpdFinMoneyDoc2Out>(1);
    doc->SetOrgId(counterparty);
    doc->SetPsum(30);
    for (double sum : {10.0, 20.0}) {
        // Append() has to be cast to the line class of this document to reach its own setters. The
        // lines of 10 and 20 add up to the document's 30.
        auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->SetPsumOut(sum);
        line->SetCurrencyId(BYN);
        line->SetFinArticleID(articleA);
    }
    doc->Save();
    const TObjectID docID = doc->GetID();
    EXPECT_EQ(ErrorOf([&] {
                  // Called directly, because RunExport() would fill in the target process, and the
                  // refusal expected here is for a call without one.
                  TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportBankToCash"), session, QString(),
                                                                nullptr, docID, TObjectID(), nullptr);
              }),
              QStringLiteral("Неправильно задан код бизнес-процесса"));

    // The parameter is a ledger code: 51 is the account that SetUp() stored in ledgerDoc, and the
    // copy must be placed on it.
    const TObjectID copyID = RunExport("ExportBankToCash", docID, QStringLiteral("51"));
    TFWPtr<TpdFinMoneyDoc2> copy(TPDObject::CreateById<TpdFinMoneyDoc2>(session, copyID));
    EXPECT_NE(copyID, docID);
    EXPECT_EQ(copy->TypeOpl(), 0);
    EXPECT_EQ(copy->FinBalanceID(), ledgerDoc);
    EXPECT_EQ(copy->OrgId(), counterparty);
    EXPECT_EQ(copy->ParentDocId(), docID);
    EXPECT_EQ(copy->ProcessStatusID(), TObjectID::fromInt(5));
    // The lines are compared in order of their sums, so the order in which they were copied does
    // not matter.
    EXPECT_EQ(Value(QStringLiteral("select list(cast(psum_out as integer), ',') from (select psum_out from "
                                   "fin_money_doc_contract where money_doc_id = %1 order by psum_out)")
                        .arg(IDToStr(copyID)))
                  .toString(),
              QStringLiteral("10,20"));
    EXPECT_EQ(
        Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = ") + IDToStr(docID))
            .toInt(),
        2)
        << "the source keeps its lines";
}

// Re-opening takes the sum back out of the cashier line; a document that was
// left out of the cash book has no line and nothing is written.
TEST_F(CopyExportsTest, ReopeningTakesTheDocumentOutOfItsCashierLine)
{
    Report(504, 1, "2026-03-01", "2026-03-31", 100, 20, 10);
    struct Case
    {
        double psum;
        const char *line;
    };
    // Both signs are tried, as the booking adds a signed sum. Each round must return the line to
    // 100:20:10:110, so the second one starts from the same state as the first.
    for (const Case &c : {Case{75, "100:20:10:110:4"}, Case{-75, "100:20:10:110:4"}}) {
        auto doc = Doc<TpdFinMoneyDoc2>();
        doc->SetMolTgtId(cashier);
        doc->SetPsum(c.psum);
        doc->Save();
        RunExport("ExportFinMoneyDoc2ToKassirDoc", doc->GetID());
        // Proves that the booking did change the line; otherwise the comparison after the
        // re-opening would also pass if neither procedure did anything.
        ASSERT_NE(Line(QStringLiteral("fin_kassir_line_id = 504")), QString::fromLatin1(c.line)) << c.psum;
        // The export worked from the identifier, so this object still holds the state from before
        // the booking. It is loaded again to give the open procedure the stored link to the
        // cashier line.
        doc->Load(doc->GetID());
        bool abort = false;
        TFlowOpenFactory::Instance()->RunOpenProc(QStringLiteral("OpenFinMoneyDoc2ToKassirDoc"), doc.get(), abort,
                                                  TObjectID());
        EXPECT_FALSE(abort);
        EXPECT_EQ(Line(QStringLiteral("fin_kassir_line_id = 504")), QString::fromLatin1(c.line)) << c.psum;
        // The sum is taken out of the line, but the document's reference to it is not cleared.
        EXPECT_EQ(KassirLineOf(doc->GetID()), QStringLiteral("504")) << "an ordinary document keeps its link";
    }

    // The lines are counted before the separated document is exported and re-opened, so one added
    // by either step would show.
    const int lines = Value(QStringLiteral("select count(*) from fin_kassir_line")).toInt();
    const TObjectID separated = CashDoc(30, 1);
    RunExport("ExportFinMoneyDoc2ToKassirDoc", separated);
    TFWPtr<TpdFinMoneyDoc2> doc(TPDObject::CreateById<TpdFinMoneyDoc2>(session, separated));
    bool abort = false;
    TFlowOpenFactory::Instance()->RunOpenProc(QStringLiteral("OpenFinMoneyDoc2ToKassirDoc"), doc.get(), abort,
                                              TObjectID());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_kassir_line")).toInt(), lines);
    // The separated document's 30 must not appear in the report, neither added by the export nor
    // subtracted by the re-opening.
    EXPECT_EQ(Line(QStringLiteral("fin_kassir_line_id = 504")), QStringLiteral("100:20:10:110:4"));
}
