/*
 * Checks wire dictionary rows against the database: one test saves a row and reads it back, the
 * other runs the list queries over a small set of seeded rows. Rows without a parent act as kinds,
 * and rows that carry a kind's identifier as parent are its values. The second test is table
 * driven: each case holds a closure that builds one list and the names expected from it, in order.
 */
#include "acc_fixture.h"

TEST_F(AccTest, DictionaryRowsKeepEveryColumnAndTheirParent)
{
    auto *kind = NewWire(QStringLiteral("Контрагенты"), QStringLiteral("K"), TObjectID(), QStringLiteral("ORG"));
    auto *other = NewWire(QStringLiteral("Сотрудники"), QStringLiteral("S"));
    auto *value = New<TpdWireNsi>();
    // The parent is stored by identifier, so the kind has to be saved and have its ID before the
    // value refers to it.
    value->SetParentId(kind->GetID());
    value->SetKod(QStringLiteral("001"));
    value->SetName(QStringLiteral("ООО \"Ромашка\""));
    value->SetInfo(QStringLiteral("примечание"));
    value->SetTableName(QStringLiteral("ORG"));
    value->SetIdIn(TObjectID::fromInt(55));
    value->SetLinkID(TObjectID::fromInt(3));
    value->SetNotActive(1);
    value->Save();

    TFWPtr<TpdWireNsi> loaded(TPDObject::CreateById<TpdWireNsi>(session, value->GetID()));
    EXPECT_EQ(QStringList({loaded->Kod(), loaded->Name(), loaded->Info(), loaded->TableName(), IDToStr(loaded->IdIn()),
                           IDToStr(loaded->LinkID()), QString::number(loaded->NotActive()),
                           QString::number(loaded->IsLinked())}),
              QStringList({QStringLiteral("001"), QStringLiteral("ООО \"Ромашка\""), QStringLiteral("примечание"),
                           QStringLiteral("ORG"), QStringLiteral("55"), QStringLiteral("3"), QStringLiteral("1"),
                           QStringLiteral("1")}));
    // Parent() follows the current parent identifier: after SetParentId() below, the same object
    // returns the other kind without being saved or reloaded.
    EXPECT_EQ(loaded->Parent()->Name(), QStringLiteral("Контрагенты"));
    loaded->SetParentId(other->GetID());
    EXPECT_EQ(loaded->Parent()->Name(), QStringLiteral("Сотрудники"));
    // IsLinked() is derived from the link identifier: 3 gave 1 above, and an empty identifier
    // gives 0.
    loaded->SetLinkID(TObjectID());
    EXPECT_EQ(loaded->IsLinked(), 0);
    // A row without a parent still returns an object from Parent(), one whose identifier is null,
    // so the call can be chained.
    EXPECT_TRUE(kind->Parent()->GetID().isNull());
}

TEST_F(AccTest, TheNumberedListsComeFromTheirNamedQueries)
{
    const TObjectID orgs =
        NewWire(QStringLiteral("Контрагенты"), QStringLiteral("K"), TObjectID(), QStringLiteral("ORG"))->GetID();
    const TObjectID staff =
        NewWire(QStringLiteral("Сотрудники"), QStringLiteral("S"), TObjectID(), QStringLiteral("EMPLOYES"))->GetID();
    // The apostrophes here and in the code B'2 make the search cases below prove that quotes in a
    // value survive the query. Alpha is also created before Beta, while the lists expect Beta
    // first, so creation order cannot pass for the right order.
    NewWire(QStringLiteral("ООО 'Альфа'"), QStringLiteral("A1"), orgs);
    NewWire(QStringLiteral("ЗАО Бета"), QStringLiteral("B'2"), orgs);
    // The last argument marks the row as not active: it must be missing from the active lists but
    // present in "all of a kind".
    NewWire(QStringLiteral("Закрытое"), QStringLiteral("Z"), orgs, QString(), 1);
    NewWire(QStringLiteral("Иванов"), QStringLiteral("I"), staff);
    auto *account = NewAccount<TpdWireBalanceArticle>(QStringLiteral("62"));
    // This links the account to the staff kind, which is why the account's list of kinds holds
    // that one alone.
    account->SetAn2ID(staff);
    account->Save();

    struct Case
    {
        const char *name;
        std::function<TpdWireNsiList *()> make;
        QStringList names;
    };
    // An invalid QVariant means that no value is given. Where the deciding values are all missing,
    // the expected list is empty, not unfiltered.
    const QVariant none;
    const Case cases[] = {
        {"kinds",
         [&] { return TpdWireNsiList::CreateParentList(session); },
         {QStringLiteral("Контрагенты"), QStringLiteral("Сотрудники")}},
        {"active by id",
         [&] { return TpdWireNsiList::CreateByParentIdActive(session, IDToStr(orgs), none); },
         {QStringLiteral("ЗАО Бета"), QStringLiteral("ООО 'Альфа'")}},
        {"active by table",
         [&] { return TpdWireNsiList::CreateByParentIdActive(session, none, QStringLiteral("employes")); },
         {QStringLiteral("Иванов")}},
        {"active without values", [&] { return TpdWireNsiList::CreateByParentIdActive(session, none, none); }, {}},
        {"kinds of an account",
         [&] { return TpdWireNsiList::CreateParentListByBalanceArticle(session, IDToStr(account->GetID())); },
         {QStringLiteral("Сотрудники")}},
        {"kinds of no account", [&] { return TpdWireNsiList::CreateParentListByBalanceArticle(session, none); }, {}},
        {"all of a kind",
         [&] { return TpdWireNsiList::CreateByParentId(session, IDValue(orgs)); },
         {QStringLiteral("ЗАО Бета"), QStringLiteral("Закрытое"), QStringLiteral("ООО 'Альфа'")}},
        {"all of no kind", [&] { return TpdWireNsiList::CreateByParentId(session, none); }, {}},
        {"like a quoted name",
         [&] { return TpdWireNsiList::CreateLikeNameKod(session, QStringLiteral("о 'аль"), IDToStr(orgs), none); },
         {QStringLiteral("ООО 'Альфа'")}},
        {"like a quoted code",
         [&] { return TpdWireNsiList::CreateLikeNameKod(session, QStringLiteral("b'"), none, QStringLiteral("ORG")); },
         {QStringLiteral("ЗАО Бета")}},
        {"like in another kind",
         [&] { return TpdWireNsiList::CreateLikeNameKod(session, QStringLiteral("альф"), IDToStr(staff), none); },
         {}},
    };
    for (const Case &c : cases) {
        // The closure runs here, inside the scope of the variables it captures by reference, and
        // the smart pointer frees each list before the next case.
        TFWPtr<TpdWireNsiList> list(c.make());
        EXPECT_EQ(Names(list.get()), c.names) << c.name;
    }
}
