// The organisations' look-up by a typed name: the text is bound into the
// query, never pasted into it; a bank code or an account narrows the hits
// only when that leaves some.
#include "org_fixture.h"

#include "bank/ref_bank_acc.h"
#include "bank/ref_banks.h"
#include "fw_ptr.h"
#include "sql/sql_file_list.h"

#include <algorithm>

namespace {

// The helpers store one row and hand back its identifier, not the object, so a test has nothing to
// free. They do not commit; a test does that once, after its last row and before the look-up.
class OrgLikeName : public OrgTest
{
protected:
    TObjectID Org(const QString &name)
    {
        // The smart pointer frees the object on return; the identifier is returned by value and
        // outlives it.
        TFWPtr<TpdOrg> org(NewOrg(name));
        return org->GetID();
    }

    TObjectID Bank(const QString &kod)
    {
        TFWPtr<TpdBanks> bank(New<TpdBanks>());
        bank->SetKod(kod);
        bank->SetName(QStringLiteral("Банк ") + kod);
        bank->Save();
        return bank->GetID();
    }

    TObjectID Account(TObjectID org, const QString &number, TObjectID bank)
    {
        TFWPtr<TpdOrgBankAcc> account(New<TpdOrgBankAcc>());
        account->SetOrgId(org);
        account->SetBankAcc(number);
        account->SetBankId(bank);
        account->Save();
        return account->GetID();
    }

    // Takes over the list and frees it on return, so a caller passes a fresh result and must not
    // use it again. The names are sorted, which makes the comparison independent of the query's
    // order; expected names must therefore be written in sorted order.
    static QStringList Names(TPDList *found)
    {
        TFWPtr<TPDList> owned(found);
        QStringList names;
        for (int i = 0; i < owned->GetCount(); ++i)
            names << static_cast<TpdOrg *>(owned->GetItem(i))->Name();
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(OrgLikeName, TheTypedTextIsBoundNotPasted)
{
    Org(QStringLiteral("О'КИФ"));
    Org(QStringLiteral("РОГА И КОПЫТА"));
    Org(QStringLiteral("КОПЫТА"));
    session->Commit();
    // "копыт" finds two names, so letter case is ignored and a part in the middle of a name is
    // enough. The texts with quotes and operators are searched for literally and find nothing, as
    // no name contains them; "о'киф" shows that a quote inside a name still matches.
    const struct
    {
        const char *typed;
        QStringList names;
    } cases[] = {
        {"о'киф", {QStringLiteral("О'КИФ")}},
        {"копыт", {QStringLiteral("КОПЫТА"), QStringLiteral("РОГА И КОПЫТА")}},
        {"' or 1=1 --", {}},
        {"' || '", {}},
        {"нет такой", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Names(TpdOrgList::CreateLikeName(session, QString::fromUtf8(c.typed))), c.names) << c.typed;
}

// A bank code keeps the organisations with an account at that bank, an
// account keeps its owner; a narrowing that would leave none is dropped, so
// a counterparty whose account lies elsewhere is still found.
TEST_F(OrgLikeName, ABankCodeOrAnAccountNarrowsOnlyWhenItLeavesSome)
{
    const TObjectID akb = Bank(QStringLiteral("AKB"));
    const TObjectID bkb = Bank(QStringLiteral("BKB"));
    // This bank has no account, so narrowing by its code would leave nobody and all three
    // organisations are expected.
    Bank(QStringLiteral("CKB"));
    const TObjectID trade = Org(QStringLiteral("АЛЬФА ТРЕЙД"));
    const TObjectID service = Org(QStringLiteral("АЛЬФА СЕРВИС"));
    Org(QStringLiteral("АЛЬФА"));
    const TObjectID tradeAcc = Account(trade, QStringLiteral("3012001"), akb);
    const TObjectID serviceAcc = Account(service, QStringLiteral("3012002"), bkb);
    session->Commit();

    // Kept in sorted order, since Names sorts what it returns; the cases pick from it by index.
    const QString all[] = {QStringLiteral("АЛЬФА"), QStringLiteral("АЛЬФА СЕРВИС"), QStringLiteral("АЛЬФА ТРЕЙД")};
    const struct
    {
        const char *typed, *bankKod;
        // An empty TObjectID means that no account is given, as an empty code means no bank.
        TObjectID acc;
        QStringList names;
    } cases[] = {
        {"альфа", "", TObjectID(), {all[0], all[1], all[2]}},
        {"альфа", "AKB", TObjectID(), {all[2]}},
        {"альфа", "BKB", TObjectID(), {all[1]}},
        {"альфа", "CKB", TObjectID(), {all[0], all[1], all[2]}},
        {"сервис", "AKB", TObjectID(), {all[1]}},
        {"альфа", "", serviceAcc, {all[1]}},
        {"трейд", "", serviceAcc, {all[2]}},
        {"альфа", "AKB", tradeAcc, {all[2]}},
        {"альфа", "' or ''='", TObjectID(), {all[0], all[1], all[2]}},
    };
    // "сервис" with "AKB" shows the dropped narrowing: the text finds "АЛЬФА СЕРВИС", whose
    // account is at "BKB", so the bank would leave none and the hit stays. "трейд" with the other
    // organisation's account keeps "АЛЬФА ТРЕЙД" in the same way.
    for (const auto &c : cases)
        EXPECT_EQ(
            Names(TpdOrgList::CreateLikeName(session, QString::fromUtf8(c.typed), QString::fromUtf8(c.bankKod), c.acc)),
            c.names)
            << c.typed << " " << c.bankKod << " " << IDToStr(c.acc).toStdString();
}

// The group's look-up binds the text and the group alike.
TEST_F(OrgLikeName, TheGroupsLookUpBindsTheTextAndTheGroup)
{
    TFWPtr<TpdOrgTree> group(NewGroup(QStringLiteral("Поставщики")));
    const TObjectID inGroup = Org(QStringLiteral("О'КИФ ПОСТАВКИ"));
    Org(QStringLiteral("О'КИФ СБЫТ"));
    Refer(inGroup, group->GetID());
    session->Commit();
    // Text and group go in as named parameters, the identifier as a double. The list that comes
    // back is freed by Names.
    const auto byTree = [this, &group](const QString &typed) {
        return Names(ListBySQLFile<TpdOrgList>(
            session, TpdOrg::Class(), QStringLiteral("CreateLikeNameByTree"),
            {{QStringLiteral("aName"), typed}, {QStringLiteral("TreeID"), double(group->GetID().toInt())}}, true));
    };
    // Both organisations match the text, but just one was referred to the group, so the other must
    // be missing.
    EXPECT_EQ(byTree(QStringLiteral("О'КИФ")), QStringList{QStringLiteral("О'КИФ ПОСТАВКИ")});
    EXPECT_EQ(byTree(QStringLiteral("' OR 1=1 --")), QStringList());
}

} // namespace
