// The money document's operations on its lines: the sum offer, line rates,
// contracts from the debts, card-payment VAT and commission lines, copies,
// transfers from a parent, new and imported documents, the payment item.

#include "moneydoc_fixture.h"

#include "fw_errors.h"
#include "money/fin_money_control.h"
#include "scripted_dialogs.h"
#include "shell_session.h"

namespace {

// Runs the operations that change a document's lines or take values from other objects:
// recomputing sums, rates and contracts, adding VAT and commission lines, copying, and taking over
// a parent's payment. Each test builds a document, appends lines, calls one operation and compares
// the objects in memory with rows read by SQL, which shows whether the operation saves by itself.
// Questions to the user go to scripted dialogs, which hold the answers to give and collect what
// was asked. Articles and processes that operations look up in the session settings must be set
// before the call.
class MoneyDocOpsTest : public MoneyDocTest
{
protected:
    void SetUp() override
    {
        MoneyDocTest::SetUp();
        SetUserDialogs(&dialogs);
    }
    void TearDown() override
    {
        // The dialogs are a member of this fixture and end with it, so the global pointer to them
        // has to be cleared here.
        SetUserDialogs(nullptr);
        MoneyDocTest::TearDown();
    }

    TpdFinMoneyLine2Org *AddLine(TpdFinMoneyDoc2 *doc, double in, double out = 0)
    {
        auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->SetPsumIn(in);
        line->SetPsumOut(out);
        return line;
    }

    // The caller owns the object and wraps it in a smart pointer. The session is a parameter
    // because a static function cannot reach the fixture's one.
    template<class T>
    static T *Loaded(TDMSession *session, TObjectID id)
    {
        return TPDObject::CreateById<T>(session, id);
    }

    ScriptedDialogs dialogs;
};

// A payable item of a test kind that gives only its direction.
class TpdTestPayItem : public TpdFinMoneyDocPay
{
    // A Qt gadget declared in a .cpp file needs the moc output included at the end of this file;
    // without that include its meta-object would not be built in.
    Q_GADGET
    FW_PD_CLASS(TpdTestPayItem, TpdFinMoneyDocPay)

public:
    bool UseMoneyDocIn() override { return incoming; }
    // Public so that a test can flip the direction on an existing item.
    bool incoming = true;

protected:
    TpdTestPayItem() = default;
};

} // namespace

// For 120 at 20 percent the VAT part is 120 * 20 / 120 = 20, so the main line should hold 100. The
// lines start at 90 and 5 to make the offer necessary.
TEST_F(MoneyDocOpsTest, SumOfferAsksAndSetsTheMainAndVatLines)
{
    const TObjectID ndsArticle = NewArticle(QStringLiteral("NDS"));
    SetFinArticleNdsIn(session, TFWPtr<TpdArticle>(Loaded<TpdArticle>(session, ndsArticle)).get());
    auto doc = Doc<TpdFinMoneyDoc2>(1);
    doc->SetDistrib(QStringLiteral("F"));
    doc->SetRateNds(20);
    doc->SetPsum(120);
    doc->Save();
    auto *main = AddLine(doc.get(), 90);
    auto *nds = AddLine(doc.get(), 5);
    // The article from the session setting is what marks this line as the VAT line; the other one
    // is then the main line.
    nds->SetFinArticleID(ndsArticle);
    doc->Save();

    dialogs.answers = {mrNo};
    doc->OfferSumRecalc();
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Внимание: Пересчитать сумму?")});
    EXPECT_DOUBLE_EQ(main->PsumIn(), 90) << "No changes nothing";

    dialogs.answers = {mrYes};
    doc->OfferSumRecalc();
    // 90 becomes 100 and 5 becomes 20. The stored total of 120 shows that the offer saves the
    // lines without a further Save.
    EXPECT_DOUBLE_EQ(main->PsumIn(), 100);
    EXPECT_DOUBLE_EQ(nds->PsumIn(), 20);
    EXPECT_EQ(Value(QStringLiteral("select sum(psum_in) from fin_money_doc_contract where money_doc_id = %1")
                        .arg(IDToStr(doc->GetID())))
                  .toDouble(),
              120);

    // Emptied so that an empty list afterwards proves no new question was asked.
    dialogs.questions.clear();
    doc->OfferSumRecalc();
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "nothing to offer once the lines match";

    // The lines now add up to 121 against 120, so the difference is there, and only the number of
    // lines stops the question.
    AddLine(doc.get(), 1);
    doc->OfferSumRecalc();
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "three lines are never recomputed";
}

TEST_F(MoneyDocOpsTest, LineRatesAndContractsFollowDocumentAndDebts)
{
    auto doc = Doc<TpdFinMoneyDoc2>(1, BYN);
    doc->SetDistrib(QStringLiteral("T"));
    doc->SetPsum(64);
    doc->Save();
    // Both contracts must exist: 41 is what the line starts with, 42 is what its debt names.
    for (const int contract : {41, 42})
        Exec(QStringLiteral("insert into fin_contract (contract_id, num) values (%1, %1)").arg(contract));
    Exec(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, contract_id, "
                        "psum_account) values (501, -840, %1, 1, 42, -20)")
             .arg(IDToStr(counterparty)));
    auto *line = AddLine(doc.get(), 64);
    // The values are meant to disagree, and loading keeps the setters from reconciling them: the
    // line says contract 41 while debt 501 says 42, and its date is not the document's.
    line->SetLoading(true);
    line->SetCurrencyId(USD);
    line->SetPsumCur(20);
    line->SetDat(Day(2026, 4, 15));
    line->SetMoneyControlId(TObjectID::fromInt(501));
    line->SetContractId(TObjectID::fromInt(41));
    line->SetLoading(false);
    doc->Save();

    doc->SyncLineContracts();
    // The debt's contract wins over the one on the line, and the stored row follows at once. The
    // query can do without a filter because only this line is stored so far.
    EXPECT_EQ(line->ContractId(), TObjectID::fromInt(42));
    EXPECT_EQ(Value(QStringLiteral("select contract_id from fin_money_doc_contract")).toInt(), 42);

    doc->RecalcLineRates(false);
    // The line's own date of 15 April would give 3.4; the document's 10 March gives 3.2, and 20 *
    // 3.2 = 64.
    EXPECT_DOUBLE_EQ(line->KursForNde(), 3.2) << "the document's date";
    EXPECT_DOUBLE_EQ(line->PsumNde(), 64);

    TFWPtr<TpdFinMoneyDoc2Report> report = MakeOwned(New<TpdFinMoneyDoc2Report>());
    report->SetDat(Day(2026, 3, 10));
    report->SetCurrencyId(BYN);
    report->Save();
    auto *ownDate = AddLine(report.get(), 68);
    ownDate->SetLoading(true);
    ownDate->SetCurrencyId(USD);
    ownDate->SetPsumCur(20);
    ownDate->SetDat(Day(2026, 4, 15));
    ownDate->SetLoading(false);
    report->RecalcLineRates(true);
    // Same 20 USD and same line date as above, but the rate is now that of 15 April: 20 * 3.4 =
    // 68. The report's own rate stays 1, as it is in BYN.
    EXPECT_DOUBLE_EQ(ownDate->KursForNde(), 3.4) << "report lines take their own date";
    EXPECT_DOUBLE_EQ(ownDate->PsumNde(), 68);
    EXPECT_DOUBLE_EQ(report->Course(), 1);
}

// With true the call adds lines to a document that already has one; with false, a document with
// lines gets none. VAT and commission are booked as negative incoming lines, so they reduce the
// 100 received: -15 for VAT and -2 for commission.
TEST_F(MoneyDocOpsTest, CardPaymentAddsVatAndCommissionLines)
{
    const TObjectID ndsArticle = NewArticle(QStringLiteral("NDSIN"));
    const TObjectID komArticle = NewArticle(QStringLiteral("KOM"));
    const TObjectID komLedger = NewLedger(QStringLiteral("91"));
    SetFinArticleNdsIn(session, TFWPtr<TpdArticle>(Loaded<TpdArticle>(session, ndsArticle)).get());
    SetArticleBankKom(session, TFWPtr<TpdArticle>(Loaded<TpdArticle>(session, komArticle)).get());
    SetBankBuchAccount(session, TFWPtr<TpdBalanceArticle>(Loaded<TpdBalanceArticle>(session, komLedger)).get());
    auto doc = Doc<TpdFinMoneyDoc2CrCheck>(1);
    doc->SetBankAccId(ownByn);
    doc->SetDistrib(QStringLiteral("F"));
    doc->SetPsum(100);
    doc->Save();
    auto *sale = AddLine(doc.get(), 100);
    sale->SetPsumNds(15);
    // Set after the sale line exists, so that line gets its commission: 2 percent of 100 is 2, the
    // amount of the commission line later.
    doc->SetBankCom(2);
    // A mode other than Normal, so that the check after the call shows the mode being put back.
    doc->SetLinesMode(MoneyLinesMode::FullDebt);
    doc->AddNdsLine(true);
    EXPECT_EQ(doc->LinesMode(), MoneyLinesMode::Normal);
    const QList<TpdFinMoneyLine2Org *> lines = doc->MoneyLines();
    // The order matters below: sale, then VAT, then commission.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1]->FinArticleID(), ndsArticle);
    EXPECT_DOUBLE_EQ(lines[1]->PsumIn(), -15);
    EXPECT_EQ(lines[1]->Info(), QStringLiteral("Статья NDSIN"));
    EXPECT_EQ(lines[2]->FinArticleID(), komArticle);
    EXPECT_EQ(lines[2]->FinBalanceID(), komLedger);
    EXPECT_DOUBLE_EQ(lines[2]->PsumIn(), -2);
    for (TpdFinMoneyLine2Org *line : lines)
        EXPECT_TRUE(line->HasID());

    // A copy takes the commission from the commission line; a
    // non-distributing copy keeps no lines.
    auto copy = Doc<TpdFinMoneyDoc2CrCheck>(1);
    copy->CopyFrom(doc.get());
    // The commission line holds -2, and the copy takes it over as a positive amount.
    EXPECT_DOUBLE_EQ(copy->PSumCom(), 2);
    EXPECT_TRUE(copy->MoneyLines().isEmpty());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = %1")
                        .arg(IDToStr(copy->GetID())))
                  .toInt(),
              0);
}

// The lines of a distributing document pay particular debts, and a copy carrying them would count
// the same payment twice. The copy takes the sum and starts in work, with nothing stored under it
// even after its own Save.
TEST_F(MoneyDocOpsTest, DistributingCopyGetsNoLines)
{
    auto source = Doc<TpdFinMoneyDoc2>();
    source->SetDistrib(QStringLiteral("T"));
    source->SetPsum(30);
    AddLine(source.get(), 30);
    source->Save();
    auto copy = Doc<TpdFinMoneyDoc2>();
    copy->CopyFrom(source.get());
    copy->Save();
    EXPECT_DOUBLE_EQ(copy->Psum(), 30);
    EXPECT_EQ(copy->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = %1")
                        .arg(IDToStr(copy->GetID())))
                  .toInt(),
              0);
}

// Setting the parent is the whole operation: it fills the transfer and changes the parent's stored
// state at once, with no Save on either.
TEST_F(MoneyDocOpsTest, TransferTakesOverTheParentsPayments)
{
    Exec(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, psum_account) "
                        "values (601, -933, %1, 1, -50)")
             .arg(IDToStr(counterparty)));
    auto parent = Doc<TpdFinMoneyDoc2>(1);
    parent->SetDistrib(QStringLiteral("T"));
    parent->SetPsum(50);
    parent->SetRem(QStringLiteral("из выписки"));
    parent->SetX(1);
    parent->Save();
    // Pays the debt in full: once the parent is saved, -50 + 50 leaves a rest of 0.
    auto *line = AddLine(parent.get(), 50);
    line->SetLoading(true);
    line->SetMoneyControlId(TObjectID::fromInt(601));
    line->SetLoading(false);
    parent->Save();
    EXPECT_DOUBLE_EQ(
        Value(QStringLiteral("select psum_ost from money_control where money_control_id = 601")).toDouble(), 0);

    auto transfer = Doc<TpdFinMoneyDoc2Transfer>();
    transfer->SetMoneyDocParentId(parent->GetID());
    EXPECT_DOUBLE_EQ(transfer->Psum(), 50);
    EXPECT_EQ(transfer->Distrib(), QStringLiteral("T"));
    EXPECT_EQ(transfer->Rem(), QStringLiteral("из выписки"));
    EXPECT_EQ(transfer->TypeOpl(), 1);
    EXPECT_EQ(transfer->X(), 1);
    EXPECT_EQ(
        Value(QStringLiteral("select distrib from fin_money_doc where money_doc_id = %1").arg(IDToStr(parent->GetID())))
            .toString(),
        QStringLiteral("F"));
    // With the parent no longer distributing, its line stops counting against the debt, so the
    // rest is -50 again.
    EXPECT_DOUBLE_EQ(
        Value(QStringLiteral("select psum_ost from money_control where money_control_id = 601")).toDouble(), -50)
        << "the parent's payment left the debt";
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select psum_in from fin_money_doc_contract")).toDouble(), 50)
        << "the parent's line keeps its sum";
}

TEST_F(MoneyDocOpsTest, NewAndImportedDocuments)
{
    SetMol(session, TFWPtr<TpdMol>(Loaded<TpdMol>(session, cashier)).get());
    // Built with New and not with the Doc helper, so that currency and cashier can be seen to come
    // from InitNew. The cashier is the session's, set just above.
    TFWPtr<TpdFinMoneyDoc2> doc = MakeOwned(New<TpdFinMoneyDoc2>());
    doc->InitNew();
    EXPECT_EQ(doc->CurrencyId(), GetCurrencyId());
    EXPECT_FALSE(doc->CurrencyId().isNull());
    EXPECT_EQ(doc->MolTgtId(), cashier);

    auto *process = NewProcess(QStringLiteral("IN"), 0, QStringLiteral("TpdFinMoneyDoc2"), QString());
    // AfterImport takes the process from this setting, so it has to be in place before the call.
    SetFinMoneyDocIn(session, process->GetID());
    TFWPtr<TpdFinMoneyDoc2> imported = MakeOwned(New<TpdFinMoneyDoc2>());
    imported->AfterImport();
    EXPECT_EQ(imported->FlowProcessInID(), process->GetID());
    EXPECT_EQ(imported->ProcessStatusID(), FlowStatus::Imported);
    process->Free();
}

TEST_F(MoneyDocOpsTest, TextsOfTheDocument)
{
    auto doc = Doc<TpdFinMoneyDoc2>();
    doc->SetNumStr(QStringLiteral("7"));
    doc->SetEmployes(QStringLiteral("Петров"));
    // The employee's name stands in only until an organisation is set.
    EXPECT_EQ(doc->ContrAgentName(), QStringLiteral("Петров"));
    doc->SetOrgId(counterparty);
    EXPECT_EQ(doc->ContrAgentName(), QStringLiteral("КОНТРАГЕНТ")) << "the organisation keeps its name in capitals";
    EXPECT_EQ(doc->OrgNumDat(), QStringLiteral("7 от 10.03.2026 КОНТРАГЕНТ"));
    const TObjectID ndsArticle = NewArticle(QStringLiteral("NDS"));
    SetFinArticleNds(session, TFWPtr<TpdArticle>(Loaded<TpdArticle>(session, ndsArticle)).get());
    AddLine(doc.get(), 10)->SetInfo(QStringLiteral("счет 1"));
    AddLine(doc.get(), 2)->SetFinArticleID(ndsArticle);
    AddLine(doc.get(), 5)->SetInfo(QStringLiteral("счет 2"));
    // Each text is followed by a space, the last one too. The VAT line between the two adds
    // nothing, not even a space.
    EXPECT_EQ(doc->LinesInfo(), QStringLiteral("счет 1 счет 2 "));
    // 0 while the document has no sum; with a sum of 10 at rate 2 it gives 2.
    EXPECT_DOUBLE_EQ(doc->WireKurs(), 0);
    doc->SetPsum(10);
    doc->SetCourse(2);
    EXPECT_DOUBLE_EQ(doc->WireKurs(), 2);
}

TEST_F(MoneyDocOpsTest, PaymentItemGivesTheProcessOfItsDirection)
{
    // Plain IDs are enough: no such processes are stored, as the item only hands back the ID from
    // the setting of its direction.
    SetFinMoneyDocIn(session, TObjectID::fromInt(11));
    SetFinMoneyDocOut(session, TObjectID::fromInt(12));
    TFWPtr<TpdTestPayItem> item = MakeOwned(New<TpdTestPayItem>());
    EXPECT_EQ(item->GetMoneyProcessID(), TObjectID::fromInt(11));
    item->incoming = false;
    EXPECT_EQ(item->GetMoneyProcessID(), TObjectID::fromInt(12));
    EXPECT_EQ(item->GetTypeOpl(), 0);
    EXPECT_FALSE(item->GetOnlyMol());
    EXPECT_TRUE(item->GetExtraMesage().isEmpty());
    EXPECT_THROW(item->GetDirection(), Exception) << "left to the payable kinds";
    EXPECT_EQ(TpdFinMoneyDocPay::Class().GetClassCaption(), QStringLiteral("Оплата документов"));
}

// MoneyControlId answers whether the line pays a debt right now, while StoredMoneyControlId gives
// the ID as kept. Three things hide the debt without erasing it: a VAT article, the Program mode
// and a document that does not distribute.
TEST_F(MoneyDocOpsTest, LinesOutsideDistributionReadNoDebt)
{
    const TObjectID ndsArticle = NewArticle(QStringLiteral("NDS"));
    SetFinArticleNds(session, TFWPtr<TpdArticle>(Loaded<TpdArticle>(session, ndsArticle)).get());
    auto doc = Doc<TpdFinMoneyDoc2>();
    doc->SetDistrib(QStringLiteral("T"));
    auto *debt = AddLine(doc.get(), 10);
    auto *vat = AddLine(doc.get(), 2);
    for (TpdFinMoneyLine2Org *line : {debt, vat}) {
        line->SetLoading(true);
        line->SetMoneyControlId(TObjectID::fromInt(9));
        line->SetLoading(false);
    }
    vat->SetFinArticleID(ndsArticle);
    EXPECT_EQ(debt->MoneyControlId(), TObjectID::fromInt(9));
    EXPECT_TRUE(vat->MoneyControlId().isNull()) << "a VAT line never distributes";
    EXPECT_EQ(vat->StoredMoneyControlId(), TObjectID::fromInt(9));
    doc->SetLinesMode(MoneyLinesMode::Program);
    EXPECT_TRUE(debt->MoneyControlId().isNull()) << "lines added by program code do not distribute";
    // Back to Normal first, so that the next check depends on the distribution mark alone.
    doc->SetLinesMode(MoneyLinesMode::Normal);
    doc->SetDistrib(QStringLiteral("F"));
    EXPECT_TRUE(debt->MoneyControlId().isNull());

    EXPECT_EQ(debt->LineType(), QStringLiteral("Задолженность"));
    EXPECT_EQ(vat->LineType(), QStringLiteral("Закрытие задолженности"));
    debt->SetInfo(QStringLiteral("счет 3"));
    EXPECT_EQ(debt->FullInfo(), QStringLiteral("счет 3"));
    debt->SetAddInfo(QStringLiteral("акт"));
    // The slash appears only once there is an additional text to set apart.
    EXPECT_EQ(debt->FullInfo(), QStringLiteral("счет 3/акт"));
    EXPECT_EQ(debt->HasParentID(), 0);
    debt->SetParentID(TObjectID::fromInt(4));
    EXPECT_EQ(debt->HasParentID(), 1);
    // Incoming 10 with nothing outgoing.
    EXPECT_DOUBLE_EQ(debt->PSumInOut(), 10);
    doc->SetOrgId(counterparty);
    EXPECT_EQ(debt->OrgId(), counterparty) << "an idle line reads the document's counterparty";
}

#include "tst_money_doc_ops.moc"
