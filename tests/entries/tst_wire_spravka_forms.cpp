// The statement dialog offscreen: a new line's defaults, the entry currency
// rule over pairs of accounts, account codes and analytic names typed into
// the line grid, the analytics a line must fill before it is posted and the
// columns the Tab key reaches.

#include "entries_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "entries_schema.h"
#include "flow_pickers.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "scripted_dialogs.h"
#include "spravka_forms/wire_spravka_forms.h"

namespace {

// The tests share one saved statement of 10.03.2026 and three accounts. Account 52 is a currency
// account whose first analytic is the book "Контрагенты", while 60 and 62 have neither. The
// expected currencies, tab columns and refusals follow from that difference, so a change to an
// account here shifts the results of several tests.
class WireSpravkaForms : public EntriesTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the records below are created and committed through
        // its session.
        EntriesTest::SetUp();
        // The dialogs object is a member of the fixture, so the pointer set here is cleared in
        // TearDown before the object dies.
        SetUserDialogs(&dialogs);
        partners = NewWire(QStringLiteral("Контрагенты"));
        // The last argument puts the value under the book, so later tests can choose "Альфа" in
        // place of the book itself.
        alpha = NewWire(QStringLiteral("Альфа"), QStringLiteral("A1"), partners->GetID());
        foreign = NewAccount<TpdWireBalanceArticle>(QStringLiteral("52"));
        foreign->SetCurency(QStringLiteral("T"));
        foreign->SetAn1ID(partners->GetID());
        foreign->Save();
        suppliers = NewAccount<TpdWireBalanceArticle>(QStringLiteral("60"));
        buyers = NewAccount<TpdWireBalanceArticle>(QStringLiteral("62"));
        statement = MakeOwned(New<TpdWireSpravkaDoc>());
        statement->SetFlowProcessInID(TObjectID::fromInt(WireSpravkaProcessID));
        statement->SetDat(Day(2026, 3, 10));
        statement->SetNum(3);
        statement->SetInfo(QStringLiteral("Исправление"));
        statement->Save();
        session->Commit();
    }

    void TearDown() override
    {
        SetUserDialogs(nullptr);
        EntriesTest::TearDown();
    }

    // Opens the saved statement for editing, hands the card to act and then closes the card as
    // cancelled. A failed ASSERT inside act returns from act alone, so the code after RunDialog in
    // the test still runs.
    void RunDialog(const std::function<void(TWireSpravkaDocDlg *)> &act)
    {
        RunDocCard<TWireSpravkaDocDlg>(statement.get(), emEdit, act, [this](TWireSpravkaDocDlg *card) {
            // The answer is set when the card is being closed, after act, so nothing that act does
            // can use it up.
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    }

    // An earlier entry of the statement in a currency.
    void EarlierEntry(TObjectID currency)
    {
        // Dated 09.03, the day before the statement, so that it counts as earlier.
        Insert({suppliers->GetID(), buyers->GetID(), 5, "2026-03-09", currency});
        // The link to the statement is written by SQL into the row inserted last, past the setters
        // of TpdWire, which would fill in other fields of a statement entry.
        Direct(QStringLiteral("update wire set spravka_doc_id = %1 where wire_id = %2")
                   .arg(IDToStr(statement->GetID()))
                   .arg(lastWireId));
        session->Commit();
    }

    // Types the text into the grid's cell of the field on the current line,
    // as the user does; false when the cell refused it.
    static bool Type(TWireSpravkaDocDlg *card, const char *field, const QString &text)
    {
        TGridModel *model = card->Grid()->Model();
        const int column = card->Grid()->FindColumn(QString::fromLatin1(field));
        const int row = card->ListController().Dataset()->CurrentRow();
        // A field without a column answers false before the model is asked; otherwise the answer
        // is that of setData. Going through the model tests the grid's own handling of typed text,
        // which a call to SetAccountCode would skip.
        return column >= 0 && model->setData(model->index(row, column), text, Qt::EditRole);
    }

    // Reads the display text of the current line's cell, so a code or name taken from a linked
    // account or analytic is compared as the user sees it.
    static QString Shown(TWireSpravkaDocDlg *card, const char *field)
    {
        TGridModel *model = card->Grid()->Model();
        const int column = card->Grid()->FindColumn(QString::fromLatin1(field));
        const int row = card->ListController().Dataset()->CurrentRow();
        return model->data(model->index(row, column), Qt::DisplayRole).toString();
    }

    ScriptedDialogs dialogs;
    // The tests compare the identifiers of these records. Of the fixture's records, the statement
    // alone is held here by an owning pointer.
    TpdWireNsi *partners, *alpha;
    TpdWireBalanceArticle *foreign, *suppliers, *buyers;
    TFWPtr<TpdWireSpravkaDoc> statement;
};

} // namespace

// Nothing is set on the line between Insert and the checks, so each value found on it comes from
// the defaults the dialog gives a new line.
TEST_F(WireSpravkaForms, ANewLineBelongsToTheStatementAndTakesItsDateProcessAndRemark)
{
    RunDialog([&](TWireSpravkaDocDlg *card) {
        card->ListController().Dataset()->Insert();
        TpdWire *line = card->CurrentLine();
        // On a null line this leaves the callback, so the checks below never dereference it.
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->SpravkaDocId(), statement->GetID());
        EXPECT_EQ(line->Dat(), statement->Dat());
        EXPECT_EQ(line->FlowProcessInID(), TObjectID::fromInt(WireSpravkaProcessID));
        EXPECT_EQ(line->Overview(), QStringLiteral("Исправление"));
        // The description is also shown under the row.
        EXPECT_EQ(card->Grid()->Model()->PreviewColumn(), card->Grid()->FindColumn(QStringLiteral("Overview")));
        EXPECT_EQ(card->Grid()->Model()->PreviewLines(), 3);
        // The line was not posted; Cancel drops it before the dialog closes.
        card->ListController().Dataset()->Cancel();
    });
}

// Each case opens the dialog afresh and sets both accounts of a new line. Two plain accounts give
// the national currency even when an earlier entry is in euro. With a currency account on either
// side the line takes the euro of the earlier entry, or the national currency when there is none.
TEST_F(WireSpravkaForms, TheEntryCurrencyFollowsTheAccountsOfBothSides)
{
    struct Case
    {
        const char *name;
        const char *dt;
        const char *kt;
        // Whether the statement already holds a euro entry from the day before.
        bool earlierInEuro;
        bool euro; // else national
    };
    const Case cases[] = {
        {"two plain accounts", "60", "62", true, false},
        {"a currency account, no earlier entry", "52", "62", false, false},
        {"a currency account after a euro entry", "52", "62", true, true},
        {"a currency credit account after a euro entry", "60", "52", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Entries left by the previous case would count as earlier ones, so each case starts from
        // an empty table.
        Direct(QStringLiteral("delete from wire"));
        if (c.earlierInEuro)
            EarlierEntry(eur);
        // EarlierEntry commits by itself; a case without it needs this commit for the delete.
        session->Commit();
        RunDialog([&](TWireSpravkaDocDlg *card) {
            card->ListController().Dataset()->Insert();
            TpdWire *line = card->CurrentLine();
            ASSERT_NE(line, nullptr);
            // The line starts in the currency that is not expected, so a rule that does nothing
            // fails the case: where euro is expected the line starts in the national currency, and
            // the other way round.
            line->SetCurrencyId(c.euro ? GetCurrencyId() : eur);
            card->SetAccountCode(line, true, QString::fromLatin1(c.dt));
            // The leading space checks that the code is trimmed before its account is looked up.
            card->SetAccountCode(line, false, QStringLiteral(" ") + QString::fromLatin1(c.kt));
            EXPECT_EQ(line->CurrencyId(), c.euro ? eur : GetCurrencyId());
            card->ListController().Dataset()->Cancel();
        });
    }
}

// The pair 60 and 62 would turn the euro into the national currency. With 60 alone, or with 60 and
// a code that no account has, the pair is incomplete and the euro must stay.
TEST_F(WireSpravkaForms, AnUnknownCodeOrOneSideLeavesTheCurrencyAsItWas)
{
    RunDialog([&](TWireSpravkaDocDlg *card) {
        card->ListController().Dataset()->Insert();
        TpdWire *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        line->SetCurrencyId(eur);
        card->SetAccountCode(line, true, QStringLiteral("60"));
        EXPECT_EQ(line->CurrencyId(), eur);
        card->SetAccountCode(line, false, QStringLiteral("99.9"));
        EXPECT_TRUE(line->ktID().isNull());
        EXPECT_EQ(line->CurrencyId(), eur);
        card->ListController().Dataset()->Cancel();
    });
}

// Two lines are entered in one dialog, 52 with 62 and then 60 with 62. The first needs an analytic
// and a currency, the second needs neither, so the columns opened to the Tab key for the first
// must close again for the second.
TEST_F(WireSpravkaForms, ALineWithAnUnfilledAnalyticIsNotPostedAndTabReachesOnlyItsColumns)
{
    RunDialog([&](TWireSpravkaDocDlg *card) {
        TDataSet *lines = card->ListController().Dataset();
        lines->Insert();
        TpdWire *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        card->SetAccountCode(line, true, QStringLiteral("52"));
        card->SetAccountCode(line, false, QStringLiteral("62"));
        // The account's book stands in the analytic until a value is chosen.
        EXPECT_EQ(line->ad1(), partners->GetID());
        // The accounts were set by a method call and not typed into the grid, so the columns are
        // brought up to date explicitly before they are checked.
        card->UpdateLineColumns();
        EXPECT_TRUE(card->ColumnTabbed(QStringLiteral("AnD1.Name")));
        // Account 52 names a book for its first analytic alone, and 62 on the credit side names
        // none.
        EXPECT_FALSE(card->ColumnTabbed(QStringLiteral("AnD2.Name")));
        EXPECT_FALSE(card->ColumnTabbed(QStringLiteral("AnK1.Name")));
        for (const char *field : {"Currency.Kod", "Kurs", "PSumNde"})
            EXPECT_TRUE(card->ColumnTabbed(QString::fromLatin1(field))) << field;
        line->SetPsummCurr(10);
        EXPECT_EQ(Refusal([&] { lines->Post(); }), QStringLiteral("Не заполнены аналитики !"));
        // A refused Post leaves the line in edit mode, so the same line can be completed and
        // posted again below.
        EXPECT_TRUE(lines->IsEditing());
        line->Setad1(alpha->GetID());
        // Replacing the book by a value from it is enough for posting; an empty string means there
        // was no refusal.
        EXPECT_EQ(Refusal([&] { lines->Post(); }), QString());
        // The card may work on a statement object of its own, so the change mark is accepted on
        // either one.
        EXPECT_TRUE(statement->Modified() || card->Statement()->Modified());

        lines->Insert();
        TpdWire *plain = card->CurrentLine();
        card->SetAccountCode(plain, true, QStringLiteral("60"));
        card->SetAccountCode(plain, false, QStringLiteral("62"));
        card->UpdateLineColumns();
        EXPECT_FALSE(card->ColumnTabbed(QStringLiteral("AnD1.Name")));
        for (const char *field : {"Currency.Kod", "Kurs", "PSumNde"})
            EXPECT_FALSE(card->ColumnTabbed(QString::fromLatin1(field))) << field;
        lines->Cancel();
    });
}

// The tree node and the process have to exist once each under the number 1510, one naming the
// journal and the other the dialog. The journal is then expected to show the single statement made
// in SetUp.
TEST_F(WireSpravkaForms, TheJournalListsTheStatementsOfItsNodeAndHidesTheEntryCommands)
{
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num = 1510 and form = 'TFormWireSpravkaDoc'")), 1);
    EXPECT_EQ(
        Rows(QStringLiteral("flow_process_in"), QStringLiteral("form = 'TWireSpravkaDocDlg' and tree_num = 1510")), 1);
    auto *journal = Open<TFormWireSpravkaDoc>(1);
    EXPECT_EQ(Column(journal, QStringLiteral("Num")), QStringList{"3"});
    EXPECT_EQ(Column(journal, QStringLiteral("Info")), QStringList{"Исправление"});
    // The actions must still be found by name: they are hidden in this journal, not removed from
    // it.
    for (const char *name : {"btMakeEntries", "btDeleteEntries", "btShowEntries"})
        EXPECT_FALSE(journal->Action(QString::fromLatin1(name))->isVisible()) << name;
}

// Loads the euro balances of account 52 at 10.03 into the statement. By hand, "Альфа" has 100 - 30
// = 70 and "Бета" has 7 from the day itself. The 500 of 11.03 comes too late, and the 40 is in the
// national currency. The older line between 60 and 62 does not touch account 52 and has to
// disappear.
TEST_F(WireSpravkaForms, TheCorrectingStatementChecksItsHeadThenReplacesItsLinesByTheBalances)
{
    TpdWireNsi *beta = NewWire(QStringLiteral("Бета"), QStringLiteral("B1"), partners->GetID());
    session->Commit();
    Insert({foreign->GetID(), suppliers->GetID(), 100, "2026-03-02", eur, alpha->GetID()});
    // The two identifiers at the end are the debit and the credit analytic, so here "Альфа" stands
    // on the credit side and its balance goes down.
    Insert({suppliers->GetID(), foreign->GetID(), 30, "2026-03-03", eur, TObjectID(), alpha->GetID()});
    Insert({foreign->GetID(), suppliers->GetID(), 7, "2026-03-10", eur, beta->GetID()});
    Insert({foreign->GetID(), suppliers->GetID(), 500, "2026-03-11", eur, beta->GetID()});
    Insert({foreign->GetID(), suppliers->GetID(), 40, "2026-03-04", GetCurrencyId(), beta->GetID()});
    // A line of the statement from before: replaced.
    EarlierEntry(eur);
    RunDocCard<TWireSpravkaDocDlg2>(
        statement.get(), emEdit,
        [&](TWireSpravkaDocDlg2 *card) {
            EXPECT_TRUE(card->windowTitle().startsWith(QStringLiteral("Справка-корректировка")));
            TpdWireSpravkaDoc *doc = card->Statement();
            ASSERT_NE(doc, nullptr);
            ASSERT_EQ(doc->GetLines()->GetCount(), 1);
            // Gives the text of the refusal, or an empty string when the lines were loaded.
            const auto load = [&] { return Refusal([&] { card->LoadLinesClick(); }); };
            // With the date cleared, all three values are missing. Each step below fills in the
            // one just asked for, which pins the order of the checks: currency, account, date.
            doc->SetDat(TDateTime());
            EXPECT_EQ(load(), QStringLiteral("Не указана валюта!"));
            doc->SetCurrencyId(eur);
            EXPECT_EQ(load(), QStringLiteral("Не указан счет!"));
            doc->SetBalanceArticleID(foreign->GetID());
            EXPECT_EQ(load(), QStringLiteral("Не указана дата!"));
            EXPECT_EQ(doc->GetLines()->GetCount(), 1) << "nothing deleted before the checks pass";
            doc->SetDat(Day(2026, 3, 10));
            EXPECT_EQ(load(), QString());
            QStringList lines;
            for (int i = 0; i < doc->GetLines()->GetCount(); ++i) {
                auto *line = static_cast<TpdWire *>(doc->GetLines()->GetItem(i));
                // The account stands on both sides, and the expected texts below show the same
                // analytic on both, so a freshly loaded line shifts no balance.
                EXPECT_EQ(line->dtID(), foreign->GetID());
                EXPECT_EQ(line->ktID(), foreign->GetID());
                EXPECT_EQ(line->CurrencyId(), eur);
                // The narrow tolerance tells a rate rounded to six places from a longer one such
                // as 3.1234567.
                EXPECT_NEAR(line->Kurs(), 3.123457, 1e-9);
                EXPECT_EQ(line->Overview(), QStringLiteral("Исправление"));
                // The national sum comes from the balances and not from the rate: 7 gives 21,
                // while 7 at 3.123457 would give 21.86.
                lines << QStringLiteral("%1 %2 %3>%4")
                             .arg(line->PsummCurr())
                             .arg(line->PSumNde())
                             .arg(line->AnD1()->Name(), line->AnK1()->Name());
            }
            // The loading order is left open. Sorted as text, "7 21" comes before "70 210" because
            // a space sorts before a zero.
            lines.sort();
            EXPECT_EQ(lines, (QStringList{"7 21 Бета>Бета", "70 210 Альфа>Альфа"}));
            EXPECT_TRUE(doc->Modified());
            card->UpdateLineColumns();
            // Account 52 is on the credit side too, so the first analytic of both sides is
            // reached; the account has no second one.
            EXPECT_TRUE(card->ColumnTabbed(QStringLiteral("AnD1.Name")));
            EXPECT_TRUE(card->ColumnTabbed(QStringLiteral("AnK1.Name")));
            EXPECT_FALSE(card->ColumnTabbed(QStringLiteral("AnK2.Name")));
        },
        [this](TWireSpravkaDocDlg2 *card) {
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    // The card was closed as cancelled with "No" for an answer, yet the table holds the two loaded
    // lines and the older one is gone. Loading therefore takes effect without the card being
    // saved.
    EXPECT_EQ(
        CountOf(QStringLiteral("select count(*) from wire where spravka_doc_id = ") + IDToStr(statement->GetID())), 2);
}

namespace {

// The analytics book answers typed names from a table and records what it
// was asked.
class TypedNames : public FlowPickers
{
public:
    class Finder : public IReferenceFinder
    {
    public:
        explicit Finder(TypedNames *owner) : m_owner(owner) {}
        // The value is a list: the typed text, the identifier of the book and the book's table
        // name. The whole list is recorded before the search, so a name that is not found leaves
        // its trace as well.
        QList<TObjectID> FindByValue(int list, const QVariant &value) override
        {
            m_owner->lookups
                << QStringLiteral("list %1: %2").arg(list).arg(value.toStringList().join(QLatin1Char('|')));
            const QString typed = value.toList().value(0).toString();
            // An unknown name has to give an empty list; names.value alone would return a default
            // identifier that looks like a match.
            return m_owner->names.contains(typed) ? QList<TObjectID>{m_owner->names.value(typed)} : QList<TObjectID>{};
        }
        // The empty identifier says that nothing was added for the unknown name.
        TObjectID AddNotFoundValue(const QVariant &, const QVariant &) override { return {}; }

    private:
        // Not owned: the TypedNames object has to outlive the finders it creates.
        TypedNames *m_owner;
    };

    // The form class and the parameters are ignored, so the same table answers whichever book is
    // asked; the caller owns the finder.
    std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &, const TSelectParams &) override
    {
        return std::make_unique<Finder>(this);
    }

    QHash<QString, TObjectID> names;
    QStringList lookups;
};

} // namespace

// Checks by typing into cells what the tests above do through the card's methods. For the length
// of the dialog the reference services are replaced by books, so the names come from its table and
// the requests can be compared.
TEST_F(WireSpravkaForms, CodesAndNamesTypedIntoTheLineGridAreLookedUpAndShown)
{
    // The table name is the last part of the request recorded in lookups.
    partners->SetTableName(QStringLiteral("org"));
    partners->Save();
    session->Commit();
    TypedNames books;
    books.node.form = TFormWireSpravkaDoc::Class().ClassName();
    books.names.insert(QStringLiteral("Альфа"), alpha->GetID());
    IReferenceFormServices *previous = &ReferenceFormServices();
    SetReferenceFormServices(&books);
    RunDialog([&](TWireSpravkaDocDlg *card) {
        TDataSet *lines = card->ListController().Dataset();
        lines->Insert();
        TpdWire *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        line->SetCurrencyId(eur);
        // The account codes are shown from the accounts, never stored as text.
        ASSERT_TRUE(Type(card, "Dt.Kod", QStringLiteral(" 52 ")));
        EXPECT_EQ(line->dtID(), foreign->GetID());
        EXPECT_EQ(line->ad1(), partners->GetID());
        EXPECT_EQ(line->CurrencyId(), eur) << "one side only: the currency stays";
        ASSERT_TRUE(Type(card, "Kt.Kod", QStringLiteral("62")));
        EXPECT_EQ(line->ktID(), buyers->GetID());
        EXPECT_EQ(line->CurrencyId(), GetCurrencyId()) << "a currency account without earlier entries";
        EXPECT_EQ(Shown(card, "Dt.Kod"), QStringLiteral("52"));
        EXPECT_EQ(Shown(card, "Kt.Kod"), QStringLiteral("62"));
        // The typed " 52 " selects the account and is not written into the account's own code.
        EXPECT_EQ(foreign->Kod(), QStringLiteral("52"));
        // Accounts typed into the grid update the columns by themselves: UpdateLineColumns is not
        // called in this test.
        EXPECT_TRUE(card->ColumnTabbed(QStringLiteral("AnD1.Name")));

        // A typed name is looked up in the book of the debit account.
        ASSERT_TRUE(Type(card, "AnD1.Name", QStringLiteral("Альфа ")));
        EXPECT_EQ(line->ad1(), alpha->GetID());
        // The trailing space typed above is already gone from the request, so the text is trimmed
        // before it reaches the finder. The identifier is expected in the form a double takes as
        // text.
        EXPECT_EQ(books.lookups,
                  QStringList{"list 5: Альфа|" + QVariant(partners->GetID().toDouble()).toString() + "|org"});
        EXPECT_EQ(Shown(card, "AnD1.Name"), QStringLiteral("Альфа"));
        EXPECT_EQ(Shown(card, "AnD1.Kod"), QStringLiteral("A1"));
        // A name that matches nothing, or an emptied cell, keeps the value.
        ASSERT_TRUE(Type(card, "AnD1.Name", QStringLiteral("Нет такой")));
        EXPECT_EQ(line->ad1(), alpha->GetID());
        ASSERT_TRUE(Type(card, "AnD1.Name", QString()));
        EXPECT_EQ(line->ad1(), alpha->GetID());

        // An unknown code leaves the side without an account and the
        // currency as it was.
        line->SetCurrencyId(eur);
        ASSERT_TRUE(Type(card, "Kt.Kod", QStringLiteral("99.9")));
        // Account 62, chosen before, is dropped and not kept.
        EXPECT_TRUE(line->ktID().isNull());
        EXPECT_EQ(line->CurrencyId(), eur);
        EXPECT_EQ(Shown(card, "Kt.Kod"), QString());
        // The shown-only code columns take nothing.
        EXPECT_FALSE(Type(card, "AnD1.Kod", QStringLiteral("B1")));
        lines->Cancel();
    });
    // Has to happen before books goes out of scope, or the services would point to a destroyed
    // object.
    SetReferenceFormServices(previous);
}
