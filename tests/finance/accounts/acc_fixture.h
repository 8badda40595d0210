#pragma once

// The finance schema and helpers that store accounts, dictionary rows and
// goods.

#include "fin_fixture.h"

#include "accounts/fin_tmc.h"
#include "fw_ptr.h"

class AccTest : public FinTest
{
protected:
    void SetUp() override
    {
        FinTest::SetUp();
        // The bank account 7 that the bank services of the tests name.
        Direct(QStringLiteral("insert into org_bank_acc (bank_acc_id, bank_acc) values (7, '3012000000007')"));
    }

    // A stored account; the fixture's session owns it.
    template<class T = TpdBalanceArticle>
    T *NewAccount(const QString &kod, const QString &name = QString(), const QString &glBookAcc = QString(),
                  int typeZap = 0, TObjectID parent = TObjectID())
    {
        auto *account = New<T>();
        account->SetLoading(true);
        account->SetKod(kod);
        account->SetName(name.isEmpty() ? QStringLiteral("Счет ") + kod : name);
        account->SetGlBookAcc(glBookAcc.isEmpty() ? kod : glBookAcc);
        account->SetTypeZap(typeZap);
        account->SetParentId(parent);
        account->SetLoading(false);
        account->SetModified(true);
        account->Save();
        return account;
    }

    // What another connection reads: the session's work committed first.
    QString GlBookOf(TObjectID id)
    {
        session->Commit();
        return Scalar(QStringLiteral("select account_gl_book from fin_balance_article where balance_article_id = %1")
                          .arg(IDToStr(id)))
            .toString();
    }

    TpdWireNsi *NewWire(const QString &name, const QString &kod = QString(), TObjectID parent = TObjectID(),
                        const QString &table = QString(), int notActive = 0)
    {
        auto *row = New<TpdWireNsi>();
        row->SetName(name);
        row->SetKod(kod);
        row->SetParentId(parent);
        row->SetTableName(table);
        row->SetNotActive(notActive);
        row->Save();
        return row;
    }

    static QStringList Kods(TpdBalanceArticleList *list)
    {
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->Item(i)->Kod();
        return result;
    }

    static QStringList Names(TPDList *list)
    {
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->GetItem(i)->GetDisplayText();
        return result;
    }

    // Makes the fixture's user a member of "ADMINISTRATORS" (or not) and logs
    // the user in again, so that the groups are read anew.
    void SetAdministrator(bool member)
    {
        Direct(QStringLiteral("delete from user_group_members where group_id = -2 and member_id = 901"));
        if (member)
            Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (77, -2, 901)"));
        user = TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(901));
        SetSessionUser(user);
    }
};
