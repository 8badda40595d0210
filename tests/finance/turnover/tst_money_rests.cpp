// Money rests computed and stored at a date over turnovers with and without
// earlier rests, replaced when computed again earlier, and the turnover's
// texts: its holder, its rates, and the document line it was written for.

#include "turnover_fixture.h"

#include "contracts/fin_contract.h"
#include "geo/ref_geo.h"
#include "staff/ref_people.h"
#include "turnover/fin_money_oborot.h"

#include <QDate>
#include <QTime>

namespace {

using Oborot = TpdFinMoneyOborot;

// Works on rows written by the inherited Store, whose second argument is the row's pr_oborot: 1
// for a turnover, 0 for a stored rest. Results are compared as sorted texts, so the order in which
// the database returns rows does not matter.
class MoneyRestsTest : public TurnoverTest
{
protected:
    // "place|amount", sorted.
    QStringList Summary(TpdFinMoneyOborotList *list) const
    {
        // QString::arg prints a double with six significant digits by default, so amounts in these
        // tests have to stay short to be compared exactly.
        QStringList lines;
        for (int i = 0; i < list->GetCount(); ++i)
            lines << QStringLiteral("%1|%2").arg(PlaceName(list->GetItem(i))).arg(list->GetItem(i)->PsumIn());
        lines.sort();
        return lines;
    }

    // The stored rests as "dd.MM|place|amount", sorted.
    QStringList StoredRests()
    {
        // Reads the table through a filter on pr_oborot instead of the rest calculation, so it
        // shows what was really written.
        auto rows = MakeOwned(
            TPDList::CreateByFilter<TpdFinMoneyOborotList>(session, QStringLiteral("pr_oborot = 0"), &Oborot::Class()));
        QStringList lines;
        for (int i = 0; i < rows->GetCount(); ++i) {
            Oborot *row = rows->GetItem(i);
            // A rest is kept as one net amount in the incoming sum; its outgoing sum has to be
            // zero.
            EXPECT_DOUBLE_EQ(row->PsumOut(), 0);
            // The year is left out of the text, which is enough as long as a test stays within one
            // year.
            lines << QStringLiteral("%1|%2|%3")
                         .arg(row->Dat().date().toString(QStringLiteral("dd.MM")), PlaceName(row))
                         .arg(row->PsumIn());
        }
        lines.sort();
        return lines;
    }

    QStringList RestsAt(TDateTime date)
    {
        // The temporary owner lives until the end of the full expression, so the list is still
        // there while Summary reads it.
        return Summary(MakeOwned(TpdFinMoneyOborotList::CreateRestsAtDate(session, QString(), date)).get());
    }

    // A stored record changed and saved.
    template<class T, class F>
    void Change(TObjectID id, F &&change)
    {
        TFWPtr<T> object = MakeOwned(TPDObject::CreateById<T>(session, id));
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(object->HasID());
        change(object.get());
        object->Save();
    }

    // The hour matters where a test checks that a rest stands for the start of its day.
    static TDateTime At(int month, int day, int hour = 0)
    {
        return TDateTime::fromQDateTime(QDateTime(QDate(2026, month, day), QTime(hour, 0)));
    }

    // Turnovers of January to March in three places, no rests.
    void Turnovers()
    {
        // Net amounts by 1 March: the desk 1000 - 150 = 850, money on account 40, BankByn 700 and
        // BankUsd 25 - 5 = 20. The receipt of 3 March then brings the desk to 910.
        Store(Desk, 1, At(1, 10), 1000, 0, 601);
        Store(Desk, 1, At(1, 20), 0, 150, 602);
        Store(OnAccount, 1, At(2, 5), 40, 0, 603);
        Store(BankByn, 1, At(2, 10), 700, 0, 604);
        Store(BankUsd, 1, At(2, 15), 25, 5, 605);
        Store(Desk, 1, At(3, 3), 60, 0, 606);
    }
};

} // namespace

// Covers the first calculation, which has no stored rest to start from, and a later one that
// builds on its result.
TEST_F(MoneyRestsTest, WithoutRestsTheRestsAreTheSumsOfAllEarlierTurnovers)
{
    // The absence of rests is reported as the zero date, which callers have to tell from a real
    // one.
    EXPECT_EQ(Oborot::GetLastMoneyRestDate(session).value(), 0) << "no rests at all";
    Turnovers();
    EXPECT_EQ(Oborot::GetLastMoneyRestDate(session).value(), 0) << "turnovers are no rests";
    // The 60 received on 3 March is not included yet, so the desk shows 1000 - 150 = 850.
    EXPECT_EQ(RestsAt(At(3, 1)), (QStringList{"BankByn|700", "BankUsd|20", "Desk|850", "OnAccount|40"}));
    EXPECT_TRUE(RestsAt(At(1, 10)).isEmpty()) << "a turnover of the day itself is not before it";

    Oborot::CreateMoneyRestsOnDate(session, At(3, 1));
    EXPECT_EQ(StoredRests(),
              (QStringList{"01.03|BankByn|700", "01.03|BankUsd|20", "01.03|Desk|850", "01.03|OnAccount|40"}));
    EXPECT_EQ(Oborot::GetLastMoneyRestDate(session), At(3, 1));
    // Each rest is a row of its own, keyed by the framework, kept apart from the turnovers.
    EXPECT_EQ(Value(QStringLiteral("select count(distinct money_oborot_id) from fin_money_oborot")).toInt(), 10);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_oborot where pr_oborot = 1")).toInt(), 6);

    // Later rests start from the stored ones.
    EXPECT_EQ(RestsAt(At(4, 1)), (QStringList{"BankByn|700", "BankUsd|20", "Desk|910", "OnAccount|40"}));
    Oborot::CreateMoneyRestsOnDate(session, At(4, 1));
    EXPECT_EQ(Oborot::GetLastMoneyRestDate(session), At(4, 1));
    // The filter picks the new rests only, because those of 1 March remain in the table.
    EXPECT_EQ(StoredRests().filter(QStringLiteral("01.04|")),
              (QStringList{"01.04|BankByn|700", "01.04|BankUsd|20", "01.04|Desk|910", "01.04|OnAccount|40"}));
}

// Rests dated after a newly computed one would rest on outdated figures, so a calculation at an
// earlier date removes them and leaves the turnovers alone.
TEST_F(MoneyRestsTest, RestsComputedAtAnEarlierDateReplaceTheLaterOnes)
{
    Turnovers();
    Oborot::CreateMoneyRestsOnDate(session, At(3, 1));
    Oborot::CreateMoneyRestsOnDate(session, At(4, 1));
    ASSERT_EQ(Oborot::GetLastMoneyRestDate(session), At(4, 1));

    Oborot::CreateMoneyRestsOnDate(session, At(2, 1));
    // Only the desk had moved before 1 February. Places without earlier rows get no rest at all,
    // not one of zero.
    EXPECT_EQ(StoredRests(), (QStringList{"01.02|Desk|850"})) << "the rests of March and April are gone";
    EXPECT_EQ(Oborot::GetLastMoneyRestDate(session), At(2, 1));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_oborot where pr_oborot = 1")).toInt(), 6);
    // From the new rest onwards the sums come out as before.
    EXPECT_EQ(RestsAt(At(4, 1)), (QStringList{"BankByn|700", "BankUsd|20", "Desk|910", "OnAccount|40"}));

    // The given date is included, so the rest of 1 February itself goes too.
    Oborot::DeleteMoneyRestsFrom(session, At(2, 1));
    EXPECT_TRUE(StoredRests().isEmpty());
    EXPECT_EQ(Oborot::GetLastMoneyRestDate(session).value(), 0);
}

// Fixes the boundary between a rest and the turnovers of its own day, where an amount could be
// counted twice or lost.
TEST_F(MoneyRestsTest, ATurnoverOfTheRestDayBelongsToTheNextRests)
{
    Store(Desk, 1, At(3, 1, 0), 100, 0, 701);
    // Stored by hand as a rest of 100, which equals the turnover of the day before.
    Store(Desk, 0, At(3, 2), 100, 0);
    // Booked on the rest day itself, later that day and early the day after.
    Store(Desk, 1, At(3, 2, 9), 30, 0, 702);
    Store(Desk, 1, At(3, 2, 17), 0, 10, 703);
    Store(Desk, 1, At(3, 3, 8), 5, 0, 704);

    // The rest of 02.03 stands for the morning of that day: its turnovers come after it.
    EXPECT_EQ(RestsAt(At(3, 3)), QStringList{"Desk|120"});
    EXPECT_EQ(RestsAt(At(3, 4)), QStringList{"Desk|125"});

    // Computing the rest of 02.03 again ignores the stored one of that day
    // and replaces it: a time of day given with the date changes nothing.
    Oborot::CreateMoneyRestsOnDate(session, At(3, 2, 15));
    EXPECT_EQ(StoredRests(), QStringList{"02.03|Desk|100"});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_oborot where pr_oborot = 0")).toInt(), 1);
    // Moving forward adds a rest and keeps the earlier one: 100 + 30 - 10 = 120.
    Oborot::CreateMoneyRestsOnDate(session, At(3, 3));
    EXPECT_EQ(StoredRests(), (QStringList{"02.03|Desk|100", "03.03|Desk|120"}));
}

TEST_F(MoneyRestsTest, DocumentTurnoversAreListedByDocument)
{
    Turnovers();
    // Shares document 606 with the last row of Turnovers, so the search must return two rows.
    Store(Desk, 1, At(3, 4), 1, 0, 606);
    auto rows = MakeOwned(Oborot::CreateMoneyOborotListOfDoc(session, TObjectID::fromInt(606)));
    EXPECT_EQ(Summary(rows.get()), (QStringList{"Desk|1", "Desk|60"}));
    // An unknown document gives an empty list, not a null one.
    auto none = MakeOwned(Oborot::CreateMoneyOborotListOfDoc(session, TObjectID::fromInt(999)));
    EXPECT_EQ(none->GetCount(), 0);
}

TEST_F(MoneyRestsTest, HolderTextsTellTheCashDeskMoneyOnAccountAndTheBankAccount)
{
    auto *people = New<TpdPeople>();
    people->SetName(QStringLiteral("Кассиров"));
    people->Save();
    // The holder's name is reached from the cashier through the person, so the link has to be
    // stored before the rows below are loaded.
    Change<TpdMol>(cashier, [&](TpdMol *mol) { mol->SetPeopleID(people->GetID()); });
    // Only the dollar account gets a bank. The BYN account stays without one and shows what the
    // texts look like then.
    Change<TpdOrgBankAcc>(ownUsd, [&](TpdOrgBankAcc *account) { account->SetBankId(bankId); });

    // Cash rows are named by the person and the department, bank rows by the account number and
    // the bank. Bank rows have no person, so their status text begins with the space that would
    // follow a name. Without a linked bank its name and code are empty.
    struct Case
    {
        Place place;
        const char *statusName, *accountMol, *bankPdr, *currency, *bankAcc, *bankKod;
    } cases[] = {
        {Desk, "Кассиров (касса)", "Кассиров", "Касса", "BYN", "", ""},
        {OnAccount, "Кассиров (под отчёт)", "Кассиров", "Касса", "BYN", "", ""},
        {BankUsd, " (касса)", "3012000000840", "Банк", "USD", "3012000000840", "153001"},
        {BankByn, " (касса)", "3012000000933", "", "BYN", "3012000000933", ""},
    };
    for (const Case &c : cases) {
        // Each case stores its own row and loads it afresh, so the texts come from the database
        // and not from values set on the object.
        auto row = MakeOwned(TPDObject::CreateById<Oborot>(session, Store(c.place, 0, At(3, 1), 1, 0)));
        EXPECT_EQ(row->StatusMolName(), QString::fromUtf8(c.statusName)) << c.statusName;
        EXPECT_EQ(row->AccountMol(), QString::fromUtf8(c.accountMol)) << c.statusName;
        EXPECT_EQ(row->BankPdr(), QString::fromUtf8(c.bankPdr)) << c.statusName;
        EXPECT_EQ(row->CurrencyKod(), QString::fromUtf8(c.currency)) << c.statusName;
        EXPECT_EQ(row->BankAcc(), QString::fromUtf8(c.bankAcc)) << c.statusName;
        EXPECT_EQ(row->BankKod(), QString::fromUtf8(c.bankKod)) << c.statusName;
    }
}

TEST_F(MoneyRestsTest, RatesAndSumsInTheNationalAndTheBaseCurrency)
{
    // Adds base rates to two existing rates, which give 3.2 and 3.4 in the national currency.
    Exec(QStringLiteral("update currency_kurs set kurs_base = 0.9 where id = 1"));
    Exec(QStringLiteral("update currency_kurs set kurs_base = 0.95 where id = 2"));
    // A rate stays in force until the next one, so 31 March still uses that of 1 March. Before the
    // first rate both rates are 0, and so are the converted sums.
    struct Case
    {
        TDateTime dat;
        double nde, base;
    } cases[] = {
        {At(2, 28), 0, 0}, // before the first rate
        {At(3, 1), 3.2, 0.9},
        {At(3, 31), 3.2, 0.9},
        {At(4, 2), 3.4, 0.95},
    };
    for (const Case &c : cases) {
        auto row = MakeOwned(TPDObject::CreateById<Oborot>(session, Store(BankUsd, 1, c.dat, 10, 4)));
        EXPECT_DOUBLE_EQ(row->KursNDE(), c.nde) << c.dat.date().toString().toStdString();
        EXPECT_DOUBLE_EQ(row->KursBase(), c.base);
        // At 3.2 the incoming 10 becomes 32 and the outgoing 4 becomes 12.8; at 0.9 they become 9
        // and 3.6.
        EXPECT_DOUBLE_EQ(row->PSumInNDE(), 10 * c.nde);
        EXPECT_DOUBLE_EQ(row->PSumOutNDE(), 4 * c.nde);
        EXPECT_DOUBLE_EQ(row->PSumInBase(), 10 * c.base);
        EXPECT_DOUBLE_EQ(row->PSumOutBase(), 4 * c.base);
    }
}

TEST_F(MoneyRestsTest, LineTextsComeFromTheDocumentLineOfTheTurnover)
{
    auto *country = New<TpdCountry>();
    country->SetName(QStringLiteral("Беларусь"));
    country->SetKod(QStringLiteral("BY"));
    country->Save();
    Change<TpdOrg>(counterparty, [&](TpdOrg *org) { org->SetCountryID(country->GetID()); });
    const TObjectID article = NewArticle(QStringLiteral("A1"));
    // The short name appears in FinArticle, while FinArticleName gives the full one, so the two
    // must differ.
    Change<TpdArticle>(article, [](TpdArticle *a) { a->SetShortName(QStringLiteral("Аренда")); });

    auto *contract = New<TpdContract>();
    contract->InitNew();
    contract->SetTypeZap(2);
    contract->SetOrgKontrID(counterparty);
    contract->SetNumContract(QStringLiteral("D-7"));
    contract->SetDat(At(1, 15));
    contract->Save();
    // A contract with appendices is a folder of kind 1 and gets no text of its own.
    auto *folder = New<TpdContract>();
    folder->InitNew();
    folder->SetOrgKontrID(counterparty);
    folder->SetNumContract(QStringLiteral("P-1"));
    folder->SetDat(At(1, 2));
    folder->Save();
    auto *appendix = New<TpdContract>();
    // The parent is set before InitNew, which therefore already runs on an appendix. Saving it is
    // also what makes the parent a folder.
    appendix->SetParentId(folder->GetID());
    appendix->InitNew();
    appendix->SetTypeZap(0);
    appendix->SetNumContract(QStringLiteral("3"));
    // This date has a time of day, so the expected text below is built from what Dat() returns.
    appendix->SetDat(TDateTime::fromQDateTime(QDateTime(QDate(2026, 2, 1), QTime(10, 30))));
    appendix->Save();
    // Without a number the contract yields no text, although the line refers to it.
    auto *unnumbered = New<TpdContract>();
    unnumbered->InitNew();
    unnumbered->SetTypeZap(2);
    unnumbered->SetOrgKontrID(counterparty);
    unnumbered->Save();

    Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, num, org_id, rem) values (801, '2026-03-05', 1, "
                        "%1, 'Оплата аренды')")
             .arg(IDToStr(counterparty)));
    // All but the last of these turnovers share document 801, so only the line's own link to a
    // turnover can tell them apart. Document 802 has no row at all.
    const TObjectID withContract = Store(BankByn, 1, At(3, 5), 100, 0, 801);
    const TObjectID withAppendix = Store(BankByn, 1, At(3, 5), 50, 0, 801);
    const TObjectID ownOrg = Store(BankByn, 1, At(3, 5), 5, 0, 801);
    const TObjectID noLine = Store(BankByn, 1, At(3, 5), 1, 0, 801);
    const TObjectID noNumber = Store(BankByn, 1, At(3, 5), 2, 0, 801);
    const TObjectID withFolder = Store(BankByn, 1, At(3, 5), 4, 0, 801);
    const TObjectID noDoc = Store(BankByn, 1, At(3, 5), 3, 0, 802);
    // Links one line of document 801 to one turnover. Null identifiers go in as SQL null, and the
    // article is the same on every line.
    auto line = [&](int id, TObjectID oborot, TObjectID contractId, TObjectID org) {
        Exec(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, contract_id, "
                            "fin_article_id, org_id, money_oborot_id) values (%1, 801, %2, %3, %4, %5)")
                 .arg(id)
                 .arg(contractId.isNull() ? QStringLiteral("null") : IDToStr(contractId), IDToStr(article),
                      org.isNull() ? QStringLiteral("null") : IDToStr(org), IDToStr(oborot)));
    };
    line(1, withContract, contract->GetID(), TObjectID());
    line(2, withAppendix, appendix->GetID(), counterparty);
    // The line's own organisation must win over the counterparty named by the document.
    line(3, ownOrg, TObjectID(), own);
    line(4, noNumber, unnumbered->GetID(), TObjectID());
    line(5, withFolder, folder->GetID(), TObjectID());
    // Loaded afresh because the kind is checked as stored; the test itself did not set it.
    ASSERT_EQ(MakeOwned(TPDObject::CreateById<TpdContract>(session, folder->GetID()))->TypeZap(), 1);
    const QString kontr = QStringLiteral("КОНТРАГЕНТ"); // organisation names are kept in capitals

    // An appendix is described together with its parent contract. The own organisation has no
    // country, since only the counterparty was given one above. A turnover whose document does not
    // exist has all texts empty.
    struct Case
    {
        TObjectID oborot;
        QString contractInfo, article, org, country, rem;
    } cases[] = {
        {withContract, "Дог. № D-7 от " + DateTimeToStr(At(1, 15)), "Аренда", kontr, "Беларусь", "Оплата аренды"},
        {withAppendix, "Прил. № 3 от " + DateTimeToStr(appendix->Dat()) + " Дог. № P-1 от " + DateTimeToStr(At(1, 2)),
         "Аренда", kontr, "Беларусь", "Оплата аренды"},
        {ownOrg, "", "Аренда", "СВОЯ", "", "Оплата аренды"},
        // Without a line of its own the document's counterparty stands in.
        {noLine, "", "", kontr, "Беларусь", "Оплата аренды"},
        {noNumber, "", "Аренда", kontr, "Беларусь", "Оплата аренды"},
        {withFolder, "", "Аренда", kontr, "Беларусь", "Оплата аренды"},
        {noDoc, "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        auto row = MakeOwned(TPDObject::CreateById<Oborot>(session, c.oborot));
        const std::string name = IDToStr(c.oborot).toStdString();
        EXPECT_EQ(row->ContractInfo(), c.contractInfo) << name;
        EXPECT_EQ(row->FinArticle(), c.article) << name;
        EXPECT_EQ(row->FinArticleName(), c.article.isEmpty() ? QString() : QStringLiteral("Статья A1")) << name;
        EXPECT_EQ(row->OrgName(), c.org) << name;
        EXPECT_EQ(row->OrgCountry(), c.country) << name;
        EXPECT_EQ(row->Rem(), c.rem) << name;
    }

    // Another document brings its own texts.
    auto row = MakeOwned(TPDObject::CreateById<Oborot>(session, noDoc));
    // Reading the name first gives the row a chance to keep the empty text; the next call must
    // then replace it.
    EXPECT_EQ(row->OrgName(), QString());
    row->SetDocId(TObjectID::fromInt(801));
    EXPECT_EQ(row->OrgName(), kontr);
    EXPECT_EQ(row->Rem(), QStringLiteral("Оплата аренды"));
}

// A reference can be set by object or by identifier, and either way the identifier and the texts
// derived from it have to agree.
TEST_F(MoneyRestsTest, ReferencesSetByObjectOrIdentifier)
{
    TFWPtr<Oborot> row = MakeOwned(New<Oborot>());
    TFWPtr<TpdCurrency> usd = MakeOwned(TPDObject::CreateById<TpdCurrency>(session, USD));
    row->SetCurrency(usd.get());
    EXPECT_EQ(row->CurrencyID(), USD);
    EXPECT_EQ(row->CurrencyKod(), QStringLiteral("USD"));
    row->SetCurrencyID(BYN);
    EXPECT_EQ(row->CurrencyKod(), QStringLiteral("BYN")) << "a new identifier drops the cached currency";
    // Setting a null object clears the identifier and the text along with it.
    row->SetCurrency(nullptr);
    EXPECT_TRUE(row->CurrencyID().isNull());
    EXPECT_EQ(row->CurrencyKod(), QString());

    TFWPtr<TpdOrgBankAcc> account = MakeOwned(TPDObject::CreateById<TpdOrgBankAcc>(session, ownUsd));
    row->SetBankRacc(account.get());
    EXPECT_EQ(row->BankRaccId(), ownUsd);
    EXPECT_EQ(row->BankAcc(), QStringLiteral("3012000000840"));
    // Changing the account by identifier must drop the account object set before, or the old
    // number would still show.
    row->SetBankRaccId(ownByn);
    EXPECT_EQ(row->BankAcc(), QStringLiteral("3012000000933"));

    TFWPtr<TpdPdr> pdr = MakeOwned(TPDObject::CreateById<TpdPdr>(session, department));
    row->SetPdr(pdr.get());
    EXPECT_EQ(row->PdrName(), QStringLiteral("Касса"));
    TFWPtr<TpdMol> mol = MakeOwned(TPDObject::CreateById<TpdMol>(session, cashier));
    row->SetMol(mol.get());
    EXPECT_EQ(row->MolId(), cashier);
    row->SetMol(nullptr);
    EXPECT_TRUE(row->MolId().isNull());

    // Setting the value it has leaves a stored row unmodified.
    auto stored = MakeOwned(TPDObject::CreateById<Oborot>(session, Store(Desk, 1, At(3, 1), 1, 0)));
    // The checks below mean something only if a freshly loaded row starts out unmodified.
    ASSERT_FALSE(stored->GetModified());
    stored->SetMolId(cashier);
    stored->SetPsumIn(1);
    stored->SetCurrencyID(BYN);
    EXPECT_FALSE(stored->GetModified());
    // The desk row has another holder status, so this is a real change and marks the row.
    stored->SetStatusMol(1);
    EXPECT_TRUE(stored->GetModified());
}
