// First-kind money documents stored and read back by kind, the money rests
// before a document, the number check and lists, and the statement texts
// each database kind gets.

#include "money_old_fixture.h"

#include "db/db_dialect.h"
#include "moneyold/fin_money_old_dm.h"

// Saves first-kind money documents, then checks what a second object, a rest calculation, a number
// check or a list reads back from the same tables. Documents come from the fixture's OldDoc and
// share its identifiers for accounts, cashier, ledger and organisations. A document has to be
// saved before its rest or lists are asked for, since those depend on its stored row and
// identifier. Turnover rows are put in by hand, so each expected rest can be added up from the
// test. The last test compares generated SQL as plain text, where each space counts.
TEST_F(MoneyOldTest, HeaderColumnsGoOutAndComeBackAndTheRateIsNotRead)
{
    const TObjectID pdr = department;
    auto doc = OldDoc<TpdBankDK>(USD);
    doc->SetNum(15);
    // The bank date is kept apart from the posting date of 10 March, so a mapper that mixes up the
    // two columns, or a rate looked up on the wrong day, shows in the checks below.
    doc->SetDatWire(Day(2026, 4, 2));
    // 5 differs from the 3.4 that the currency has on the posting date, so the last check can tell
    // a stored rate from a looked-up one.
    doc->SetCourse(5);
    doc->SetBankAccId(ownUsd);
    doc->SetBankAccOrgId(counterpartyByn);
    doc->SetOrgAfterId(own);
    doc->SetPdrSrcId(pdr);
    doc->SetMolSrcId(cashier);
    doc->SetMolSrcStatus(1);
    doc->SetPdrTgtId(pdr);
    doc->SetMolTgtId(cashier);
    doc->SetMolTgtStatus(1);
    // The sum, rate and tax are set while the document counts as loading, so the setters take the
    // three values as given and the tax is not worked out from the other two.
    doc->SetLoading(true);
    doc->SetPsum(100.5);
    doc->SetRateNds(20);
    doc->SetPsumNds(16.75);
    doc->SetLoading(false);
    doc->SetRem(QStringLiteral("примечание"));
    doc->SetFioPass(QStringLiteral("Иванов И.И."));
    doc->SetPassport(QStringLiteral("MP 1234567"));
    doc->SetDocRemID(TObjectID::fromInt(4242));
    doc->SetBalanceArticleId(cashLedger);
    doc->Save();
    // The column is read by a direct query because a loaded document reports its own looked-up
    // rate and would not show the stored 5.
    EXPECT_DOUBLE_EQ(
        Value(QStringLiteral("select course from fin_money_doc where money_doc_id = ") + IDToStr(doc->GetID()))
            .toDouble(),
        5)
        << "the rate is written";

    // A separate object is loaded, so the values below come from the database and not from the
    // memory of the one that was saved.
    auto back = MakeOwned(New<TpdBankDK>());
    back->Load(doc->GetID());
    EXPECT_DOUBLE_EQ(back->Num(), 15);
    // The process, status, posting date and counterparty are not set in this test; these checks
    // cover what the document already had from OldDoc.
    EXPECT_EQ(back->FlowProcessInID(), process);
    EXPECT_EQ(back->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_EQ(back->Dat(), Day(2026, 3, 10));
    EXPECT_EQ(back->DatWire(), Day(2026, 4, 2));
    EXPECT_EQ(back->OrgId(), counterparty);
    EXPECT_EQ(back->BankAccOrgId(), counterpartyByn);
    // Neither the account number nor the bank code was set on the document; both follow from the
    // counterparty account chosen through its identifier.
    EXPECT_EQ(back->BankAccOrg(), QStringLiteral("3012555550933"));
    EXPECT_DOUBLE_EQ(back->BankKodOrg(), 153001);
    EXPECT_EQ(back->BankAccId(), ownUsd);
    EXPECT_EQ(back->OrgAfterId(), own);
    EXPECT_EQ(back->PdrSrcId(), pdr);
    EXPECT_EQ(back->MolSrcId(), cashier);
    EXPECT_DOUBLE_EQ(back->MolSrcStatus(), 1);
    EXPECT_EQ(back->PdrTgtId(), pdr);
    EXPECT_EQ(back->MolTgtId(), cashier);
    EXPECT_DOUBLE_EQ(back->MolTgtStatus(), 1);
    EXPECT_EQ(back->CurrencyId(), USD);
    EXPECT_DOUBLE_EQ(back->Psum(), 100.5);
    EXPECT_DOUBLE_EQ(back->RateNds(), 20);
    EXPECT_DOUBLE_EQ(back->PsumNds(), 16.75) << "loading never recomputes";
    EXPECT_EQ(back->Rem(), QStringLiteral("примечание"));
    EXPECT_EQ(back->FioPass(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(back->Passport(), QStringLiteral("MP 1234567"));
    EXPECT_EQ(back->DocRemID(), TObjectID::fromInt(4242));
    EXPECT_EQ(back->BalanceArticleId(), cashLedger);
    EXPECT_DOUBLE_EQ(back->Course(), 3.4) << "the currency's rate on the posting date, not the stored 5";
}

// Two passes: the loop saves and reloads one line for five kinds through their class descriptors,
// then a TpdKassaDK document is checked for the extra ledger and debt-record columns that it and
// its lines carry.
TEST_F(MoneyOldTest, EveryKindHasItsMappersAndExtraColumns)
{
    // The cash kinds the exports load, with their lines.
    for (const TPDClass *kind : {&TpdKassa::Class(), &TpdKassaInOutOrg::Class(), &TpdFinKassa::Class(),
                                 &TpdFinMoneyDoc::Class(), &TpdBankSrc::Class()}) {
        SCOPED_TRACE(kind->ClassName().toStdString());
        // Create works from the descriptor and returns a general type, so the cast relies on each
        // kind in the loop deriving from TpdFinMoneyDoc.
        TFWPtr<TpdFinMoneyDoc> doc(static_cast<TpdFinMoneyDoc *>(kind->Create(session)));
        doc->SetDat(Day(2026, 3, 10));
        doc->SetCurrencyId(BYN);
        doc->SetOrgId(counterparty);
        AddLine(doc.get(), 12.5);
        doc->Save();
        TFWPtr<TpdFinMoneyDoc> back(static_cast<TpdFinMoneyDoc *>(kind->CreateById(session, doc->GetID())));
        // The count has to stop the test on failure, because the next statement takes item 0.
        ASSERT_EQ(back->MoneyDocContractList()->GetCount(), 1);
        TpdFinMoneyDocContract *line = back->MoneyDocContractList()->Item(0);
        // Descriptors are compared by address: the reloaded line must be of the class that its
        // document kind names for its lines, not merely of a common base.
        EXPECT_EQ(&line->GetClass(), &doc->GetContractLineClass());
        EXPECT_DOUBLE_EQ(line->PsumIn(), 12.5);
        EXPECT_DOUBLE_EQ(line->PSumCur(), 12.5);
        EXPECT_EQ(line->OrgID(), counterparty);
        EXPECT_EQ(line->CurrencyID(), BYN);
    }

    auto cash = OldDoc<TpdKassaDK>();
    const TObjectID molLedger = NewLedger(QStringLiteral("71"));
    // The setter looks up the ledger by its code and keeps the identifier, so the ledger has to
    // exist before this call.
    cash->SetBalanceArticleMolKod(QStringLiteral("71"));
    EXPECT_EQ(cash->BalanceArticleMolId(), molLedger);
    cash->SetBalanceArticleMolKod(QStringLiteral("999"));
    EXPECT_EQ(cash->BalanceArticleMolId(), molLedger) << "an unknown code is ignored";
    auto *line = AddLine<TpdKassaDKContract>(cash.get(), 30, 0, contractByn);
    line->SetBalanceArticleId(molLedger);
    auto record = MakeOwned(New<TpdMoneyControl>());
    record->SetOrgID(counterparty);
    record->SetContractId(contractByn);
    // The debt record is saved before the line refers to it, so that the identifier the line
    // stores belongs to an existing row.
    record->Save();
    line->SetMoneyControlId(record->GetID());
    cash->Save();
    // The row was saved by TpdKassaDK and is loaded as TpdKassaDKOrder: both kinds must map the
    // same columns and the same lines.
    auto back = MakeOwned(New<TpdKassaDKOrder>());
    back->Load(cash->GetID());
    EXPECT_EQ(back->BalanceArticleId(), cashLedger);
    EXPECT_EQ(back->BalanceArticleMolId(), molLedger);
    // The cast gives null if the list built its lines as another class, and the assertion then
    // stops the test before the pointer is used.
    auto *backLine = dynamic_cast<TpdKassaDKContract *>(back->MoneyDocContractList()->Item(0));
    ASSERT_NE(backLine, nullptr);
    EXPECT_EQ(backLine->BalanceArticleId(), molLedger);
    EXPECT_EQ(backLine->MoneyControlId(), record->GetID());
    EXPECT_EQ(backLine->ContractId(), contractByn);
}

// The check crosses kinds: a cash document clashes with a bank document of the same number. The
// new document is never saved, so the stored one finds no rival.
TEST_F(MoneyOldTest, NumberCheckSeesEveryOtherDocument)
{
    auto first = OldDoc<TpdBank>();
    first->SetNum(31);
    first->Save();
    auto fresh = OldDoc<TpdKassa>();
    fresh->SetNum(31);
    EXPECT_FALSE(fresh->IsNumberUnique()) << "a new document finds every document with the number";
    EXPECT_TRUE(first->IsNumberUnique()) << "a document does not find itself";
    fresh->SetNum(32);
    EXPECT_TRUE(fresh->IsNumberUnique());
}

// The rest is the sum in minus the sum out on one account. Rows of earlier days count from the
// last snapshot on, rows of the document's own day count by document identifier.
TEST_F(MoneyOldTest, BankRestCountsSnapshotTurnoversAndEarlierDocumentsOfTheDay)
{
    auto doc = OldDoc<TpdBank>();
    doc->SetBankAccId(ownByn);
    doc->SetDatWire(Day(2026, 3, 10));
    // Saving gives the document the identifier that same-day rows are compared with.
    doc->Save();
    // This local hides the fixture's organisation of the same name; it is a number so that the
    // identifiers just below and above it can be formed.
    const int own = int(doc->GetID().toInt());
    // Without a snapshot: every turnover before the date.
    Turnover(1, "2026-03-01", 1, 500, 0, ownByn);
    Turnover(2, "2026-03-05", 1, 0, 120, ownByn);
    Turnover(3, "2026-03-05", 1, 999, 0, ownUsd);
    // 500 - 120 = 380; the 999 lies on the USD account and stays out.
    EXPECT_DOUBLE_EQ(doc->LeaveDB(), 380);
    // Same day: only documents with a smaller identifier.
    Turnover(4, "2026-03-10", 1, 40, 0, ownByn, TObjectID(), own - 1);
    Turnover(5, "2026-03-10", 1, 1000, 0, ownByn, TObjectID(), own + 1);
    // 380 + 40 = 420; the 1000 belongs to a document with a larger identifier and is left out.
    EXPECT_DOUBLE_EQ(doc->LeaveDB(), 420);
    // A snapshot replaces what came before it and counts itself.
    Turnover(6, "2026-03-04", 0, 700, 0, ownByn);
    // The snapshot of 4 March drops the 500 of 1 March and brings its own 700; the later rows
    // still apply, which gives 620.
    EXPECT_DOUBLE_EQ(doc->LeaveDB(), 700 - 120 + 40);
    // A later snapshot on the day itself is not before the date.
    Turnover(7, "2026-03-10", 0, 5, 0, ownByn);
    EXPECT_DOUBLE_EQ(doc->LeaveDB(), 700 - 120 + 40);
}

// A cash rest is kept per person and currency, with no bank account involved, so the same cashier
// has separate rests in BYN and USD.
TEST_F(MoneyOldTest, CashRestIsThePersonsInTheCurrency)
{
    auto doc = OldDoc<TpdKassa>();
    doc->SetMolSrcId(cashier);
    doc->Save();
    Turnover(1, "2026-03-02", 1, 300, 0, TObjectID(), cashier);
    Turnover(2, "2026-03-03", 1, 0, 50, TObjectID(), cashier);
    Turnover(3, "2026-03-03", 1, 77, 0, TObjectID(), cashier, 0, USD);
    // 300 - 50 = 250; the 77 is in USD and shows up below, once a document in that currency asks.
    EXPECT_DOUBLE_EQ(doc->LeaveDB(), 250);
    auto org = OldDoc<TpdKassaInOutOrg>();
    org->SetMolSrcId(cashier);
    org->SetCurrencyId(USD);
    org->Save();
    EXPECT_DOUBLE_EQ(org->LeaveDB(), 77);
    EXPECT_DOUBLE_EQ(OldDoc<TpdFinKassa>()->LeaveDB(), 0) << "salary payments keep no rest";
}

TEST_F(MoneyOldTest, ListsOfDocumentsAndLines)
{
    auto closed = OldDoc<TpdBank>();
    closed->SetDatWire(Day(2026, 3, 15));
    closed->SetDocRemID(TObjectID::fromInt(77));
    AddLine(closed.get(), 10, 0, contractByn);
    closed->Save();
    // The filtered list below depends on the document being closed, so a refusal ends the test
    // here.
    ASSERT_TRUE(closed->Close());
    Exec(QStringLiteral("update fin_money_doc set status = 4 where money_doc_id = ") + IDToStr(closed->GetID()));
    auto open = OldDoc<TpdBank>();
    open->SetDatWire(Day(2026, 3, 15));
    AddLine(open.get(), 20, 0, contractByn);
    open->Save();

    // Both documents have the bank date 15 March, so the dates cannot separate them; the open one
    // must be left out by its state.
    EXPECT_EQ(Ids(TpdFinMoneyDocList::CreateFiltered(session, Day(2026, 3, 15), Day(2026, 3, 15))),
              QList<TObjectID>{closed->GetID()});
    EXPECT_TRUE(Ids(TpdFinMoneyDocList::CreateFiltered(session, Day(2026, 3, 14), Day(2026, 3, 1))).isEmpty());
    EXPECT_EQ(Ids(TpdFinMoneyDocList::CreateOfDoc(session, TpdBank::Class(), TObjectID::fromInt(77))),
              QList<TObjectID>{closed->GetID()});
    // The condition and the node number apply together, and both documents match them, whether
    // closed or open.
    EXPECT_EQ(Ids(TpdFinMoneyDocList::CreateOfTreeNode(session, TpdBank::Class(),
                                                       QStringLiteral("org_id = ") + IDToStr(counterparty), 12))
                  .size(),
              2);
    // The condition lets any document through, so the empty result is due to node number 13 alone.
    EXPECT_TRUE(
        Ids(TpdFinMoneyDocList::CreateOfTreeNode(session, TpdBank::Class(), QStringLiteral("0=0"), 13)).isEmpty());

    // The condition is pasted in with the alias a for the line table. The lines hold 10 and 20, so
    // one matches; an empty condition returns both.
    EXPECT_EQ(Ids(TpdFinMoneyDocContractList::CreateByFilter(session, QStringLiteral("a.psum_in = 20"))).size(), 1);
    EXPECT_EQ(Ids(TpdFinMoneyDocContractList::CreateByFilter(session, QString())).size(), 2);
}

TEST_F(MoneyOldTest, StatementTextsPerDatabaseKind)
{
    const auto oracle = TSQLDialect::Create(TSQLDialect::Oracle);
    const auto mssql = TSQLDialect::Create(TSQLDialect::MSSQL);
    const auto interbase = TSQLDialect::Create(TSQLDialect::InterBase);
    const QString holder = OldMoneyDocSQL::BankHolder(TObjectID::fromInt(5));
    // The upper date is exclusive and the lower one inclusive: a snapshot day counts itself, while
    // the document's own day is left to the SameDayBefore statement and is not counted twice.
    const QString tail =
        QStringLiteral(" l.bank_racc_id=5 and l.dat<'10.03.2026' and  l.dat >='01.03.2026' group by l.pdr_id, "
                       "l.bank_racc_id, l.currency_id, l.mol_id, l.status_mol");
    const QString columns = QStringLiteral(
        "select 0 money_oborot_id, l.pdr_id, '' bank_acc, '' bank_name, 0 rate_nds, 0 psum_nds, '' owner, "
        "max(l.dat) changetime, l.bank_racc_id, l.currency_id, l.mol_id, l.status_mol, sum(l.psum_in) psum_in, "
        "sum(l.psum_out) psum_out, 'aaa' typedoc from fin_money_oborot l");
    // Oracle gets its outer join as a (+) mark in the where clause; the other two kinds get a
    // written-out join, with the same columns and tail.
    EXPECT_EQ(OldMoneyDocSQL::RestBefore(*oracle, holder, Day(2026, 3, 10), Day(2026, 3, 1)),
              columns + QStringLiteral(", org_bank_acc a where l.bank_racc_id = a.bank_acc_id(+) and ") + tail);
    const QString written = columns +
                            QStringLiteral(" left outer join org_bank_acc a on         ( l.bank_racc_id = "
                                           "a.bank_acc_id )  where ") +
                            tail;
    EXPECT_EQ(OldMoneyDocSQL::RestBefore(*mssql, holder, Day(2026, 3, 10), Day(2026, 3, 1)), written);
    EXPECT_EQ(OldMoneyDocSQL::RestBefore(*interbase, holder, Day(2026, 3, 10), Day(2026, 3, 1)), written);

    // The date test is strict, so a snapshot taken on the document's own day is not picked. The
    // value pr_oborot=0 marks a snapshot row.
    EXPECT_EQ(OldMoneyDocSQL::LastRestDate(*oracle, Day(2026, 3, 10)),
              QStringLiteral(" select max(dat) from fin_money_oborot   where pr_oborot=0 and dat<'10.03.2026'"));
    EXPECT_TRUE(OldMoneyDocSQL::SameDayBefore(*oracle, OldMoneyDocSQL::CashHolder(BYN, TObjectID::fromInt(9)),
                                              Day(2026, 3, 10), TObjectID::fromInt(44))
                    .endsWith(QStringLiteral("where l.bank_racc_id = a.bank_acc_id(+) and 0=0 and l.mol_id=9 and "
                                             "l.currency_id=-933 and l.dat = '10.03.2026' and l.doc_id < 44 group by "
                                             "l.pdr_id, l.bank_racc_id, l.currency_id, l.mol_id, l.status_mol")));

    // The tree-node list: the condition gets the document's alias unless it is always true.
    const QString node =
        OldMoneyDocSQL::ListOfTreeNode(*oracle, QStringLiteral("org_id = 3"), 12, TDateTime(), TDateTime());
    // Null dates add no date condition, and "org_id = 3" becomes "d.org_id = 3".
    EXPECT_EQ(node, QStringLiteral("select d.* from fin_money_doc d, flow_process_in f, flow_type t where "
                                   "f.flow_type_id = t.flow_type_id(+) and d.flow_process_in_id = f.id and "
                                   "d.org_id = 3 and f.tree_num = 12"));
    // An alias put before an always-true condition would give "d.0=0", which is not valid SQL, so
    // these three forms must pass without it.
    for (const QString &always : {QString(), QStringLiteral("0=0"), QStringLiteral("(0=0)")}) {
        const QString text = OldMoneyDocSQL::ListOfTreeNode(*mssql, always, 12, Day(2026, 1, 1), Day(2026, 12, 31));
        EXPECT_FALSE(text.contains(QStringLiteral("d.0=0")) || text.contains(QStringLiteral("d.(0=0)")));
        EXPECT_TRUE(text.contains(QStringLiteral(" left outer join flow_type t on ")));
        EXPECT_TRUE(text.contains(QStringLiteral(" and d.dat_wire >= '01.01.2026' and d.dat_wire <= '31.12.2026'")));
    }

    const QString act = OldMoneyDocSQL::LinesForAct(*oracle, Day(2026, 3, 31), Day(2026, 3, 1), TObjectID::fromInt(8),
                                                    TObjectID::fromInt(3));
    // An act for contract 8 also takes in the contracts directly under it, found by parent_id.
    EXPECT_TRUE(act.contains(QStringLiteral(" and (a.contract_id = 8 or a.contract_id in (select contract_id from "
                                            "fin_contract  where parent_id = 8))")));
    // The end date is passed first and the start date second; between includes both days.
    EXPECT_TRUE(act.contains(QStringLiteral(" and b.dat_wire between '01.03.2026' and '31.03.2026'")));
    EXPECT_TRUE(act.contains(QStringLiteral("ACT_SVERKI_LINE")));
    const QString anyDate =
        OldMoneyDocSQL::LinesForAct(*oracle, Day(2026, 3, 31), TDateTime(), TObjectID(), TObjectID::fromInt(3));
    // A null start date drops the whole date condition, although an end date is given; a null
    // contract likewise drops the contract condition.
    EXPECT_FALSE(anyDate.contains(QStringLiteral("dat_wire")));
    EXPECT_FALSE(anyDate.contains(QStringLiteral("contract_id =")));
}
