// Money documents and their lines stored and read back by kind, and the
// finders' conditions run on Firebird.

#include "moneydoc_fixture.h"

#include "moneydoc/fin_kassir_store.h"
#include "moneydoc/fin_money_doc_dm.h"

namespace {

// Tests here write either through the objects or through Row, which skips every setter and Save,
// so a finder can be tried on column combinations the objects need not produce. The ids given to
// Row are chosen by hand and must not repeat within one test.
class MoneyDocStorageTest : public MoneyDocTest
{
protected:
    // A document row written straight into the table.
    void Row(int id, const QString &columns, const QString &values)
    {
        // Both lists are spliced into the statement as text, so they must name columns and values
        // in the same order, and dates must arrive already quoted. The values go in last, so
        // nothing in them is taken for a placeholder.
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, %1) values (%2, %3)")
                 .arg(columns)
                 .arg(id)
                 .arg(values));
    }
    static TObjectID ID(int id) { return TObjectID::fromInt(id); }
};

// Every own column of the document goes out and comes back, in each kind.
template<class T>
void CheckRoundTrip(MoneyDocStorageTest *test, TDMSession *session, const std::function<void(T *)> &extra,
                    const std::function<void(T *)> &check)
{
    Q_UNUSED(test);
    TFWPtr<T> doc = MakeOwned(TFWObject::Create<T>(session));
    // Loading mode keeps the setters from deriving one amount from another, so each value goes out
    // exactly as given. The bracket closes before Save.
    doc->SetLoading(true);
    doc->SetDat(TDateTime::fromDate(QDate(2026, 3, 10)));
    doc->SetNum(12);
    doc->SetNumStr(QStringLiteral("12-К"));
    doc->SetCurrencyId(TObjectID::fromInt(-840));
    doc->SetCourse(3.2);
    doc->SetPsum(100.5);
    doc->SetPsumDoc(-100.5);
    doc->SetPSumCurr(321.6);
    doc->SetDatWire(TDateTime::fromDate(QDate(2026, 3, 11)));
    doc->SetTypeOpl(2);
    doc->SetPSumOst(7.25);
    doc->SetRem(QStringLiteral("примечание"));
    doc->SetFoundation(QStringLiteral("основание"));
    doc->SetParentDocId(TObjectID::fromInt(555));
    doc->SetRateNds(20);
    doc->SetPsumNds(16.75);
    doc->SetDistrib(QStringLiteral("T"));
    doc->SetEmployes(QStringLiteral("Иванов"));
    doc->SetDocIDPay(TObjectID::fromInt(777));
    doc->SetX(1);
    // The kind's own setters run inside the loading bracket too, so an account or a commission
    // does not set off recalculation of the sums above.
    extra(doc.get());
    doc->SetLoading(false);
    // Marked by hand, so that the save does not depend on whether setters called in loading mode
    // flag the document as changed.
    doc->SetModified(true);
    doc->Save();

    // A second object is filled from the stored id, so the getters below are not read from the
    // instance that was written.
    TFWPtr<T> back = MakeOwned(TFWObject::Create<T>(session));
    back->Load(doc->GetID());
    // A failed ASSERT leaves just this helper, which is why it must return void; the calling test
    // goes on with the next kind. The class name in the message tells which instantiation failed.
    ASSERT_TRUE(back->HasID()) << T::Class().ClassName().toStdString();
    EXPECT_EQ(back->NumStr(), QStringLiteral("12-К"));
    EXPECT_DOUBLE_EQ(back->Num(), 12);
    EXPECT_EQ(back->CurrencyId(), TObjectID::fromInt(-840));
    EXPECT_DOUBLE_EQ(back->Course(), 3.2);
    // The sums agree with each other: 100.5 at the rate 3.2 gives the 321.6 expected for PSumCurr
    // below.
    EXPECT_DOUBLE_EQ(back->Psum(), 100.5) << "loading never recomputes";
    EXPECT_DOUBLE_EQ(back->PsumDoc(), -100.5);
    EXPECT_DOUBLE_EQ(back->PSumCurr(), 321.6);
    EXPECT_EQ(back->DatWire(), TDateTime::fromDate(QDate(2026, 3, 11)));
    EXPECT_EQ(back->TypeOpl(), 2);
    EXPECT_DOUBLE_EQ(back->PSumOst(), 7.25);
    EXPECT_EQ(back->Rem(), QStringLiteral("примечание"));
    EXPECT_EQ(back->Foundation(), QStringLiteral("основание"));
    EXPECT_EQ(back->ParentDocId(), TObjectID::fromInt(555));
    EXPECT_DOUBLE_EQ(back->RateNds(), 20);
    EXPECT_DOUBLE_EQ(back->PsumNds(), 16.75) << "VAT is not recomputed on loading";
    EXPECT_EQ(back->Distrib(), QStringLiteral("T"));
    EXPECT_EQ(back->Employes(), QStringLiteral("Иванов"));
    EXPECT_EQ(back->DocIDPay(), TObjectID::fromInt(777));
    EXPECT_EQ(back->X(), 1);
    // Runs last, on the reloaded object, and compares the columns that the kind adds to the common
    // ones.
    check(back.get());
}

} // namespace

TEST_F(MoneyDocStorageTest, EveryKindStoresItsColumns)
{
    // A generic lambda converts to the std::function of any kind, so one empty step serves every
    // call that has no extra columns. The kind itself is named explicitly, as it cannot be deduced
    // from a lambda.
    const auto none = [](auto *) {};
    CheckRoundTrip<TpdFinMoneyDoc2>(this, session, none, none);
    CheckRoundTrip<TpdFinMoneyDoc2OutTov>(this, session, none, none);
    CheckRoundTrip<TpdFinMoneyDoc2Report>(this, session, none, none);
    const TObjectID ownUsdAccount = ownUsd;
    const TObjectID other = counterpartyByn;
    CheckRoundTrip<TpdFinMoneyDoc2BankCredit>(
        this, session,
        [&](TpdFinMoneyDoc2BankCredit *doc) {
            doc->SetBankAccId(ownUsdAccount);
            doc->SetBankAccOrgId(other);
        },
        [&](TpdFinMoneyDoc2BankCredit *doc) {
            EXPECT_EQ(doc->BankAccId(), ownUsdAccount);
            EXPECT_EQ(doc->BankAccOrgId(), other);
        });
    // The assist kind is stored by the card-payment mapper.
    CheckRoundTrip<TpdFinMoneyDoc2Assist>(
        this, session,
        [&](TpdFinMoneyDoc2Assist *doc) {
            doc->SetBankCom(2.5);
            doc->SetPSumBankCom(2.51);
            doc->SetBankAccId(ownUsdAccount);
        },
        [&](TpdFinMoneyDoc2Assist *doc) {
            EXPECT_DOUBLE_EQ(doc->BankCom(), 2.5);
            EXPECT_DOUBLE_EQ(doc->PSumBankCom(), 2.51);
            EXPECT_EQ(doc->BankAccId(), ownUsdAccount);
        });
    // The transfer below names this row as its parent, so the row is written before the transfer
    // is saved.
    Row(9001, QStringLiteral("dat"), QStringLiteral("'2026-03-01'"));
    CheckRoundTrip<TpdFinMoneyDoc2Transfer>(
        this, session, [&](TpdFinMoneyDoc2Transfer *doc) { doc->SetMoneyDocParentId(ID(9001)); },
        [&](TpdFinMoneyDoc2Transfer *doc) { EXPECT_EQ(doc->MoneyDocParentId(), ID(9001)); });
    // Asks the table itself, past the mapper: both commission values must sit in these two columns
    // of one row. The assist document is the one kind here that sets them, hence exactly 1.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc where bank_com = 2.5 and psum_bank_com = 2.51"))
                  .toInt(),
              1);
}

// Fills one line in loading mode, stores it by saving its document, then reads it through a
// separate list found by document id. The line's own Save is not called, so the test also shows
// that the document's Save carries its lines.
TEST_F(MoneyDocStorageTest, LinesStoreEveryColumnWithTheirDocument)
{
    auto doc = Doc<TpdFinMoneyDoc2>();
    doc->SetPsum(50);
    doc->Save();
    const TObjectID article = NewArticle(QStringLiteral("A1"));
    auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
    // Keeps the setters from recalculating. The currency sum shows it: 40.5 at the rate 3.25 would
    // be 12.46, while 12.66 is what is set and expected back.
    line->SetLoading(true);
    line->SetInfo(QStringLiteral("счет 5"));
    line->SetAddInfo(QStringLiteral("доп"));
    line->SetFullInfo(QStringLiteral("счет 5/доп"));
    line->SetPsumIn(40.5);
    line->SetPsumOut(1.25);
    line->SetPSumOst(30);
    line->SetCurrencyId(USD);
    line->SetCourse(3.25);
    line->SetPsumCur(12.66);
    line->SetOrgId(counterparty);
    line->SetDat(Day(2026, 2, 1));
    line->SetPsumMoneyControlIn(-99);
    line->SetFinArticleID(article);
    line->SetTypeOpl(1);
    line->SetFinBalanceID(cashLedger);
    line->SetPsumBankPercent(0.5);
    line->SetPsumNds(10);
    line->SetParentID(TObjectID::fromInt(31));
    // Matches the two values around it: 12.66 at the rate 3.2 is 40.512, kept as 40.51.
    line->SetPsumNde(40.51);
    line->SetKursForNde(3.2);
    line->SetLoading(false);
    line->SetModified(true);
    doc->Save();

    // The line class is passed along with the document id, and it is what makes the cast of the
    // item below valid.
    TFWPtr<TpdFlowLineDatNumList> lines(
        TpdFlowLineDatNumList::CreateByDoc(session, TpdFinMoneyLine2Org::Class(), doc->GetID()));
    ASSERT_EQ(lines->GetCount(), 1);
    auto *back = static_cast<TpdFinMoneyLine2Org *>(lines->GetItem(0));
    EXPECT_EQ(back->Info(), QStringLiteral("счет 5"));
    EXPECT_EQ(back->AddInfo(), QStringLiteral("доп"));
    EXPECT_EQ(back->FullInfo(), QStringLiteral("счет 5/доп"));
    EXPECT_DOUBLE_EQ(back->PsumIn(), 40.5);
    EXPECT_DOUBLE_EQ(back->PsumOut(), 1.25);
    EXPECT_DOUBLE_EQ(back->PSumOst(), 30) << "the stored net amount is not recomputed on loading";
    EXPECT_EQ(back->CurrencyId(), USD);
    EXPECT_DOUBLE_EQ(back->Course(), 3.25);
    EXPECT_DOUBLE_EQ(back->PsumCur(), 12.66);
    EXPECT_EQ(back->Dat(), Day(2026, 2, 1));
    EXPECT_DOUBLE_EQ(back->PsumMoneyControlIn(), -99);
    EXPECT_EQ(back->FinArticleID(), article);
    EXPECT_EQ(back->TypeOpl(), 1);
    EXPECT_EQ(back->FinBalanceID(), cashLedger);
    EXPECT_DOUBLE_EQ(back->PsumBankPercent(), 0.5);
    EXPECT_DOUBLE_EQ(back->PsumNds(), 10);
    EXPECT_EQ(back->ParentID(), TObjectID::fromInt(31));
    EXPECT_DOUBLE_EQ(back->PsumNde(), 40.51);
    EXPECT_DOUBLE_EQ(back->KursForNde(), 3.2);
    EXPECT_EQ(back->GetDocId(), doc->GetID());
    // The organisation is compared in the table instead of through the getter. No condition is
    // needed, because this test stores a single line.
    EXPECT_EQ(Value(QStringLiteral("select org_id from fin_money_doc_contract")).toLongLong(), counterparty.toInt());
}

// Six rows each differ from row 1 in a column or two, so a wrong id in a result points to the
// condition that failed. Later steps update the same rows, so the order of the blocks matters.
TEST_F(MoneyDocStorageTest, FindersSelectOnFirebird)
{
    // This text form for SQL hides the fixture's member of the same name, so the finders below are
    // given this->cashier, the id itself.
    const QString cashier = IDToStr(this->cashier);
    const QString bank = IDToStr(ownByn);
    // Cash documents of the cashier, one of another cashier, bank documents.
    Row(1, QStringLiteral("dat, dat_wire, type_opl, currency_id, mol_tgt_id, status, x"),
        QStringLiteral("'2026-03-01', '2026-03-01', 0, -933, %1, 2, 0").arg(cashier));
    // Has no cashier and leaves x null. It is still found below when the holder is empty, so a
    // null x counts like 0.
    Row(2, QStringLiteral("dat, dat_wire, type_opl, currency_id, status"),
        QStringLiteral("'2026-03-02', '2026-03-02', 0, -933, 2"));
    // Differs from row 1 by x = 1, which marks it as separated for the cashier finder.
    Row(3, QStringLiteral("dat, dat_wire, type_opl, currency_id, mol_tgt_id, status, x"),
        QStringLiteral("'2026-03-03', '2026-03-03', 0, -933, %1, 2, 1").arg(cashier));
    // The one row with type_opl 1. Its holder is a bank account, and its status 3 must pass the
    // finder just as status 2 does.
    Row(4, QStringLiteral("dat, dat_wire, type_opl, currency_id, bank_acc_id, status"),
        QStringLiteral("'2026-03-04', '2026-03-04', 1, -933, %1, 3").arg(bank));
    // Status 1 is a document still in work.
    Row(5, QStringLiteral("dat, dat_wire, type_opl, currency_id, mol_tgt_id, status"),
        QStringLiteral("'2026-03-05', '2026-03-05', 0, -933, %1, 1").arg(cashier));
    // Lies after March, so it tests the upper date limit.
    Row(6, QStringLiteral("dat, dat_wire, type_opl, currency_id, mol_tgt_id, status"),
        QStringLiteral("'2026-04-05', '2026-04-05', 0, -933, %1, 2").arg(cashier));

    // The limit day itself is included, and neither x nor the cashier matters here: row 3 is found
    // although it is separated.
    EXPECT_EQ(Ids(TpdFinMoneyDoc2List::CreateByDatWireTo(session, Day(2026, 3, 3))),
              (QList<TObjectID>{ID(1), ID(2), ID(3)}));
    // Row 2 drops out for its missing cashier, 3 for x = 1, 4 for its payment type, 5 for its
    // status and 6 for its date.
    EXPECT_EQ(Ids(TpdFinMoneyDoc2List::CreateForKassirDoc(session, 0, this->cashier, BYN, Day(2026, 3, 31))),
              (QList<TObjectID>{ID(1)}))
        << "separated and in-work documents are left out";
    EXPECT_EQ(Ids(TpdFinMoneyDoc2List::CreateForKassirDoc(session, 0, TObjectID(), BYN, Day(2026, 3, 31))),
              (QList<TObjectID>{ID(1), ID(2)}))
        << "holder 0 takes every cashier";
    // With type 1 the holder argument is read as a bank account, not as a cashier.
    EXPECT_EQ(Ids(TpdFinMoneyDoc2List::CreateForKassirDoc(session, 1, ownByn, BYN, Day(2026, 3, 31))),
              (QList<TObjectID>{ID(4)}));
    // Both ends of the period are included.
    EXPECT_EQ(Ids(TpdFinMoneyDoc2List::CreateByPeriod(session, Day(2026, 3, 2), Day(2026, 3, 4))),
              (QList<TObjectID>{ID(2), ID(3), ID(4)}));
    // An empty start date leaves the period open at that end, so everything up to 1 March
    // qualifies.
    EXPECT_EQ(Ids(TpdFinMoneyDoc2List::CreateByPeriod(session, TDateTime(), Day(2026, 3, 1))),
              (QList<TObjectID>{ID(1)}));
    // False selects cash. Unlike the cashier finder, this one takes the separated row 3 and the
    // in-work row 5; row 2 is out because it has no cashier.
    EXPECT_EQ(Ids(TpdFinMoneyDoc2List::CreateByPeriodCashOrBank(session, false, this->cashier, BYN, Day(2026, 3, 1),
                                                                Day(2026, 3, 31))),
              (QList<TObjectID>{ID(1), ID(3), ID(5)}));
    // True selects bank documents by account, and two empty dates set no limit at all.
    EXPECT_EQ(Ids(TpdFinMoneyDoc2List::CreateByPeriodCashOrBank(session, true, ownByn, BYN, TDateTime(), TDateTime())),
              (QList<TObjectID>{ID(4)}));

    // Documents counted by a cashier report through its lines.
    KassirReport(40, 2, "2026-03-31", 0);
    // Row 5 is linked as well but is still in status 1, so the finder must return just 1 and 2.
    Exec(QStringLiteral("update fin_money_doc set fin_kassir_line_id = 40 where money_doc_id in (1, 2, 5)"));
    EXPECT_EQ(Ids(TpdFinMoneyDoc2List::CreateByKassirDoc(session, ID(40))), (QList<TObjectID>{ID(1), ID(2)}));

    // Paid or made documents, of any process or of one.
    auto *process = NewProcess(QStringLiteral("MD"), 0, QStringLiteral("TpdFinMoneyDoc2"), QString());
    // Rows 1 and 4 get the pay link and no process, row 6 gets the parent link and a process. The
    // three calls below tell the two links and the process condition apart.
    Exec(QStringLiteral("update fin_money_doc set doc_id_pay = 900 where money_doc_id in (1, 4)"));
    Exec(QStringLiteral("update fin_money_doc set parent_doc_id = 900, flow_process_in_id = %1 where money_doc_id "
                        "= 6")
             .arg(IDToStr(process->GetID())));
    // True searches doc_id_pay, false searches parent_doc_id. An empty process id adds no
    // condition.
    EXPECT_EQ(Ids(TpdFinMoneyDoc2List::CreateByDocIDPayOrParent(session, TpdFinMoneyDoc2::Class(), true, ID(900),
                                                                TObjectID())),
              (QList<TObjectID>{ID(1), ID(4)}));
    EXPECT_EQ(Ids(TpdFinMoneyDoc2List::CreateByDocIDPayOrParent(session, TpdFinMoneyDoc2::Class(), false, ID(900),
                                                                process->GetID())),
              (QList<TObjectID>{ID(6)}));
    // Rows 1 and 4 match the pay link but carry no process, and row 6 carries the process but has
    // no pay link, so nothing meets both conditions.
    EXPECT_TRUE(Ids(TpdFinMoneyDoc2List::CreateByDocIDPayOrParent(session, TpdFinMoneyDoc2::Class(), true, ID(900),
                                                                  process->GetID()))
                    .isEmpty());
    // The process is a plain pointer, so it is freed by hand, after the last use of its id.
    process->Free();
}

TEST_F(MoneyDocStorageTest, SalaryFinderLeavesOutPaidAndOwnOrganisations)
{
    // The salary tables arrive with their subsystem; the columns the finder reads.
    Direct(QStringLiteral("create table fin_salary (fin_salary_id numeric(18,0) not null primary key, "
                          "employes_id numeric(18,0))"));
    Direct(QStringLiteral("create table fin_salary_line (fin_salary_line_id numeric(18,0) not null primary key, "
                          "fin_salary_id numeric(18,0), money_doc_id numeric(18,0))"));
    // The row in main_org is what makes this second organisation one of the own ones; the finder
    // then treats row 12 as an internal movement.
    const TObjectID otherOwn = Saved(NewOrg(QStringLiteral("Своя-2")));
    Exec(QStringLiteral("insert into main_org (main_org_id, org_id) values (1, %1)").arg(IDToStr(otherOwn)));
    const TObjectID article = NewArticle(QStringLiteral("ZP"));
    const TObjectID otherArticle = NewArticle(QStringLiteral("XX"));
    const QString o = IDToStr(own);
    // The source employee is passed as text, so that the word null can go into the statement as it
    // is.
    const auto row = [&](int id, const QString &orgSobstv, const QString &org, TObjectID art, const QString &molSrc) {
        Row(id, QStringLiteral("dat, dat_wire, org_sobstv_id, org_id, fin_article_id, mol_src_id"),
            QStringLiteral("'2026-03-05', '2026-03-05', %1, %2, %3, %4").arg(orgSobstv, org, IDToStr(art), molSrc));
    };
    row(11, o, IDToStr(counterparty), article, QStringLiteral("null"));
    row(12, o, IDToStr(otherOwn), article, QStringLiteral("null"));     // between own organisations
    row(13, IDToStr(counterparty), o, article, QStringLiteral("null")); // the organisation as counterparty
    row(14, o, IDToStr(counterparty), otherArticle, QStringLiteral("null"));
    row(15, o, IDToStr(counterparty), article, IDToStr(cashier)); // paid out by the employee
    row(16, o, IDToStr(counterparty), article, QStringLiteral("null"));
    Exec(QStringLiteral("insert into fin_salary values (1, %1)").arg(IDToStr(cashier)));
    Exec(QStringLiteral("insert into fin_salary_line values (1, 1, 16)"));

    // The same article is named twice on purpose: a repeated id must neither fail nor return a
    // document twice.
    const QString articles = IDToStr(article) + QStringLiteral(", ") + IDToStr(article);
    // Rows 11 and 13 show that the own organisation may stand on either side. Row 14 has another
    // article, and 12, 15 and 16 are ruled out by the counterparty, the paying employee and the
    // salary line.
    EXPECT_EQ(
        Ids(TpdFinMoneyDoc2List::CreateForSalary(session, articles, own, cashier, Day(2026, 3, 1), Day(2026, 3, 31))),
        (QList<TObjectID>{ID(11), ID(13)}));
    // Without the article condition row 14 joins 11 and 13, which makes 3; the other exclusions
    // still hold.
    EXPECT_EQ(
        Ids(TpdFinMoneyDoc2List::CreateForSalary(session, QString(), own, cashier, Day(2026, 3, 1), Day(2026, 3, 31)))
            .size(),
        3)
        << "an empty article list adds no article condition";
    // The articles arrive as text, and a text that is not a plain list of ids raises an Exception
    // instead of giving a list.
    EXPECT_THROW(TpdFinMoneyDoc2List::CreateForSalary(session, QStringLiteral("1) or (1=1"), own, cashier,
                                                      Day(2026, 3, 1), Day(2026, 3, 31)),
                 Exception);
}

TEST_F(MoneyDocStorageTest, KassirReportsAreReadByHolderAndByLine)
{
    auto *process = NewProcess(QStringLiteral("KO"), 0, QStringLiteral("TpdFinMoneyDoc2"), QString());
    // Status 2 is a closed report and status 1 one in work. Report 51 lies nearest to the 10 March
    // asked for below, so picking by date alone would return 999 instead of 200.
    KassirReport(50, 2, "2026-02-28", 200, 0, process->GetID());
    KassirReport(51, 1, "2026-03-05", 999);
    KassirReport(52, 2, "2026-03-31", 300);
    TKassirReportInfo latest = LatestClosedKassirReport(session, 0, cashier, BYN, Day(2026, 3, 10));
    // Checked first, since the other fields mean something only when a report was found.
    ASSERT_TRUE(latest.found);
    EXPECT_EQ(latest.id, ID(50)) << "the report in work and the later one are skipped";
    EXPECT_DOUBLE_EQ(latest.psumCurrOut, 200);
    // The reports above are for payment type 0, so type 1 finds none.
    EXPECT_FALSE(LatestClosedKassirReport(session, 1, cashier, BYN, Day(2026, 3, 10)).found);
    // The lookup takes the id of a report line, and the fixture gives the line the number of its
    // report.
    const TKassirReportInfo ofLine = KassirReportOfLine(session, ID(50));
    EXPECT_EQ(ofLine.processName, QStringLiteral("Процесс KO"));
    EXPECT_EQ(ofLine.dat, Day(2026, 2, 28));
    // An empty line id is answered with found = false, not with an exception.
    EXPECT_FALSE(KassirReportOfLine(session, TObjectID()).found);

    // The holder counts only when the cash book is kept per cashier.
    auto *mol = New<TpdMol>();
    mol->SetTabNum(QStringLiteral("18"));
    mol->Save();
    const TObjectID otherCashier = Saved(mol);
    // With the setting off, the holder is ignored and another cashier gets report 50 too.
    EXPECT_EQ(LatestClosedKassirReport(session, 0, otherCashier, BYN, Day(2026, 3, 10)).id, ID(50));
    SetKassirUseMol(session, true);
    EXPECT_FALSE(LatestClosedKassirReport(session, 0, otherCashier, BYN, Day(2026, 3, 10)).found);
    EXPECT_EQ(LatestClosedKassirReport(session, 0, cashier, BYN, Day(2026, 3, 10)).id, ID(50));
    // Switched back, so the session ends with the holder ignored, as it was when the test began.
    SetKassirUseMol(session, false);
    process->Free();
}

// A debt whose id_account is null or 0 counts as having no source document. One debt of each sort
// and a third with an account are paid by lines of one document.
TEST_F(MoneyDocStorageTest, LinesOfDebtsWithoutSourceDocument)
{
    const QString org = IDToStr(counterparty);
    Exec(QStringLiteral("insert into money_control (money_control_id, org_id, type_dk) values (701, %1, 1)").arg(org));
    Exec(QStringLiteral("insert into money_control (money_control_id, org_id, type_dk, id_account) values (702, %1, 1, "
                        "0)")
             .arg(org));
    Exec(QStringLiteral("insert into money_control (money_control_id, org_id, type_dk, id_account) values (703, %1, 1, "
                        "55)")
             .arg(org));
    Row(20, QStringLiteral("dat"), QStringLiteral("'2026-03-01'"));
    // The number goes in twice, as the id of the line and as the debt it pays, so the line ids
    // expected below can be read as debt numbers.
    for (int debt : {701, 702, 703})
        Exec(
            QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, money_control_id, "
                           "psum_in) values (%1, 20, %1, 1)")
                .arg(debt));
    EXPECT_EQ(Ids(TpdFinMoneyLine2OrgList::CreateWithoutSourceDoc(session, counterparty, TObjectID())),
              (QList<TObjectID>{ID(701), ID(702)}));
    // The same lines, asked for by an organisation that owns none of the debts.
    EXPECT_TRUE(Ids(TpdFinMoneyLine2OrgList::CreateWithoutSourceDoc(session, own, TObjectID())).isEmpty());
}
