// The organisations' filter panel of reports and journals.
#include "org_fixture.h"

#include "nsi_form_fixture.h"
#include "org/ref_org_filter.h"

#include <QTreeWidget>

namespace {

// Checks that the organisation filter frame asks the picker for the right list and gathers what
// was picked in its tree and its ID list. The fixture registers fake pickers before the test and
// withdraws them afterwards; the test loads an answer, calls the insert handler and reads back the
// recorded request.
class OrgFilter : public OrgTest
{
protected:
    void SetUp() override
    {
        OrgTest::SetUp();
        pickers.book.form = QStringLiteral("TFormOrg");
        SetReferenceFormServices(&pickers);
    }
    void TearDown() override
    {
        // The services were given a pointer to a member of this fixture, so it is withdrawn before
        // the fixture is destroyed.
        SetReferenceFormServices(nullptr);
        OrgTest::TearDown();
    }

    FakePickers pickers;
};

} // namespace

TEST_F(OrgFilter, PicksFromTheOwnersGroupOrFromEveryOrganisation)
{
    TpdOrgTree *agents = NewGroup(QStringLiteral("Агенты"));
    TpdOrg *a = NewOrg(QStringLiteral("Альфа"));
    TpdOrg *b = NewOrg(QStringLiteral("Бета"));
    session->Commit();

    // The frame picks in the session of the form it sits in.
    TFormBase host;
    host.SetFormSession(session);
    TFrameOrgFilter frame(&host);
    EXPECT_EQ(frame.title(), QStringLiteral("Организация"));
    pickers.answer = QVariantList{QVariant(a->GetID().toInt())};
    frame.pmInsertClick();
    // Setting the group changes the next request from list 0 with an empty filter to list 3
    // filtered by the group's ID.
    frame.GroupID = agents->GetID();
    pickers.answer = QVariantList{QVariant(b->GetID().toInt())};
    frame.pmInsertClick();

    EXPECT_EQ(pickers.books, (QList<int>{6001, 6001}));
    ASSERT_EQ(pickers.asked.size(), 2);
    EXPECT_EQ(pickers.asked[0], QStringLiteral("id list 0 filter  commit no"));
    EXPECT_EQ(pickers.asked[1], QStringLiteral("id list 3 filter %1 commit no").arg(agents->GetID().toInt()));
    ASSERT_EQ(frame.Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(frame.Tree()->topLevelItem(0)->text(0), QStringLiteral("АЛЬФА"));
    EXPECT_EQ(frame.Tree()->topLevelItem(1)->text(0), QStringLiteral("БЕТА"));
    EXPECT_EQ(frame.GetIDList(), QStringLiteral("(%1,%2)").arg(IDToStr(a->GetID()), IDToStr(b->GetID())));
    EXPECT_TRUE(frame.Changed);
    a->Free();
    b->Free();
    agents->Free();
}
