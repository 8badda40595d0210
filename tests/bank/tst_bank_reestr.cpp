// The register of payment requests: storage, its lines read through the
// requests' register key, the totals, the number check and the deletion that
// frees its requests.

#include "bank_fixture.h"

#include "reestr/bank_reestr.h"

namespace {

// Creates registers and payment requests through the fixture's session and checks what the
// database and a second object read by ID make of them. Each request carries the key of its
// register, so the tests create the register first and hand its ID to the requests. The helpers
// only save; a test commits before it reads the register back or counts rows.
class BankReestr : public BankTest
{
protected:
    // Only the number differs between the registers made here, so the number check can be tested
    // on the number alone.
    TFWPtr<TpdBankReestr> Register(double num)
    {
        auto reestr = MakeOwned(New<TpdBankReestr>());
        reestr->SetNum(num);
        reestr->SetDat(Day(2026, 3, 12));
        reestr->SetOrgAccount(QStringLiteral("BY20 BPSB 3012 0000 1234/933"));
        reestr->SetProcessStatusID(FlowStatus::InWork);
        reestr->Save();
        return reestr;
    }

    // With the default empty ID the request belongs to no register.
    TObjectID Request(double summa, TObjectID reestr = TObjectID())
    {
        auto request = MakeOwned(New<TpdBankPdDocPT>());
        request->SetProcessStatusID(FlowStatus::InWork);
        request->SetCurrencyId(BYN);
        request->SetSumma(summa);
        request->SetBankReestrID(reestr);
        request->Save();
        return request->GetID();
    }
};

} // namespace

TEST_F(BankReestr, ARegisterIsStoredAndCountsAndSumsItsRequests)
{
    auto reestr = Register(7);
    Request(100, reestr->GetID());
    Request(250.5, reestr->GetID());
    // Belongs to no register and has to stay out: 100 + 250.5 gives 350.5 over 2 requests.
    Request(999);
    session->Commit();

    auto read = MakeOwned(TPDObject::CreateById<TpdBankReestr>(session, reestr->GetID()));
    EXPECT_EQ(read->OrgAccount(), QStringLiteral("BY20 BPSB 3012 0000 1234/933"));
    EXPECT_DOUBLE_EQ(read->Num(), 7);
    EXPECT_EQ(read->Dat(), Day(2026, 3, 12));
    EXPECT_FALSE(read->OwnsLines());
    ASSERT_EQ(read->Lines()->GetCount(), 2);
    // Sets count and sum from the lines loaded in this object; the Save below then stores them.
    read->RecalcTotals();
    EXPECT_EQ(read->KolPT(), 2);
    EXPECT_DOUBLE_EQ(read->SummaPT(), 350.5);
    read->Save();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select kol_pt || ':' || summa_pt from bank_reestr")).toString(),
              QStringLiteral("2:350.500000"));

    // A request added elsewhere is seen after the lines are read again.
    Request(49.5, reestr->GetID());
    EXPECT_EQ(read->Lines()->GetCount(), 2);
    // Until this call the object keeps its 2 loaded lines; afterwards 350.5 + 49.5 gives 400.
    read->ReloadLines();
    read->RecalcTotals();
    EXPECT_EQ(read->KolPT(), 3);
    EXPECT_DOUBLE_EQ(read->SummaPT(), 400);
}

TEST_F(BankReestr, AChangeOfTheLinesMarksTheRegisterModified)
{
    auto reestr = Register(1);
    Request(100, reestr->GetID());
    session->Commit();
    auto read = MakeOwned(TPDObject::CreateById<TpdBankReestr>(session, reestr->GetID()));
    TpdBankPdDocList *lines = read->Lines();
    // Asked after Lines(), so reading the lines in does not count as a change.
    EXPECT_FALSE(read->GetModified());
    TFWPtr<TpdBankPdDoc> other(TPDObject::CreateById<TpdBankPdDoc>(session, Request(5)));
    // release() hands the request over to the list, so the pointer here no longer owns it.
    lines->AppendObject(other.release());
    EXPECT_TRUE(read->GetModified());
}

TEST_F(BankReestr, DeletingARegisterFreesItsRequests)
{
    auto reestr = Register(3);
    const TObjectID kept = Request(100, reestr->GetID());
    Request(200, reestr->GetID());
    session->Commit();
    reestr->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("bank_reestr")), 0);
    // Both requests stay as rows and lose only their register key.
    EXPECT_EQ(Rows(QStringLiteral("bank_pd_doc"), QStringLiteral("bank_reestr_id is null")), 2);
    EXPECT_EQ(Rows(QStringLiteral("bank_pd_doc"), QStringLiteral("pd_doc_id = ") + IDToStr(kept)), 1)
        << "the requests stay";
}

TEST_F(BankReestr, TheNumberCheckSeesOnlyOtherRegisters)
{
    auto first = Register(10);
    auto second = Register(11);
    session->Commit();
    // The register's own stored row, also with 10, does not count against it.
    EXPECT_FALSE(BankReestrNumberTaken(first.get()));
    // Not saved: the check takes the number from the object and looks for it among the stored
    // registers, where the first holds 10.
    second->SetNum(10);
    EXPECT_TRUE(BankReestrNumberTaken(second.get()));
    auto fresh = MakeOwned(New<TpdBankReestr>());
    fresh->SetNum(11);
    EXPECT_TRUE(BankReestrNumberTaken(fresh.get())) << "the stored second register still has 11";
    fresh->SetNum(12);
    EXPECT_FALSE(BankReestrNumberTaken(fresh.get()));
}
