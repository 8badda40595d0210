// Currency conversions and cashier moves: the cross rate both ways, the
// setters on idle and loading documents, the outgoing sign, the re-open
// refusal of imported documents, storage, and the cash rest of
// "GetSumInKassa".

#include "offset_fixture.h"

#include "fw_errors.h"
#include "model/flow_process.h"

namespace {

// Builds conversions and cashier moves in memory, changes them setter by setter and compares the
// sums with values worked out by hand; some tests then save and reload them or add cash rows by
// direct insert. Conv() hands out a conversion in BYN with no bought currency yet, so each test
// chooses the order of its setters. That order matters, because on an idle document a setter
// recomputes the received amount at once. The direction of the cross rate is a shared switch,
// which the base fixture resets around each test.
class MoneyConvTest : public OffsetTest
{
protected:
    TFWPtr<TpdFinMoneyConv> Conv(int typeOpl = 0)
    {
        auto doc = Doc<TpdFinMoneyConv>(typeOpl, BYN);
        doc->SetOrgSobstvID(own);
        return doc;
    }
};

// One row of the rate table below. The cross rate is course / courseTo in direct mode and courseTo
// / course in reverse mode; received is psum times that rate, rounded to two decimals.
struct CrossCase
{
    const char *name;
    bool reverse;
    double course;
    double courseTo;
    double psum;
    double cross;
    double received;
};

TEST_F(MoneyConvTest, CrossRateAndReceivedAmountBothWays)
{
    // Direct: 2.5 / 3.2 = 0.78125, and 100 times that is 78.125, rounded up to 78.13. Reverse: 3.2
    // / 2.5 = 1.28, which gives 128. Where the divisor of the mode is 0, both the rate and the
    // amount are 0 instead of a division by zero.
    const CrossCase cases[] = {
        {"direct", false, 2.5, 3.2, 100, 0.78125, 78.13},    {"reverse", true, 2.5, 3.2, 100, 1.28, 128},
        {"reverse, a third", true, 3, 1, 10, 1.0 / 3, 3.33}, {"direct, CourseTo 0", false, 2.5, 0, 100, 0, 0},
        {"reverse, Course 0", true, 0, 3.2, 100, 0, 0},
    };
    for (const CrossCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The switch is set before the document is filled, since the setters already use it when
        // they recompute.
        SetUseReverseCourse(c.reverse);
        auto doc = Conv();
        // Choosing the bought currency fills CourseTo from the rate table, so it has to come
        // before SetCourseTo or it would overwrite the rate of the case.
        doc->SetCurrToID(EUR);
        doc->SetCourse(c.course);
        doc->SetCourseTo(c.courseTo);
        doc->SetPsum(c.psum);
        // The cross rate itself is not rounded: a third is compared at full precision, and
        // rounding starts with the amount.
        EXPECT_DOUBLE_EQ(doc->CrossCourse(), c.cross);
        EXPECT_DOUBLE_EQ(doc->PsumNds(), c.received);
    }
}

TEST_F(MoneyConvTest, SettersRecomputeOnlyOnAnIdleDocumentAndOnlyOnChange)
{
    auto doc = Conv();
    doc->SetCourse(2.5);
    doc->SetPsum(100);
    EXPECT_DOUBLE_EQ(doc->PsumNds(), 0) << "no currency bought yet";
    doc->SetCurrToID(USD);
    EXPECT_DOUBLE_EQ(doc->CourseTo(), 3.2) << "the rate of kind 2 on the date";
    // 100 * 2.5 / 3.2 = 78.125, rounded to 78.13; choosing the currency was enough to trigger
    // this.
    EXPECT_DOUBLE_EQ(doc->PsumNds(), 78.13);
    doc->SetCourse(3.2);
    EXPECT_DOUBLE_EQ(doc->PsumNds(), 100) << "the rate given away changed";
    doc->SetPsum(50);
    EXPECT_DOUBLE_EQ(doc->PsumNds(), 50);

    doc->Save();
    // Saving must leave the document unmodified, otherwise the check after the repeated sum would
    // prove nothing.
    ASSERT_FALSE(doc->Modified());
    doc->SetPsum(50);
    EXPECT_FALSE(doc->Modified()) << "the same sum changes nothing";

    // On an idle document these calls would change the result: 70 * 3.2 / 1.6 is 140, and choosing
    // EUR would replace 1.6 with the 3.5 from the rate table.
    doc->SetLoading(true);
    doc->SetCourseTo(1.6);
    doc->SetPsum(70);
    doc->SetCurrToID(EUR);
    doc->SetLoading(false);
    EXPECT_DOUBLE_EQ(doc->PsumNds(), 50) << "loading never recomputes";
    EXPECT_DOUBLE_EQ(doc->CourseTo(), 1.6);
}

TEST_F(MoneyConvTest, AConversionGoesOutOfItsCashierRoundedByTheDocumentCurrency)
{
    // A bank conversion too: the document sum is rounded however it is paid.
    auto doc = Conv(1);
    doc->SetMolSrcId(cashier);
    // Naming the source cashier does not fill the target; that happens when the sum is set,
    // together with the negative document sum.
    EXPECT_TRUE(doc->MolTgtId().isNull());
    doc->SetPsum(10.456);
    EXPECT_DOUBLE_EQ(doc->Psum(), 10.46);
    EXPECT_DOUBLE_EQ(doc->PsumDoc(), -10.46);
    EXPECT_EQ(doc->MolTgtId(), cashier) << "the cashier gives the money";
    EXPECT_EQ(doc->GetDirection(), 2);
    doc->SetPsumNds(3.333);
    EXPECT_DOUBLE_EQ(doc->PsumNds(), 3.33) << "nothing bought: the document's currency rounds";
    doc->SetCurrToID(USD);
    doc->SetPsumNds(7.005);
    // 7.005 is held in binary as slightly less than its written value, so the rounding must still
    // treat it as a half to reach 7.01.
    EXPECT_DOUBLE_EQ(doc->PsumNds(), 7.01);
    doc->SetPsumNds(3.333);
    EXPECT_DOUBLE_EQ(doc->PsumNds(), 3.33);
}

TEST_F(MoneyConvTest, ConversionsAreStoredWithTheBoughtCurrency)
{
    auto doc = Conv();
    doc->SetMolSrcId(cashier);
    doc->SetCourse(2.5);
    doc->SetCurrToID(USD);
    doc->SetPsum(100);
    doc->Save();
    // The column is read directly to show that the bought currency is stored under its own
    // identifier, apart from the document's currency.
    EXPECT_EQ(
        Value(
            QStringLiteral("select currency1_id from fin_money_doc where money_doc_id = %1").arg(IDToStr(doc->GetID())))
            .toInt(),
        -840);
    // Both conversion classes must read the same stored row alike, and the cast requires the
    // second to derive from the first.
    for (const TPDClass *pdClass : {&TpdFinMoneyConv::Class(), &TpdFinMoneyConv2::Class()}) {
        TFWPtr<TpdFinMoneyConv> back(dynamic_cast<TpdFinMoneyConv *>(pdClass->CreateById(session, doc->GetID())));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->CurrToID(), USD);
        EXPECT_DOUBLE_EQ(back->CourseTo(), 3.2);
        EXPECT_DOUBLE_EQ(back->PsumNds(), 78.13);
        EXPECT_DOUBLE_EQ(back->PsumDoc(), -100);
        EXPECT_FALSE(back->Modified()) << "loading recomputes nothing";
    }
    EXPECT_TRUE(FindPDClass(QStringLiteral("TpdFinMoneyConvMol")));
}

TEST_F(MoneyConvTest, AnImportedDocumentReopensOnlyInsideAList)
{
    // The list serves as the parent of the held documents below; the other documents in the loop
    // are made without it.
    TFWPtr<TpdFinMoneyDoc2List> list(TFWObject::Create<TpdFinMoneyDoc2List>(session));
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "conversion");
        TFWPtr<TpdFinMoneyDoc2> doc =
            move ? TFWPtr<TpdFinMoneyDoc2>(Doc<TpdFinMoneyConvMol>()) : TFWPtr<TpdFinMoneyDoc2>(Conv());
        doc->SetProcessStatusID(FlowStatus::Imported);
        try {
            // The call must throw. If it returns, FAIL ends the test, and the handler compares the
            // exact text the user sees.
            doc->CanReopen();
            FAIL() << "an imported document re-opened";
        } catch (const Exception &error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("Данный документ импортирован. Возобновление работы не возможно."));
        }
        // The same document re-opens once its status is Closed, so the refusal comes from the
        // Imported status and not from the kind.
        doc->SetProcessStatusID(FlowStatus::Closed);
        EXPECT_TRUE(doc->CanReopen());
        auto *held = move ? static_cast<TpdFinMoneyDoc2 *>(TFWObject::Create<TpdFinMoneyConvMol>(list.get()))
                          : TFWObject::Create<TpdFinMoneyConv>(list.get());
        held->SetProcessStatusID(FlowStatus::Imported);
        EXPECT_TRUE(held->CanReopen()) << "a list operation re-opens";
    }
}

TEST_F(MoneyConvTest, AMoveKeepsItsOrganisationsAndGoesOutNegative)
{
    auto move = Doc<TpdFinMoneyConvMol>();
    move->SetOrgSobstvID(own);
    move->SetOrgId(own2);
    move->SetMolSrcId(cashier);
    move->SetMolTgtId(cashier2);
    EXPECT_EQ(move->OrgId(), own2) << "the cashier's department sets no organisation";
    EXPECT_EQ(move->OrgSobstvID(), own);
    move->SetPsum(40);
    // The sign is applied when the totals are recalculated: 40 given away becomes -40.
    move->RecalcTotals();
    EXPECT_DOUBLE_EQ(move->PsumDoc(), -40);

    // The contrast case: on an ordinary document the same cashier setter does fill in the
    // organisation, so the move has to suppress that step.
    auto plain = Doc<TpdFinMoneyDoc2>();
    plain->SetMolSrcId(cashier);
    EXPECT_EQ(plain->OrgId(), own) << "an ordinary document takes the department's organisation";
}

TEST_F(MoneyConvTest, CashRestComesFromGetSumInKassa)
{
    CashRow(901, cashier, own, BYN, "2026-03-01", 500);
    CashRow(902, cashier, own, BYN, "2026-03-10", -120);
    CashRow(903, cashier, own, BYN, "2026-03-11", 1000);     // later than the date
    CashRow(904, cashier, own, BYN, "2026-03-02", 70, 0, 1); // separated
    CashRow(905, cashier, own, USD, "2026-03-02", 30);       // another currency
    CashRow(906, cashier2, own, BYN, "2026-03-02", 40);      // another cashier
    CashRow(907, cashier, own2, BYN, "2026-03-02", 9);       // another organisation
    CashRow(908, cashier, own, BYN, "2026-03-02", 15, 1);    // paid by bank

    auto move = Doc<TpdFinMoneyConvMol>();
    move->SetOrgSobstvID(own);
    move->SetMolTgtId(cashier);
    // 500 - 120 = 380. Row 902 of 10 March counts and row 903 of 11 March does not, so the
    // document's own date is included.
    EXPECT_DOUBLE_EQ(move->CalcCashRest(), 380);
    move->SetOrgSobstvID(TObjectID());
    // Without an organisation the 9 of the second one joins in: 380 + 9 = 389.
    EXPECT_DOUBLE_EQ(move->CalcCashRest(), 389) << "no organisation: every one";
    move->SetOrgSobstvID(own);
    move->SetLoading(true);
    EXPECT_DOUBLE_EQ(move->CalcCashRest(), 0) << "a move not idle reads 0";
    move->SetLoading(false);
    move->SetMolTgtId(cashier2);
    move->SetCurrencyId(USD);
    EXPECT_DOUBLE_EQ(move->CalcCashRest(), 0) << "nothing of that cashier in USD";

    auto conv = Doc<TpdFinMoneyConv2>();
    conv->SetMolSrcId(cashier);
    conv->SetOrgSobstvID(own);
    conv->UpdatePsumDoc();
    conv->SetLoading(true);
    // Unlike the move, which reads 0 in this state, this kind still returns the full 380 while
    // loading.
    EXPECT_DOUBLE_EQ(conv->CalcCashRest(), 380) << "the second conversion reads it always";
    conv->SetLoading(false);
}

TEST_F(MoneyConvTest, ANewDatabaseHasAProcessPerKind)
{
    for (int num : {12085, 12059}) {
        const QStringList codes = OffsetProcessCodes(num);
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(codes.isEmpty());
        for (const QString &kod : codes) {
            TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, kod));
            ASSERT_TRUE(process->HasID()) << kod.toStdString();
            EXPECT_EQ(process->TreeNum(), num);
            // The process names its document class as text, so that name must be found among the
            // registered classes.
            EXPECT_TRUE(FindPDClass(process->PDSClass())) << process->PDSClass().toStdString();
            EXPECT_EQ(process->SequenceName(), kod);
        }
    }
    EXPECT_TRUE(OffsetProcessCodes(12089).isEmpty());
}

} // namespace
