/*
 * Checks the chart of accounts against a database: table structure, the side effects of setters,
 * lookup by number, renumbering, the general-ledger check, list factories and analytics slots.
 * Accounts are stored through the session's objects, while linking rows are written as plain SQL
 * by Direct. Direct and Scalar work on another connection, so a test commits the session first
 * where that SQL depends on stored accounts. Dialogs are scripted: answers are queued before the
 * setter that asks, and the questions are read after it.
 */
#include "acc_fixture.h"

#include "finance_schema.h"
#include "nsi/ref_nsi_books.h"

// A new database has the three tables, mapped exactly as the mappers
// declare them, and the books' nodes below the reference books, opening the
// finance module.
TEST_F(AccTest, NewDatabaseHasTheTablesAndTheBooksNodes)
{
    // Four classes are checked for three tables, because the plain and the entry account both live
    // in fin_balance_article. An empty list of proposals means that the mapper and the table
    // agree.
    for (const TPDClass *pdClass :
         {&TpdWireNsi::Class(), &TpdBalanceArticle::Class(), &TpdWireBalanceArticle::Class(), &TpdTmc::Class()})
        EXPECT_EQ(StructureProposals(*pdClass), QStringList()) << pdClass->ClassName().toStdString();
    struct Node
    {
        int num;
        const char *form;
    };
    for (const Node node : {Node{1249, "TFormWireNSIDict"}, Node{12004, "TFormBalanceArticle"},
                            Node{12002, "TFormWireBalanceArticle"}, Node{6045, "TFormTmc"}}) {
        // Joining the three columns lets one query check the whole row: node 6045 must give
        // "TFormTmc|finance|" followed by the folder's identifier. A null in one column makes the
        // joined text null, so that fails the comparison too.
        EXPECT_EQ(
            Scalar(
                QStringLiteral("select form || '|' || dll || '|' || parent_id from tree where num = %1").arg(node.num))
                .toString(),
            QString::fromLatin1(node.form) + QStringLiteral("|finance|") + QString::number(ReferenceBooksFolderID))
            << node.num;
    }
}

// Setters act differently in normal editing and in loading. The first account shows the
// conversions and the clearing, the second shows that the loading flag turns them off.
TEST_F(AccTest, CommasBecomeDotsAndLeavingCurrencyClearsTheRevaluationPair)
{
    auto *account = New<TpdBalanceArticle>();
    // One call fills two fields: the general-ledger account is still empty, so it takes the
    // converted number 20.1 as well.
    account->SetKod(QStringLiteral("20,1"));
    EXPECT_EQ(account->Kod(), QStringLiteral("20.1"));
    EXPECT_EQ(account->GlBookAcc(), QStringLiteral("20.1"));
    // Two commas in the text show that the replacement does not stop at the first one.
    account->SetShortName(QStringLiteral("1,2,3"));
    EXPECT_EQ(account->ShortName(), QStringLiteral("1.2.3"));

    account->SetCurency(QStringLiteral("T"));
    account->SetKRDebetAcc(QStringLiteral("90.1"));
    account->SetKRKreditAcc(QStringLiteral("91.1"));
    // Setting "T" a second time must leave the pair alone; the change to "F" is what empties both
    // accounts.
    account->SetCurency(QStringLiteral("T"));
    EXPECT_EQ(account->KRDebetAcc(), QStringLiteral("90.1"));
    account->SetCurency(QStringLiteral("F"));
    EXPECT_EQ(account->KRDebetAcc(), QString());
    EXPECT_EQ(account->KRKreditAcc(), QString());

    // Loading stores what the row holds, commas and all.
    auto *loading = New<TpdBalanceArticle>();
    // The flag has to be up before the first setter runs. Otherwise "1,5" would become "1.5", the
    // general-ledger account would be filled in, and the later "F" would wipe out 90.
    loading->SetLoading(true);
    loading->SetKod(QStringLiteral("1,5"));
    loading->SetKRDebetAcc(QStringLiteral("90"));
    loading->SetCurency(QStringLiteral("F"));
    loading->SetLoading(false);
    EXPECT_EQ(loading->Kod(), QStringLiteral("1,5"));
    EXPECT_EQ(loading->GlBookAcc(), QString());
    EXPECT_EQ(loading->KRDebetAcc(), QStringLiteral("90"));
}

// The name sets the index, and the index decides both the article type and the active flag.
TEST_F(AccTest, TheKindFollowsItsNameAndIndex)
{
    struct Case
    {
        // Index stored for the name; the names and indexes must keep this pairing, since saved
        // accounts hold the number.
        int typeBal;
        const char *name;
        TTypeBalanceArticle art;
        bool active;
    };
    // Kinds 0 and 3 both map to tbaNone, so the article type alone can't tell them apart. Kind 1
    // is the one that counts as active.
    for (const Case c : {Case{0, "Активно/Пассивный", TTypeBalanceArticle::tbaNone, false},
                         Case{1, "Актив", TTypeBalanceArticle::tbaActive, true},
                         Case{2, "Пассив", TTypeBalanceArticle::tbaPassive, false},
                         Case{3, "Забалансовый", TTypeBalanceArticle::tbaNone, false}}) {
        auto *account = New<TpdBalanceArticle>();
        account->SetTypeBalName(QString::fromUtf8(c.name));
        EXPECT_EQ(account->TypeBal(), c.typeBal) << c.name;
        EXPECT_EQ(account->TypeBalName(), QString::fromUtf8(c.name));
        EXPECT_EQ(account->TypeBalArt(), c.art) << c.name;
        EXPECT_EQ(account->IsActiveArticle(), c.active) << c.name;
        // An unknown name is ignored, not reset to 0: an account set to "Пассив" keeps index 2.
        account->SetTypeBalName(QStringLiteral("Нет такого"));
        EXPECT_EQ(account->TypeBal(), c.typeBal);
    }
}

TEST_F(AccTest, AccountsAreFoundByTheirNumber)
{
    // The quotes in the number and the name have to survive both the insert and the later search,
    // which breaks if a value is put into SQL unescaped.
    auto *quoted = NewAccount(QStringLiteral("01'A"), QStringLiteral("Счет с 'кавычкой'"));
    quoted->SetShortName(QStringLiteral("кв"));
    quoted->SetAccountsOwner(QStringLiteral("01"));
    quoted->SetTypeBal(2);
    quoted->SetKRKreditAcc(QStringLiteral("91"));
    quoted->SetKRDebetAcc(QStringLiteral("90"));
    quoted->SetCurency(QStringLiteral("T"));
    quoted->Save();
    NewAccount(QStringLiteral("02"));

    TFWPtr<TpdBalanceArticle> found(New<TpdBalanceArticle>());
    // An empty number finds nothing and leaves the object without an identifier, so a caller can
    // still treat it as unloaded.
    EXPECT_FALSE(found->LoadByKod(QString()));
    EXPECT_FALSE(found->HasID());
    // The key value of an account is its number, not its identifier; reading it back below must
    // give the same text.
    ASSERT_TRUE(found->LoadByKeyValue(QStringLiteral("01'A")));
    EXPECT_EQ(found->GetID(), quoted->GetID());
    EXPECT_EQ(found->GetKeyValue().toString(), QStringLiteral("01'A"));
    // Comparing two lists shows every differing field in one failure. The order of the getters
    // must match the expected values; the general-ledger account equals the number because
    // NewAccount fills it in when none is given.
    EXPECT_EQ(QStringList({found->Name(), found->ShortName(), found->AccountsOwner(), found->TypeBalName(),
                           found->GlBookAcc(), found->KRKreditAcc(), found->KRDebetAcc(), found->Curency()}),
              QStringList({QStringLiteral("Счет с 'кавычкой'"), QStringLiteral("кв"), QStringLiteral("01"),
                           QStringLiteral("Пассив"), QStringLiteral("01'A"), QStringLiteral("91"), QStringLiteral("90"),
                           QStringLiteral("T")}));

    // Another account's number, letter case aside; never the own one.
    EXPECT_TRUE(TpdBalanceArticle::KodExists(session, QStringLiteral("01'a"), TObjectID()));
    // Passing the account's own identifier lets an unchanged number through while it is being
    // edited; the same number with a null identifier counts as taken.
    EXPECT_FALSE(TpdBalanceArticle::KodExists(session, QStringLiteral("01'a"), quoted->GetID()));
    EXPECT_FALSE(TpdBalanceArticle::KodExists(session, QStringLiteral("03"), TObjectID()));
}

// Changing the number of an account that others name as their general-ledger account raises a
// question inside SetKod. Both answers change the followers: yes moves them to the new number, no
// makes each its own general-ledger account.
TEST_F(AccTest, RenumberingAnAccountAsksWhatItsFollowersBecome)
{
    struct Case
    {
        // Button the scripted dialog returns to the question.
        int answer;
        const char *followers; // general-ledger accounts of the two followers after the renumbering
    };
    for (const Case c : {Case{mrYes, "51|51"}, Case{mrNo, "50.1|50.2"}}) {
        // The delete goes through another connection, so the session's transaction is ended first.
        // Each round then starts from an empty chart.
        session->Commit();
        Direct(QStringLiteral("delete from fin_balance_article"));
        dialogs.questions.clear();
        auto *main = NewAccount(QStringLiteral("50"));
        // General-ledger account 50 makes this a follower, not its number 50.1, which merely looks
        // like a child of 50.
        const TObjectID first = NewAccount(QStringLiteral("50.1"), QString(), QStringLiteral("50"))->GetID();
        const TObjectID second = NewAccount(QStringLiteral("50.2"), QString(), QStringLiteral("50"))->GetID();
        const TObjectID other = NewAccount(QStringLiteral("60"))->GetID();
        // Must be queued before SetKod, as the question is asked and answered within that call.
        dialogs.answers = {c.answer};
        main->SetKod(QStringLiteral("51"));
        EXPECT_EQ(dialogs.questions,
                  QStringList({QStringLiteral("Предупреждение: Заменить ли счета главной книги у иных счетов ?")}));
        // The account's own general-ledger number moves from 50 to 51 whatever the answer was.
        EXPECT_EQ(main->GlBookAcc(), QStringLiteral("51"));
        // The followers are read from the database although the test saves none of them: SetKod
        // itself has written their rows.
        EXPECT_EQ(GlBookOf(first) + QLatin1Char('|') + GlBookOf(second), QString::fromLatin1(c.followers));
        // Account 60 points to itself, so neither answer may touch it.
        EXPECT_EQ(GlBookOf(other), QStringLiteral("60"));
        // The renumbered account itself is its caller's to save.
        EXPECT_EQ(GlBookOf(main->GetID()), QStringLiteral("50"));
    }

    // An account that only points to itself asks nothing.
    dialogs.questions.clear();
    auto *alone = NewAccount(QStringLiteral("70"));
    // With no followers the change is silent, and the comma is converted before the general-ledger
    // account takes the number: both become 71.5.
    alone->SetKod(QStringLiteral("71,5"));
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(alone->GlBookAcc(), QStringLiteral("71.5"));
}

// CheckGlBookAcc reports a bad value by throwing. The failure line after each call is reached when
// nothing was thrown.
TEST_F(AccTest, TheGeneralLedgerAccountMustBeFilledAndUnique)
{
    auto *account = NewAccount(QStringLiteral("10"));
    account->SetGlBookAcc(QString());
    try {
        account->CheckGlBookAcc();
        ADD_FAILURE() << "an empty account passed";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Не заполнен счет главной книги"));
    }
    NewAccount(QStringLiteral("20"));
    // Save accepts a second account numbered 20; the duplicate is what makes the value ambiguous
    // for the check below.
    NewAccount(QStringLiteral("20"), QStringLiteral("Двойник"));
    account->SetGlBookAcc(QStringLiteral("20"));
    try {
        account->CheckGlBookAcc();
        ADD_FAILURE() << "an ambiguous account passed";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Введенный счет главной книги не единичен"));
    }
    // The rejected 20 does not stay in the object: the check puts back 10 before the exception
    // reaches the caller.
    EXPECT_EQ(account->GlBookAcc(), QStringLiteral("10"));
    NewAccount(QStringLiteral("30"));
    account->SetGlBookAcc(QStringLiteral("30"));
    EXPECT_NO_THROW(account->CheckGlBookAcc());
}

// Lists by bank account or by article give the whole chart when no link matches. The cash list and
// the single-account lookups have no such fallback.
TEST_F(AccTest, BankAndArticleListsFallBackToTheWholeChart)
{
    // The accounts are stored out of numeric order, so the expected lists also prove that the
    // result is sorted by number.
    const TObjectID bankAccount = NewAccount(QStringLiteral("51"))->GetID();
    const TObjectID cash = NewAccount(QStringLiteral("50"))->GetID();
    const TObjectID otherBank = NewAccount(QStringLiteral("52"))->GetID();
    const TObjectID articleAccount = NewAccount(QStringLiteral("90"))->GetID();
    // A folder, present in the whole chart but in none of the filtered lists.
    NewAccount(QStringLiteral("01"), QStringLiteral("Папка"), QString(), 1);
    // The services refer to the accounts, which another connection sees once committed.
    session->Commit();
    Direct(QStringLiteral("insert into bank_service (bank_service_id, balance_article_id, bank_acc_id, type_zap, "
                          "currency_id, parent_id) values (1, %1, 7, 0, -933, 0)")
               .arg(IDToStr(bankAccount)));
    // Record type 1 makes this a cash service. It names bank account 7 like the others, yet
    // account 50 must stay out of the bank lists.
    Direct(QStringLiteral("insert into bank_service (bank_service_id, balance_article_id, bank_acc_id, type_zap, "
                          "currency_id, parent_id) values (2, %1, 7, 1, -933, 0)")
               .arg(IDToStr(cash)));
    // Differs from the first service in folder and currency: folder 5 narrows the bank list to
    // account 52, and -840 has no cash service.
    Direct(QStringLiteral("insert into bank_service (bank_service_id, balance_article_id, bank_acc_id, type_zap, "
                          "currency_id, parent_id) values (3, %1, 7, 0, -840, 5)")
               .arg(IDToStr(otherBank)));
    Direct(QStringLiteral("insert into fin_article (fin_article_id, type_zap) values (4, 1)"));
    Direct(QStringLiteral("insert into fin_article (fin_article_id, parent_id, balance_article_id) values (11, 4, %1)")
               .arg(IDToStr(articleAccount)));
    // Expected result of the fallback, folder 01 included.
    const QStringList all{QStringLiteral("01"), QStringLiteral("50"), QStringLiteral("51"), QStringLiteral("52"),
                          QStringLiteral("90")};

    struct Case
    {
        const char *name;
        // Deferred so that the loop creates one list at a time and hands it straight to its owning
        // pointer.
        std::function<TpdBalanceArticleList *()> make;
        QStringList kods;
    };
    const TObjectID none;
    // The first identifier is the folder, null for no restriction. For cash, currency -840 gives
    // an empty list and a null currency drops the filter.
    const Case cases[] = {
        {"bank account",
         [&] { return TpdBalanceArticleList::CreateByBankAcc(session, none, TObjectID::fromInt(7)); },
         {QStringLiteral("51"), QStringLiteral("52")}},
        {"bank folder",
         [&] { return TpdBalanceArticleList::CreateByBankAcc(session, TObjectID::fromInt(5), TObjectID::fromInt(7)); },
         {QStringLiteral("52")}},
        {"unlinked bank account",
         [&] { return TpdBalanceArticleList::CreateByBankAcc(session, none, TObjectID::fromInt(8)); }, all},
        {"article",
         [&] { return TpdBalanceArticleList::CreateByFinArticle(session, none, TObjectID::fromInt(11)); },
         {QStringLiteral("90")}},
        {"article folder",
         [&] {
             // Article 11 lies in folder 4, so the folder and the article match together and leave
             // account 90.
             return TpdBalanceArticleList::CreateByFinArticle(session, TObjectID::fromInt(4), TObjectID::fromInt(11));
         },
         {QStringLiteral("90")}},
        {"other article folder",
         [&] {
             // Article 11 is not in folder 3; the pair matches nothing, and the whole chart comes
             // back in place of an empty list.
             return TpdBalanceArticleList::CreateByFinArticle(session, TObjectID::fromInt(3), TObjectID::fromInt(11));
         },
         all},
        {"cash of the currency",
         [&] { return CreateBankServiceBalanceArticleList(session, TObjectID::fromInt(-933)); },
         {QStringLiteral("50")}},
        {"cash of another currency",
         [&] { return CreateBankServiceBalanceArticleList(session, TObjectID::fromInt(-840)); },
         {}},
        {"cash of any currency",
         [&] { return CreateBankServiceBalanceArticleList(session, none); },
         {QStringLiteral("50")}},
    };
    for (const Case &c : cases) {
        TFWPtr<TpdBalanceArticleList> list(c.make());
        EXPECT_EQ(Kods(list.get()), c.kods) << c.name;
    }

    TFWPtr<TpdBalanceArticle> found(New<TpdBalanceArticle>());
    // The number and the link must both fit: account 51 is tied to bank account 7 by service 1.
    EXPECT_TRUE(found->LoadBalanceArticleOfBankAccount(QStringLiteral("51"), TObjectID::fromInt(7)));
    EXPECT_EQ(found->GetID(), bankAccount);
    // A cash service is no bank account's.
    EXPECT_FALSE(
        New<TpdBalanceArticle>()->LoadBalanceArticleOfBankAccount(QStringLiteral("50"), TObjectID::fromInt(7)));
    EXPECT_TRUE(found->LoadBalanceArticleOfFinArticle(QStringLiteral("90"), TObjectID::fromInt(11)));
    EXPECT_EQ(found->GetID(), articleAccount);
    // Account 51 exists, but article 11 is linked to 90, so the lookup fails.
    EXPECT_FALSE(
        New<TpdBalanceArticle>()->LoadBalanceArticleOfFinArticle(QStringLiteral("51"), TObjectID::fromInt(11)));
}

TEST_F(AccTest, ExceptAndConnectedListsLeaveOutTheGivenIdentifiers)
{
    const TObjectID a = NewAccount(QStringLiteral("10"))->GetID();
    auto *revalued = NewAccount(QStringLiteral("20"));
    revalued->SetKRDebetAcc(QStringLiteral("90"));
    revalued->SetKRKreditAcc(QStringLiteral("91"));
    revalued->Save();
    // Has a debit revaluation account and no credit one. The revalued list needs both, so 30 must
    // be missing there while 20 is present.
    auto *half = NewAccount(QStringLiteral("30"));
    half->SetKRDebetAcc(QStringLiteral("90"));
    half->Save();
    // This folder appears in none of the expected lists, unlike the folder in the whole-chart
    // fallback.
    NewAccount(QStringLiteral("00"), QStringLiteral("Папка"), QString(), 1);
    Direct(QStringLiteral("insert into fin_connected_filter (fin_connected_filter_id, balance_article_id, num_tree) "
                          "values (1, %1, 12024)")
               .arg(IDToStr(a)));
    Direct(QStringLiteral("insert into fin_connected_filter (fin_connected_filter_id, balance_article_id, num_tree) "
                          "values (2, %1, 12024)")
               .arg(IDToStr(revalued->GetID())));
    // A filter row that names an article and no account must add nothing to the connected list.
    Direct(QStringLiteral("insert into fin_connected_filter (fin_connected_filter_id, fin_article_id) values (3, 5)"));

    // The exclusion list in brackets; the connected case passes the bare identifier, and both
    // forms have to work.
    const QString aList = QLatin1Char('(') + IDToStr(a) + QLatin1Char(')');
    struct Case
    {
        const char *name;
        std::function<TpdBalanceArticleList *()> make;
        QStringList kods;
    };
    const Case cases[] = {
        {"except none",
         [&] { return TpdBalanceArticleList::CreateExcept(session, QString()); },
         {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")}},
        {"except one",
         [&] { return TpdBalanceArticleList::CreateExcept(session, aList); },
         {QStringLiteral("20"), QStringLiteral("30")}},
        {"revalued",
         [&] { return TpdBalanceArticleList::CreateRevaluedExcept(session, QStringLiteral("(0)")); },
         {QStringLiteral("20")}},
        {"connected",
         [&] { return TpdBalanceArticleList::CreateConnected(session, QString()); },
         {QStringLiteral("10"), QStringLiteral("20")}},
        {"connected except one",
         [&] { return TpdBalanceArticleList::CreateConnected(session, IDToStr(a)); },
         {QStringLiteral("20")}},
        // Text that is no identifier never reaches the statement.
        {"except a statement",
         [&] { return TpdBalanceArticleList::CreateExcept(session, IDToStr(a) + QStringLiteral(") or (1=1")); },
         {QStringLiteral("20"), QStringLiteral("30")}},
    };
    for (const Case &c : cases) {
        TFWPtr<TpdBalanceArticleList> list(c.make());
        EXPECT_EQ(Kods(list.get()), c.kods) << c.name;
    }
    // Spaces go and the brackets stay. Text without a usable identifier becomes "(0)", which keeps
    // the SQL valid and excludes none of these accounts, whereas a real identifier in front of
    // foreign text still excludes its account.
    EXPECT_EQ(NormalizedIDList(QStringLiteral(" ( 1, 2 ) ")), QStringLiteral("(1,2)"));
    EXPECT_EQ(NormalizedIDList(QStringLiteral("x; drop table tmc")), QStringLiteral("(0)"));
}

// The finders no list uses: children, folders, accounts not bound to a node, root folders.
TEST_F(AccTest, TheMappersOwnFindersSelectTheirRows)
{
    // The tree is folder 1 at the root, with folder 2 and account 3 directly inside it.
    const TObjectID root = NewAccount(QStringLiteral("1"), QStringLiteral("Корень"), QString(), 1)->GetID();
    const TObjectID inner = NewAccount(QStringLiteral("2"), QStringLiteral("Внутри"), QString(), 1, root)->GetID();
    const TObjectID leaf = NewAccount(QStringLiteral("3"), QString(), QString(), 0, root)->GetID();
    Direct(QStringLiteral("insert into fin_connected_filter (fin_connected_filter_id, balance_article_id, num_tree) "
                          "values (1, %1, 12024)")
               .arg(IDToStr(leaf)));
    // The finders belong to the concrete mapper, so the session's general mapper object is cast to
    // it. The assertion after it ends the test before a null pointer is used.
    auto *dm = dynamic_cast<TSQLBalanceArticle *>(session->GetDMObjectForClass(&TpdBalanceArticle::Class()));
    ASSERT_NE(dm, nullptr);
    // A finder leaves its selection in the mapper, and CreateOfClass builds the list from it.
    // Nothing else may use the mapper between the two steps.
    const auto rows = [&](const std::function<void()> &select) {
        select();
        TFWPtr<TpdBalanceArticleList> list(
            TPDList::CreateOfClass<TpdBalanceArticleList>(session, dm, &TpdBalanceArticle::Class()));
        return Kods(list.get());
    };
    EXPECT_EQ(rows([&] { dm->SelectChildren(QString(), root); }), QStringList({"2", "3"}));
    // The condition is SQL text that narrows the children: folder 2 drops out and account 3
    // remains.
    EXPECT_EQ(rows([&] { dm->SelectChildren(QStringLiteral("type_zap = 0"), root); }), QStringList({"3"}));
    // Folders at every level, whereas the root finder below leaves out folder 2 because it has a
    // parent.
    EXPECT_EQ(rows([&] { dm->SelectGroups(QString()); }), QStringList({"1", "2"}));
    EXPECT_EQ(rows([&] { dm->SelectRootFolders(); }), QStringList({"1"}));
    EXPECT_EQ(rows([&] { dm->SelectNotConnected(12024); }), QStringList({"1", "2"}));
    // A binding counts for its own node: account 3 is bound to 12024, so it is missing there and
    // present for 12025.
    EXPECT_EQ(rows([&] { dm->SelectNotConnected(12025); }), QStringList({"1", "2", "3"}));
    Q_UNUSED(inner);
}

// The first and the last slot are filled and those between left empty, which would expose a shift
// between slots.
TEST_F(AccTest, EntryAccountsKeepFiveAnalyticsSlots)
{
    const TObjectID kind = NewWire(QStringLiteral("Контрагенты"), QStringLiteral("ORG"))->GetID();
    const TObjectID staff = NewWire(QStringLiteral("Сотрудники"), QStringLiteral("EMP"))->GetID();
    auto *account = NewAccount<TpdWireBalanceArticle>(QStringLiteral("62"));
    account->SetAn1ID(kind);
    account->SetAn5ID(staff);
    account->Save();
    TFWPtr<TpdWireBalanceArticle> loaded(TPDObject::CreateById<TpdWireBalanceArticle>(session, account->GetID()));
    EXPECT_EQ(loaded->An1()->Name(), QStringLiteral("Контрагенты"));
    // An empty slot still returns an object, one with a null identifier, so callers test the
    // identifier and not the pointer.
    EXPECT_TRUE(loaded->An2()->GetID().isNull());
    EXPECT_EQ(loaded->An5()->Kod(), QStringLiteral("EMP"));
    // The slot's object was already read above, so this shows that a new identifier replaces it at
    // once, before saving.
    loaded->SetAn1ID(staff);
    EXPECT_EQ(loaded->An1()->Name(), QStringLiteral("Сотрудники"));
    // A null identifier empties the slot.
    loaded->SetAn5ID(TObjectID());
    loaded->Save();
    // Scalar reads over another connection and would not see the saved row without this commit.
    session->Commit();
    // The emptied slot may be stored as null; coalesce turns it into 0, as a null would otherwise
    // blank the joined text.
    EXPECT_EQ(Scalar(QStringLiteral("select coalesce(an1_id, 0) || '|' || coalesce(an5_id, 0) from "
                                    "fin_balance_article where kod = '62'"))
                  .toString(),
              IDToStr(staff) + QStringLiteral("|0"));
}
