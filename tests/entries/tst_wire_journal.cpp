// The entry journal of an account: opening balances, turnovers split by
// correspondent account and closing balances, walked from small entry sets.

#include "entries_fixture.h"

#include "source_folder.h"
#include "turnover/wire_journal.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// An entry as the table holds it; amounts in national currency and in the
// entry's currency.
struct TEntry
{
    // Goes into the insert as text, in the form 2026-03-05.
    const char *dat;
    // Account codes, looked up in the fixture's accounts, so only 60, 62 and 90 can be used.
    const char *dt;
    const char *kt;
    double nde;
    double cur = 0;
    // Analytic values of the debit and the credit side, positions 1 and 2, by name.
    const char *ad1 = nullptr;
    const char *ad2 = nullptr;
    const char *ak1 = nullptr;
    const char *ak2 = nullptr;
    // Chooses the national currency for the entry instead of eur; the amounts are written as
    // given, without conversion.
    bool national = false;
    // A null pointer is written as SQL null, an entry without an owner.
    const char *owner = nullptr;
    // Makes Write create a statement document and tie the entry to it, which the withoutSpravka
    // cases need.
    bool statement = false;
};

// The cases fill this by position and leave out trailing fields, so a new field belongs at the end
// with a default, or the existing rows would shift.
struct TCase
{
    const char *name;
    // The account's balance type: 1 is active and keeps its balance on debit, 2 is passive and
    // keeps it on credit, 0 is active-passive and takes the side the sign gives.
    int typeBal;
    QList<TEntry> entries;
    // Field names separated by semicolons. Their order sets the order of the records, and the
    // cases by dates put Dat first together with byDat.
    const char *keyFields;
    bool byDat = false;
    // "" for every currency, "EUR" for the foreign one.
    const char *currency = "";
    // One text for each record, in journal order and in the form Describe gives.
    QStringList expected;
    // An empty text keeps the entries of all owners.
    const char *owner = "";
    // Name of one analytic value to keep, looked up in the fixture's values; null means no such
    // filter.
    const char *analytic = nullptr;
    bool withoutSpravka = false;
};

// Adding 0.0 turns a negative zero into a plain one, which would otherwise print as -0. The two
// decimals are always written first, so only zeros behind the point are cut: 30.00 becomes 30 and
// 2.50 becomes 2.5.
QString Amount(double value)
{
    return QString::number(value + 0.0, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

// Holds account 60, whose journal the tests read, its two correspondents 62 and 90, and two books
// of analytic values. Tests put entries in with Write, commit, build the journal with Journal and
// compare the texts made by Describe.
class WireJournal : public EntriesTest
{
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        const TObjectID book1 = NewWire(QStringLiteral("Контрагенты"))->GetID();
        const TObjectID book2 = NewWire(QStringLiteral("Договоры"))->GetID();
        // Values v1 and v2 belong to the first book and w1 and w2 to the second, so the letter
        // tells which analytic position a value may stand in.
        for (const char *name : {"v1", "v2"})
            values[QString::fromLatin1(name)] = NewWire(QString::fromLatin1(name), QString(), book1)->GetID();
        for (const char *name : {"w1", "w2"})
            values[QString::fromLatin1(name)] = NewWire(QString::fromLatin1(name), QString(), book2)->GetID();
        auto *a = NewAccount<TpdWireBalanceArticle>(QStringLiteral("60"));
        // Position 1 of account 60 takes values of the first book, position 2 of the second. The
        // accounts 62 and 90 get no books, and the cases leave the analytics of their side empty.
        a->SetAn1ID(book1);
        a->SetAn2ID(book2);
        a->Save();
        // Kept so that a test can change the balance type of account 60 between journals.
        account = a;
        accounts[QStringLiteral("60")] = a->GetID();
        for (const char *kod : {"62", "90"})
            accounts[QString::fromLatin1(kod)] = NewAccount<TpdWireBalanceArticle>(QString::fromLatin1(kod))->GetID();
        session->Commit();
    }

    // Gives text ready for the insert: the id of a named value, or the word null for a position
    // left empty.
    QString Value(const char *name)
    {
        return name ? IDToStr(values.value(QString::fromLatin1(name))) : QStringLiteral("null");
    }

    // Inserts one entry past the entry objects. Nothing is committed after the insert, so the
    // caller commits before it builds a journal.
    void Write(const TEntry &e)
    {
        QString statement = QStringLiteral("null");
        if (e.statement) {
            auto *doc = New<TpdWireSpravkaDoc>();
            doc->SetDat(Day(2026, 3, 1));
            doc->SetNum(++statements);
            doc->Save();
            // The document has to be committed before the entry that refers to it is inserted
            // directly.
            session->Commit();
            statement = IDToStr(doc->GetID());
        }
        // The table takes the currency amount before the national one, the reverse of the order in
        // TEntry, so cur fills %6 and nde fills %7. The arg calls run in placeholder order, as
        // each fills the lowest numbers left.
        Direct(QStringLiteral("insert into wire (wire_id, Dat, DEBET_ID, CREDIT_ID, currency_id, psum_cur, psum_nde, "
                              "ad1, ad2, ak1, ak2, owner, spravka_doc_id) values (%1, '%2', %3, %4, %5, %6, %7, %8, "
                              "%9, %10, %11, %12, %13)")
                   .arg(++lastWireId)
                   .arg(QString::fromLatin1(e.dat), IDToStr(accounts.value(QString::fromLatin1(e.dt))),
                        IDToStr(accounts.value(QString::fromLatin1(e.kt))), IDToStr(e.national ? GetCurrencyId() : eur))
                   .arg(e.cur)
                   .arg(e.nde)
                   .arg(Value(e.ad1), Value(e.ad2), Value(e.ak1), Value(e.ak2),
                        e.owner ? QStringLiteral("'%1'").arg(QString::fromLatin1(e.owner)) : QStringLiteral("null"),
                        statement));
    }

    // Writes each line as code:national/currency, joined by commas, as in 62:36/12,90:15/5. An
    // empty list gives an empty text, which shows as dt[] or kt[] in the record.
    static QString Lines(TpdWireJournalLineList *lines)
    {
        QStringList texts;
        for (int i = 0; i < lines->GetCount(); ++i) {
            TpdWireJournalLine *line = lines->Item(i);
            texts << line->BalanceArticle()->Kod() + QLatin1Char(':') + Amount(line->PSumNde()) + QLatin1Char('/') +
                         Amount(line->PSumCur());
        }
        return texts.join(QLatin1Char(','));
    }

    // One text per record: the analytics of the key, the date with dates,
    // then opening, turnover and closing balances, debit/credit, national
    // currency, and the correspondent lines.
    QString Describe(TpdWireJournal *record, bool byDat)
    {
        // The positions are written as 1, then 2, whatever their order in the key, so the key
        // An2ID;An1ID still reads v1 w1. A position without a value shows as a dash.
        QStringList key;
        for (int slot = 1; slot <= 2; ++slot)
            key << (record->AnID(slot).isNull() ? QStringLiteral("-") : record->An(slot)->Name());
        // The date appears only in a journal by dates, where it is part of what tells the records
        // apart.
        if (byDat)
            key << record->Dat().toQDateTime().date().toString(QStringLiteral("MM-dd"));
        // Balances and turnovers are shown in national currency only; currency amounts can be seen
        // just in the correspondent lines.
        return key.join(QLatin1Char(' ')) + QStringLiteral(" beg ") + Amount(record->SaldoBegDebNde()) +
               QLatin1Char('/') + Amount(record->SaldoBegKrtNde()) + QStringLiteral(" ob ") +
               Amount(record->OborotDebNde()) + QLatin1Char('/') + Amount(record->OborotKrtNde()) +
               QStringLiteral(" end ") + Amount(record->SaldoEndDebNde()) + QLatin1Char('/') +
               Amount(record->SaldoEndKrtNde()) + QStringLiteral(" dt[") + Lines(record->DebetLines()) +
               QStringLiteral("] kt[") + Lines(record->CreditLines()) + QLatin1Char(']');
    }

    // Builds the journal of account 60 for the whole of March 2026 with the filters of the case.
    // The caller owns the list, and the tests wrap it in MakeOwned.
    TpdWireJournalList *Journal(const TCase &c)
    {
        // The comparison is by content, and only EUR picks a currency. Any other text passes a
        // null id, which means every currency.
        return TpdWireJournalList::CreateJournalDebet(
            session, QString::fromLatin1(c.keyFields), accounts.value(QStringLiteral("60")),
            QByteArray(c.currency) == "EUR" ? eur : TObjectID(),
            c.analytic ? values.value(QString::fromLatin1(c.analytic)) : TObjectID(), Day(2026, 3, 1), Day(2026, 3, 31),
            QString::fromLatin1(c.owner), c.byDat, c.withoutSpravka);
    }

    QMap<QString, TObjectID> values;
    QMap<QString, TObjectID> accounts;
    TpdWireBalanceArticle *account = nullptr;
    // Counts up to give each statement document a number of its own.
    int statements = 0;
};

// The walk over a table of small entry sets, each giving the records of the
// journal of account 60 for March 2026.
TEST_F(WireJournal, RecordsOfSmallEntrySets)
{
    // In the case with an opening balance, v1 enters March with 60 on debit. The entry of 2 March
    // closes at 60 + 30 = 90, and 5 March opens with that 90 and closes at 90 - 12 = 78, while v2
    // starts from 0. In the case for one currency only the euro entries count, 7 + 30 = 37; the
    // national 5 and 10 stay out of both opening and turnover. Where position 2 is not in the key,
    // its amounts merge into one record, which shows the value w2 of the later entry.
    const QList<TCase> cases = {
        {"an entry from the account to itself is counted on both sides",
         0,
         {{"2026-03-05", "60", "60", 30, 10, "v1", nullptr, "v1"}},
         "An1ID",
         false,
         "",
         {"v1 - beg 0/0 ob 30/30 end 0/0 dt[60:30/10] kt[60:30/10]"}},
        {"by dates an entry from the account to itself counts on both sides and a day's entries add up",
         0,
         {{"2026-03-05", "60", "60", 30, 10, "v1", nullptr, "v2"},
          {"2026-03-05", "60", "62", 5, 1, "v1"},
          {"2026-03-05", "60", "62", 7, 2, "v1"}},
         "Dat;An1ID",
         true,
         "",
         {"v1 - 03-05 beg 0/0 ob 42/0 end 42/0 dt[60:30/10,62:12/3] kt[]",
          "v2 - 03-05 beg 0/0 ob 0/30 end 0/30 dt[] kt[60:30/10]"}},
        {"without dates the entries of one analytic value add up, the lines by correspondent",
         0,
         {{"2026-03-02", "60", "62", 30, 10, "v1"},
          {"2026-03-09", "60", "90", 15, 5, "v1"},
          {"2026-03-12", "60", "62", 6, 2, "v1"},
          {"2026-03-10", "62", "60", 12, 4, nullptr, nullptr, "v1"}},
         "An1ID",
         false,
         "",
         {"v1 - beg 0/0 ob 51/12 end 39/0 dt[62:36/12,90:15/5] kt[62:12/4]"}},
        {"an entry before the period is the opening balance; by dates each day carries the day before",
         0,
         {{"2026-02-10", "60", "62", 60, 20, "v1"},
          {"2026-03-02", "60", "62", 30, 10, "v1"},
          {"2026-03-05", "90", "60", 12, 4, nullptr, nullptr, "v1"},
          {"2026-03-06", "60", "90", 3, 1, "v2"}},
         "Dat;An1ID",
         true,
         "",
         {"v1 - 03-02 beg 60/0 ob 30/0 end 90/0 dt[62:30/10] kt[]",
          "v1 - 03-05 beg 90/0 ob 0/12 end 78/0 dt[] kt[90:12/4]",
          "v2 - 03-06 beg 0/0 ob 3/0 end 3/0 dt[90:3/1] kt[]"}},
        {"an active account with more credit than debit shows a negative debit closing balance",
         1,
         {{"2026-03-03", "62", "60", 30, 10, nullptr, nullptr, "v1"}},
         "An1ID",
         false,
         "",
         {"v1 - beg 0/0 ob 0/30 end -30/0 dt[] kt[62:30/10]"}},
        {"an active-passive account with more credit shows a positive credit closing balance",
         0,
         {{"2026-02-01", "60", "62", 10, 0, "v1"}, {"2026-03-03", "62", "60", 30, 10, nullptr, nullptr, "v1"}},
         "An1ID",
         false,
         "",
         {"v1 - beg 10/0 ob 0/30 end 0/20 dt[] kt[62:30/10]"}},
        {"a passive account takes its opening balance and its closing balance on credit",
         2,
         {{"2026-02-01", "62", "60", 50, 0, nullptr, nullptr, "v1"}, {"2026-03-03", "60", "62", 20, 0, "v1"}},
         "An1ID",
         false,
         "",
         {"v1 - beg 0/50 ob 20/0 end 0/30 dt[62:20/0] kt[]"}},
        {"a record with no opening balance and no turnover is dropped",
         0,
         {{"2026-03-03", "60", "62", 0, 0, "v1"}, {"2026-03-04", "60", "62", 5, 0, "v2"}},
         "An1ID",
         false,
         "",
         {"v2 - beg 0/0 ob 5/0 end 5/0 dt[62:5/0] kt[]"}},
        {"a currency amount alone goes to the line of its own correspondent",
         0,
         {{"2026-03-03", "60", "62", 10, 0, "v1"}, {"2026-03-04", "60", "90", 0, 7, "v1"}},
         "An1ID",
         false,
         "",
         {"v1 - beg 0/0 ob 10/0 end 10/0 dt[62:10/0,90:0/7] kt[]"}},
        {"two analytic positions in the order of the key",
         0,
         {{"2026-03-03", "60", "62", 10, 0, "v1", "w1"},
          {"2026-03-04", "60", "62", 20, 0, "v1", "w2"},
          {"2026-03-05", "60", "62", 40, 0, "v2", "w1"},
          {"2026-03-06", "60", "90", 1, 0, "v1", "w1"}},
         "An2ID;An1ID",
         false,
         "",
         {"v1 w1 beg 0/0 ob 11/0 end 11/0 dt[62:10/0,90:1/0] kt[]", "v1 w2 beg 0/0 ob 20/0 end 20/0 dt[62:20/0] kt[]",
          "v2 w1 beg 0/0 ob 40/0 end 40/0 dt[62:40/0] kt[]"}},
        {"without a position in the key its values add up",
         0,
         {{"2026-02-03", "60", "62", 5, 0, "v1", "w1"},
          {"2026-03-03", "60", "62", 10, 0, "v1", "w1"},
          {"2026-03-04", "60", "62", 20, 0, "v1", "w2"}},
         "An1ID",
         false,
         "",
         {"v1 w2 beg 5/0 ob 30/0 end 35/0 dt[62:30/0] kt[]"}},
        {"a chosen currency leaves out the other currencies, also from the opening balance",
         0,
         {{"2026-02-03", "60", "62", 5, 0, "v1", nullptr, nullptr, nullptr, true},
          {"2026-02-04", "60", "62", 7, 2, "v1"},
          {"2026-03-03", "60", "62", 10, 0, "v1", nullptr, nullptr, nullptr, true},
          {"2026-03-04", "60", "62", 30, 10, "v1"}},
         "CurrencyId;An1ID",
         false,
         "EUR",
         {"v1 - beg 7/0 ob 30/0 end 37/0 dt[62:30/10] kt[]"}},
        {"the owner text keeps that owner's entries",
         0,
         {{"2026-03-03", "60", "62", 10, 0, "v1", nullptr, nullptr, nullptr, false, "ANNA"},
          {"2026-03-04", "60", "90", 20, 0, "v1", nullptr, nullptr, nullptr, false, "OLGA"}},
         "An1ID",
         false,
         "",
         {"v1 - beg 0/0 ob 10/0 end 10/0 dt[62:10/0] kt[]"},
         "ANNA"},
        {"an analytic value keeps the entries holding it on the account's side",
         0,
         {{"2026-03-03", "60", "62", 10, 0, "v1"},
          {"2026-03-04", "60", "62", 20, 0, "v2"},
          {"2026-03-05", "90", "60", 4, 0, "v1", nullptr, "v2"}},
         "An1ID",
         false,
         "",
         {"v2 - beg 0/0 ob 20/4 end 16/0 dt[62:20/0] kt[90:4/0]"},
         "",
         "v2"},
        {"statement entries are left out when asked",
         0,
         {{"2026-03-03", "60", "62", 10, 0, "v1"},
          {"2026-03-04", "60", "90", 20, 0, "v1", nullptr, nullptr, nullptr, false, nullptr, true}},
         "An1ID",
         false,
         "",
         {"v1 - beg 0/0 ob 10/0 end 10/0 dt[62:10/0] kt[]"},
         "",
         nullptr,
         true},
    };
    for (const TCase &c : cases) {
        // A mismatch does not stop the loop, so the case name is needed to tell which set failed.
        SCOPED_TRACE(c.name);
        // Each case starts from an empty entry table, so no amounts carry over from the one
        // before.
        Direct(QStringLiteral("delete from wire"));
        // The type decides the side and sign of the balances, so it has to be saved before the
        // journal is built.
        account->SetTypeBal(c.typeBal);
        account->Save();
        for (const TEntry &entry : c.entries)
            Write(entry);
        // Entries and balance type are committed together before the journal script reads them.
        session->Commit();
        auto journal = MakeOwned(Journal(c));
        QStringList records;
        for (int i = 0; i < journal->GetCount(); ++i)
            records << Describe(journal->Item(i), c.byDat);
        // The whole list is compared, so a record that should have been dropped, or one out of
        // order, fails as well as a wrong amount.
        EXPECT_EQ(records, c.expected);
    }
}

// The closing balance follows every opening balance and turnover set on an
// idle record, by the account's balance type.
TEST_F(WireJournal, ClosingBalanceByBalanceType)
{
    // One record's input and its expected closing balance; the fields of each pair are debit, then
    // credit.
    struct TRow
    {
        int type;
        double begDeb, begKrt, obDeb, obKrt;
        double endDeb, endKrt;
    };
    // An active account closes on debit with 10 + 5 - 30 = -15, keeping the minus sign. A passive
    // one closes on credit, 10 + 5 = 15, or -30 after a debit turnover alone. An active-passive
    // one moves to the side that is larger: 10 on debit against a turnover of 30 on credit leaves
    // 20 on credit, and the debit side stays 0.
    const TRow rows[] = {
        {1, 10, 0, 5, 30, -15, 0}, {1, 0, 0, 5, 1, 4, 0},    {2, 0, 10, 0, 5, 0, 15}, {2, 0, 0, 30, 0, 0, -30},
        {0, 0, 0, 5, 1, 4, 0},     {0, 10, 0, 0, 30, 0, 20}, {0, 0, 0, 0, 0, 0, 0},
    };
    for (const TRow &row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " " << row.begDeb << "/" << row.begKrt << " + "
                                        << row.obDeb << "/" << row.obKrt);
        auto record = MakeOwned(TFWObject::Create<TpdWireJournal>(session));
        // Sets the type directly, so the record needs no account.
        record->AssumeTypeBal(row.type);
        record->SetSaldoBegDebNde(row.begDeb);
        record->SetSaldoBegKrtNde(row.begKrt);
        record->SetOborotDebNde(row.obDeb);
        record->SetOborotKrtNde(row.obKrt);
        // The currency amounts are half the national ones, so a closing balance worked out from
        // the wrong set would differ wherever it isn't zero.
        record->SetSaldoBegDebCur(row.begDeb / 2);
        record->SetSaldoBegKrtCur(row.begKrt / 2);
        record->SetOborotDebCur(row.obDeb / 2);
        record->SetOborotKrtCur(row.obKrt / 2);
        // The closing balances are read with no explicit recalculation, so the setters or these
        // getters have to keep them current.
        EXPECT_DOUBLE_EQ(record->SaldoEndDebNde(), row.endDeb);
        EXPECT_DOUBLE_EQ(record->SaldoEndKrtNde(), row.endKrt);
        EXPECT_DOUBLE_EQ(record->SaldoEndDebCur(), row.endDeb / 2);
        EXPECT_DOUBLE_EQ(record->SaldoEndKrtCur(), row.endKrt / 2);
    }
    // Without a type given, the record reads its account's.
    account->SetTypeBal(2);
    account->Save();
    auto record = MakeOwned(TFWObject::Create<TpdWireJournal>(session));
    // AssumeTypeBal is not called here, so the type has to come from the account, which is passive
    // by now. A debit turnover of 7 then gives 0 - 7 = -7 on credit.
    record->SetBalanceArticleID(account->GetID());
    record->SetOborotDebNde(7);
    EXPECT_DOUBLE_EQ(record->SaldoEndKrtNde(), -7);
}

// The script's variables, and the script read from disk as from the packed
// store; a failing script reaches the caller.
TEST_F(WireJournal, ScriptParametersAndDiskMode)
{
    // Checks the names and values handed to the script without running it.
    const QVariantMap vars =
        TpdWireJournalList::JournalParams(accounts.value(QStringLiteral("60")), eur, TObjectID(), Day(2026, 3, 1),
                                          Day(2026, 3, 31), QStringLiteral("ANNA"), true, false);
    EXPECT_EQ(vars.value(QStringLiteral("aBalanceArticleId")).toDouble(),
              accounts.value(QStringLiteral("60")).toDouble());
    EXPECT_EQ(vars.value(QStringLiteral("aCurrencyId")).toDouble(), eur.toDouble());
    // A null analytic id reaches the script as 0, which stands for no filter.
    EXPECT_EQ(vars.value(QStringLiteral("aAnalitic")).toDouble(), 0);
    // Dates are passed as the plain number behind TDateTime, not as date values.
    EXPECT_EQ(vars.value(QStringLiteral("aDatBeg")).toDouble(), Day(2026, 3, 1).value());
    EXPECT_EQ(vars.value(QStringLiteral("aDatEnd")).toDouble(), Day(2026, 3, 31).value());
    EXPECT_EQ(vars.value(QStringLiteral("aOwner")).toString(), QStringLiteral("ANNA"));
    // The last two arguments are both flags and easy to swap, so they are given opposite values.
    EXPECT_TRUE(vars.value(QStringLiteral("ByDat")).toBool());
    EXPECT_FALSE(vars.value(QStringLiteral("aWithOutSpravka")).toBool());

    Write({"2026-03-03", "60", "62", 10, 0, "v1"});
    session->Commit();
    const bool packed = PackedMode;
    const QString folder = ReportsFolder;
    // PackedMode and ReportsFolder are shared beyond this test. The guard puts both back even when
    // the ASSERT below leaves early, or later tests would look for scripts in a folder that is
    // gone.
    const auto restore = qScopeGuard([&] {
        PackedMode = packed;
        ReportsFolder = folder;
    });
    QTemporaryDir reports;
    // The scripts are copied to a temporary folder, so the removal further down does not touch the
    // source tree.
    CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), reports.filePath(QStringLiteral("SQL")));
    PackedMode = false;
    ReportsFolder = reports.path();
    TCase c{"", 0, {}, "An1ID", false, "", {}};
    auto journal = MakeOwned(Journal(c));
    // Checked with ASSERT because Item(0) below needs a record to exist.
    ASSERT_EQ(journal->GetCount(), 1);
    EXPECT_EQ(journal->Item(0)->OborotDebNde(), 10);

    // With the file gone the next journal has to fail, which shows that the script is read from
    // disk again for each call and that the packed store does not step in for it.
    QFile::remove(reports.filePath(QStringLiteral("SQL/wire/CreateJournalDebet.sql")));
    EXPECT_THROW(MakeOwned(Journal(c)), std::exception);
}
