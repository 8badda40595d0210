// The book of own organisations on an embedded database: its columns as the
// schema has them, the check of the organisation before a save, and the
// book's node in a new database.

#include "fin_fixture.h"

#include "nsi/ref_nsi_books.h"
#include "orgs/fin_main_org.h"

namespace {

class MainOrgBook : public FinTest
{
protected:
    TpdMainOrg *NewMainOrg(TObjectID org)
    {
        auto *row = New<TpdMainOrg>();
        row->SetOrgId(org);
        row->CheckUnique();
        row->Save();
        return row;
    }

    TObjectID NewCurrency(const QString &kod)
    {
        auto *currency = New<TpdCurrency>();
        currency->SetKod(kod);
        currency->SetName(kod);
        currency->Save();
        return currency->GetID();
    }

    static QString Refusal(TpdMainOrg *row)
    {
        try {
            row->CheckUnique();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }
};

} // namespace

TEST_F(MainOrgBook, MapperAgreesWithTheSchema)
{
    EXPECT_EQ(StructureProposals(TpdMainOrg::Class()), QStringList());
}

// Every property goes to its column and comes back; an unchecked flag is
// stored as 0, never NULL; the sequence names are kept as text.
TEST_F(MainOrgBook, RowKeepsItsDefaults)
{
    TpdOrg *org = NewOrg(QStringLiteral("ООО \"Своя\""));
    const TObjectID currency = NewCurrency(QStringLiteral("USD"));
    TpdMainOrg *row = New<TpdMainOrg>();
    row->SetOrgId(org->GetID());
    row->SetStorageNum(1234);
    row->SetUseNds(0);
    row->SetCurrencyID(currency);
    row->SetTypeMessage(1);
    row->SetNumPrice(QStringLiteral("Прайс 'розн'"));
    row->SetNumPriceOpt(QStringLiteral("Прайс опт"));
    row->SetCourse(2.5);
    row->SetDostavka(7);
    row->SetUseVed(1);
    row->Save();
    session->Commit();

    EXPECT_EQ(Rows(QStringLiteral("main_org"), QStringLiteral("use_nds = 0 and type_message = 1 and use_ved = 1")), 1);
    TFWPtr<TpdMainOrg> read(TPDObject::CreateById<TpdMainOrg>(session, row->GetID()));
    EXPECT_EQ(read->OrgId(), org->GetID());
    EXPECT_EQ(read->Org()->Name(), org->Name());
    EXPECT_EQ(read->StorageNum(), 1234);
    EXPECT_EQ(read->Currency()->Kod(), QStringLiteral("USD"));
    EXPECT_EQ(read->NumPrice(), QStringLiteral("Прайс 'розн'"));
    EXPECT_EQ(read->NumPriceOpt(), QStringLiteral("Прайс опт"));
    EXPECT_DOUBLE_EQ(read->Course(), 2.5);
    EXPECT_EQ(read->Dostavka(), 7);
    EXPECT_EQ(read->UseVed(), 1);
    EXPECT_FALSE(read->Modified());
    // Setting a value it already has leaves the row unchanged.
    read->SetDostavka(7);
    read->SetNumPrice(QStringLiteral("Прайс 'розн'"));
    EXPECT_FALSE(read->Modified());
    EXPECT_EQ(TpdMainOrg::GetClassCaption(), QStringLiteral("Справочник собственных организаций"));
    EXPECT_TRUE(TpdMainOrg::GetRevision().endsWith(QStringLiteral(".$Revision:1.0$")));
}

// No organisation, then an organisation another row names, are refused;
// the row itself is left out, so editing it passes.
TEST_F(MainOrgBook, CheckUniqueRefusesMissingAndRepeatedOrganisations)
{
    const TObjectID first = NewOrg(QStringLiteral("Первая"))->GetID();
    const TObjectID second = NewOrg(QStringLiteral("Вторая"))->GetID();
    TpdMainOrg *existing = NewMainOrg(first);

    auto *empty = New<TpdMainOrg>();
    EXPECT_EQ(Refusal(empty), MainOrgNoOrgMessage);
    auto *repeated = New<TpdMainOrg>();
    repeated->SetOrgId(first);
    EXPECT_EQ(Refusal(repeated), MainOrgNotUniqueMessage);
    repeated->SetOrgId(second);
    EXPECT_EQ(Refusal(repeated), QString());

    existing->SetStorageNum(5);
    EXPECT_EQ(Refusal(existing), QString());
    existing->Save();
    NewMainOrg(second);
    // Moving the first row onto the second organisation is refused too.
    existing->SetOrgId(second);
    EXPECT_EQ(Refusal(existing), MainOrgNotUniqueMessage);

    auto *mapper = MapperInterface<IDMMainOrg>(existing);
    EXPECT_TRUE(mapper->IsOrgUnique(existing->GetID(), first));
    EXPECT_FALSE(mapper->IsOrgUnique(TObjectID(), first));
    EXPECT_TRUE(mapper->IsOrgUnique(TObjectID(), NewOrg(QStringLiteral("Третья"))->GetID()));
}

TEST_F(MainOrgBook, NewDatabaseHasTheNode)
{
    EXPECT_EQ(
        Rows(QStringLiteral("tree"),
             QStringLiteral("num = 12086 and form = 'TFormMainOrg' and parent_id = %1").arg(ReferenceBooksFolderID)),
        1);
}
