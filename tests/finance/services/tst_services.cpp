// The books of works and services on an embedded database: the code a
// folder gives its next child, finding an item by its code, and a rendered
// service's unit following its identifier.

#include "invoicestore/invoice_basis_fixture.h"

#include "services/fin_raboty.h"
#include "units/ref_units.h"

namespace {

class ServiceBooksTest : public InvoiceBasisTest
{
protected:
    // Commits at once and returns only the identifier, so a service given it has to load the unit
    // itself.
    TObjectID Unit(const QString &name)
    {
        TFWPtr<TpdEDIZ> unit = MakeOwned(New<TpdEDIZ>());
        unit->SetNameShort(name);
        unit->SetNameFull(name);
        unit->Save();
        session->Commit();
        return unit->GetID();
    }
};

} // namespace

TEST_F(ServiceBooksTest, TheNextCodeOfAFolderFollowsItsLargestTail)
{
    struct Case
    {
        const char *name;
        const char *folder;
        QStringList children;
        const char *next;
    };
    // The next code is the folder's code, a colon and the largest tail plus one, padded to two
    // digits: tails 1 and 12 give 13, and 99 gives 100. A folder without children starts at 02,
    // not 01. A folder without a code adds no prefix, so 3 and 9 give 10.
    const Case cases[] = {
        {"empty folder", "4", {}, "4:02"},
        {"largest tail plus one", "4", {"4:01", "4:12"}, "4:13"},
        {"a dot counts as a colon", "4", {"4.7"}, "4:08"},
        {"a letter tail counts as 0", "4", {"4:b"}, "4:01"},
        {"after :09 comes :10", "1", {"1:02", "1:09"}, "1:10"},
        {"two digits become three", "1", {"1:09", "1:99"}, "1:100"},
        {"a folder without code", "", {"3", "9"}, "10"},
    };
    // Folders and children draw on one counter, and rows of earlier cases stay in the table.
    // Several folders therefore share the code 4, and children must be found by parent_id: 4:12
    // from the second case must not affect the third.
    int id = 100;
    for (const Case &c : cases) {
        const int folder = ++id;
        Direct(QStringLiteral("insert into fin_Raboty (fin_Raboty_id, kod, name, type_zap) values (%1, '%2', 'F', 1)")
                   .arg(folder)
                   .arg(QString::fromLatin1(c.folder)));
        for (const QString &child : c.children)
            Direct(QStringLiteral("insert into fin_Raboty (fin_Raboty_id, kod, name, type_zap, parent_id) values "
                                  "(%1, '%2', 'C', 0, %3)")
                       .arg(++id)
                       .arg(child)
                       .arg(folder));
        TFWPtr<TpdRaboty> loaded = MakeOwned(TPDObject::CreateById<TpdRaboty>(session, TObjectID::fromInt(folder)));
        EXPECT_EQ(loaded->NextChildKod(), QString::fromLatin1(c.next)) << c.name;
    }
}

TEST_F(ServiceBooksTest, ItemsAreFoundByCodeInAnyLetterCaseAndNeverAFolder)
{
    Direct(QStringLiteral("insert into fin_Raboty (fin_Raboty_id, kod, name, type_zap) values (1, 'А1', 'Папка', 1)"));
    // The stored code mixes a Cyrillic and a Latin letter, so the search has to ignore case in
    // both alphabets.
    Direct(QStringLiteral("insert into fin_Raboty (fin_Raboty_id, kod, name, type_zap, parent_id) values "
                          "(2, 'а1:0b', 'Ремонт', 0, 1)"));
    session->Commit();
    struct Case
    {
        const char *kod;
        const char *found;
    };
    // An empty found text means that the search must fail. The folder's own code is such a case,
    // and so is the code with a quote, which is matched as plain text.
    for (const Case &c : {Case{"А1:0B", "Ремонт"}, Case{"а1:0b", "Ремонт"}, Case{"А1", ""}, Case{"x' or 1=1 --", ""}}) {
        // A new object for each code, so a failed search is seen to leave the name and identifier
        // empty.
        TFWPtr<TpdRaboty> work = MakeOwned(New<TpdRaboty>());
        EXPECT_EQ(work->LoadByKeyValue(QString::fromUtf8(c.kod)), *c.found != 0) << c.kod;
        EXPECT_EQ(work->Name(), QString::fromUtf8(c.found)) << c.kod;
        EXPECT_EQ(work->HasID(), *c.found != 0) << c.kod;
    }
}

TEST_F(ServiceBooksTest, RenderedServiceUnitFollowsItsIdentifier)
{
    const TObjectID hour = Unit(QStringLiteral("час"));
    const TObjectID piece = Unit(QStringLiteral("шт"));
    TFWPtr<TpdFinUslugi> service = MakeOwned(New<TpdFinUslugi>());
    service->SetName(QStringLiteral("Консультация"));
    service->SetEdIzId(hour);
    service->SetPercentNDS(20);
    // This read loads the unit; without it the change below would have no loaded unit to drop.
    EXPECT_EQ(service->EdIz()->NameShort(), QStringLiteral("час"));
    service->SetEdIzId(piece);
    EXPECT_EQ(service->EdIz()->NameShort(), QStringLiteral("шт")) << "the loaded unit was dropped";
    service->Save();
    // Cleared after Save and not saved again, so the stored row keeps the second unit and the
    // count of null units below stays at 1.
    service->SetEdIzId(TObjectID());
    TFWPtr<TpdFinUslugi> unitless = MakeOwned(New<TpdFinUslugi>());
    unitless->SetName(QStringLiteral("Без единицы"));
    unitless->Save();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_uslugi where ediz_id is null")).toInt(), 1);
    // The cast drops any fraction from the percentage, so that the joined text is exactly 20 after
    // the bar.
    EXPECT_EQ(
        Scalar(QStringLiteral("select name || '|' || cast(percent_nds as integer) from fin_uslugi where ediz_id = ") +
               IDToStr(piece))
            .toString(),
        QStringLiteral("Консультация|20"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdFinUslugi")), QStringLiteral("Услуги"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdRaboty")), QStringLiteral("Услуги"));
}
