// The reference-book base: schema against mappers, codes and their
// uniqueness, look-ups by code, the generic table BASE_NSI, deleting with
// import links, and the parent/child trees.

#include "ref_fixture.h"

#include "rates/ref_currency.h"
#include "geo/ref_geo.h"
#include "staff/ref_posts.h"
#include "units/ref_units.h"

// --- test tree classes (tables created by the tests) ---

class TpdTestArticle : public TpdObjectParent
{
    // The property below is what the mapper reaches through staticMetaObject, and Q_GADGET
    // supplies both without QObject. This is also why the file includes its moc output at the end.
    Q_GADGET
    FW_PD_CLASS(TpdTestArticle, TpdObjectParent)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }

protected:
    // Kept from direct construction: the tests get their objects from New and Load, which tie them
    // to a session.
    TpdTestArticle() = default;

private:
    QString m_name;
};

// Gives the base the table name and the key column and adds a parameter for Name alone. The type
// and parent columns of test_article are left to the base, unlike in the mapper for goods below.
class TdmTestArticle : public TdmObjectParent
{
    Q_GADGET
    FW_DM_CLASS(TdmTestArticle)

protected:
    explicit TdmTestArticle(TDMSession *session)
        : TdmObjectParent(session, QStringLiteral("test_article"), QStringLiteral("ID"),
                          &TpdTestArticle::staticMetaObject)
    {
        CreateSyncedParam(&TpdTestArticle::staticMetaObject, QStringLiteral("Name"), 0, 100);
    }
};

// Has no members of its own: Name, TypeZap and ParentId come from the base, and the mapper below
// binds them to columns.
class TpdTestGoods : public TpdObjectParented
{
    Q_GADGET
    FW_PD_CLASS(TpdTestGoods, TpdObjectParented)

protected:
    TpdTestGoods() = default;
};

// Builds on the plain SQL mapper, so table name, child and group queries and the tree columns are
// supplied here by hand through the IDMObjectParented interface.
class TdmTestGoods : public TSQLObject3, public IDMObjectParented
{
    Q_GADGET
    FW_DM_CLASS(TdmTestGoods)

public:
    QString GetTableName() override { return QStringLiteral("test_goods"); }
    void SelectChildren(const QString &condition, TObjectID parentId) override
    {
        // An empty condition becomes 0=0 so that the following "and" has a left side. No space is
        // written after "and", so ParentCondition has to begin with one or with a bracket.
        OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where ") + (condition.isEmpty() ? QStringLiteral("0=0") : condition)
                             + QStringLiteral(" and") + ParentCondition(parentId), {});
    }
    void SelectGroups(const QString &condition) override
    {
        // Groups are the rows marked exactly 1. A row with another non-zero mark is left out here
        // even when IsFolder calls it a folder.
        OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where type_zap = 1")
                             + (condition.isEmpty() ? QString() : QStringLiteral(" and ") + condition), {});
    }

protected:
    explicit TdmTestGoods(TDMSession *session) : TSQLObject3(session)
    {
        const QMetaObject *pd = &TpdTestGoods::staticMetaObject;
        CreateSyncedParam(pd, QStringLiteral("Name"), 0, 100);
        // The last argument names the column where it differs from the property: TypeZap is stored
        // in type_zap and ParentId in parent_id. Name needs none. The sizes 100 and 9 agree with
        // the table the test creates.
        CreateSyncedParam(pd, QStringLiteral("TypeZap"), 0, 9, QString(), QStringLiteral("type_zap"));
        CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QString(), QStringLiteral("parent_id"));
    }
};

namespace {

// Both tree tests call this and either may run alone or first, so the static flag keeps the
// registration to one per process. The object classes are registered before being paired with
// their mappers.
void RegisterTestTrees()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPDClass(TpdTestArticle::Class(), QString());
    RegisterPDClass(TpdTestGoods::Class(), QString());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdTestArticle::Class(), TdmTestArticle::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdTestGoods::Class(), TdmTestGoods::Class());
}

} // namespace

using NsiTest = RefTest;

TEST_F(NsiTest, SchemaMatchesEveryMapper)
{
    for (const TPDClass *pdClass : {&TpdFormBaseNsi::Class(), &TpdCurrency::Class(), &TpdPost::Class(),
                                    &TpdCountry::Class(), &TpdCity::Class(), &TpdEDIZ::Class(),
                                    &TpdEDIZRecalc::Class()}) {
        // SyncStructure compares the mapper's parameters with the table and puts the statements
        // needed to bring them together into ddl. An empty list therefore means that schema and
        // mapper agree; otherwise the message shows the differing class and the statements.
        auto *mapper = static_cast<TSQLObjectBase *>(session->GetDMObjectForClass(pdClass));
        QStringList ddl, info;
        mapper->SyncStructure(&ddl, &info);
        EXPECT_TRUE(ddl.isEmpty()) << pdClass->ClassName().toStdString() << ": " << ddl.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(NsiTest, EmptyCodeBecomesTheIdentifierAndDuplicatesAreOnlyWarned)
{
    TpdPost *first = New<TpdPost>();
    first->SetName(QStringLiteral("Бухгалтер"));
    // The check does more than look: for an empty code it assigns the identifier and copies it
    // into the code, so the record has an identifier before it is saved.
    first->CheckKodUnique();
    ASSERT_TRUE(first->HasID());
    EXPECT_EQ(first->Kod(), IDToStr(first->GetID()));
    first->Save();
    EXPECT_TRUE(hints.isEmpty());

    TpdPost *second = New<TpdPost>();
    second->SetName(QStringLiteral("Кассир"));
    // Takes the first post's code, which is its identifier as text. The check adds a hint and does
    // not throw, and the save that follows must succeed.
    second->SetKod(first->Kod());
    second->CheckKodUnique();
    EXPECT_EQ(hints, QStringList{QStringLiteral("Внимание|Код не уникален.|3")});
    second->Save();
    EXPECT_TRUE(second->HasID());

    hints.clear();
    // A record linked to a main one is left out of the check. It may repeat the main record's code
    // without a hint, and with an empty code it gets neither a code nor an identifier.
    TpdPost *duplicate = New<TpdPost>();
    duplicate->SetLinkID(first->GetID());
    duplicate->SetKod(first->Kod());
    duplicate->CheckKodUnique();
    TpdPost *linkedEmpty = New<TpdPost>();
    linkedEmpty->SetLinkID(first->GetID());
    linkedEmpty->CheckKodUnique();
    EXPECT_TRUE(hints.isEmpty());
    EXPECT_TRUE(linkedEmpty->Kod().isEmpty());
    EXPECT_FALSE(linkedEmpty->HasID());
}

TEST_F(NsiTest, KodLookupsIgnoreCaseBindTheCodeAndSkipTheRecordItself)
{
    struct Case
    {
        const char *stored;
        const char *asked;
    };
    // The pairs differ in letter case: Latin letters, Cyrillic with an apostrophe that would break
    // a statement if pasted into it, and the letter ё, which lies outside the main Cyrillic range.
    for (const Case &c : {Case{"ABC", "abc"}, Case{"Д'Артаньян", "д'АРТАНЬЯН"}, Case{"ёлка", "ЁЛКА"}}) {
        TpdPost *post = New<TpdPost>();
        post->SetKod(QString::fromUtf8(c.stored));
        post->SetName(QString::fromUtf8(c.stored));
        post->Save();
        auto *dm = MapperInterface<IDMBaseNsi>(post);
        EXPECT_TRUE(dm->KodExists(QString::fromUtf8(c.asked), TObjectID())) << c.stored;
        // The second argument is the record to disregard. An empty identifier disregards none, so
        // the code is found above; with the post's own identifier it is not, and a record does not
        // clash with itself.
        EXPECT_FALSE(dm->KodExists(QString::fromUtf8(c.asked), post->GetID())) << c.stored;

        // A city asked for the same code finds nothing, since the lookup stays within the book of
        // the object it is called on.
        TpdCity *probe = New<TpdCity>();
        EXPECT_FALSE(probe->LoadByKeyValue(QString::fromUtf8(c.asked)));
        TpdPost *found = New<TpdPost>();
        // The qualified name calls the base version directly, past an override in a derived class,
        // so the shared lookup by code is what gets tested.
        EXPECT_TRUE(static_cast<TpdBaseNsi *>(found)->TpdBaseNsi::LoadByKeyValue(QString::fromUtf8(c.asked)))
            << c.stored;
        EXPECT_EQ(found->GetID(), post->GetID());
    }
    // A text that would end the statement is a value like any other.
    EXPECT_FALSE(MapperInterface<IDMBaseNsi>(New<TpdPost>())->KodExists(QStringLiteral("x' or '1'='1"), TObjectID()));
}

TEST_F(NsiTest, GenericRecordsAreKeyedByKindAndCode)
{
    TpdFormBaseNsi *europe = New<TpdFormBaseNsi>();
    europe->SetTableName(QStringLiteral("SPRSTD_PART_OF_WORLD"));
    europe->SetKod(QStringLiteral("EU"));
    europe->SetName(QStringLiteral("Европа"));
    europe->Save();
    // Same code as the first record under another table name. Both are kept, so the code alone
    // does not identify a row of the generic table.
    TpdFormBaseNsi *other = New<TpdFormBaseNsi>();
    other->SetTableName(QStringLiteral("SPRSTD_LOCATION"));
    other->SetKod(QStringLiteral("EU"));
    other->SetName(QStringLiteral("Другое"));
    other->Save();
    EXPECT_EQ(other->IconIndex(), -1);

    // The key is a list in fixed order, table name and then code; the lookups below pass it the
    // same way.
    EXPECT_EQ(europe->GetKeyValue(), QVariant(QVariantList{QStringLiteral("SPRSTD_PART_OF_WORLD"), QStringLiteral("EU")}));
    // The flag is cleared first, because filling in the record has set it. Giving the record the
    // key it already has must not mark it as changed.
    europe->SetModified(false);
    europe->SetKeyValue(europe->GetKeyValue());
    EXPECT_FALSE(europe->GetModified());

    TpdFormBaseNsi *found = New<TpdFormBaseNsi>();
    ASSERT_TRUE(found->LoadByKeyValue(QVariantList{QStringLiteral("SPRSTD_PART_OF_WORLD"), QStringLiteral("eu")}));
    EXPECT_EQ(found->Name(), QStringLiteral("Европа"));
    EXPECT_FALSE(New<TpdFormBaseNsi>()->LoadByKeyValue(QVariantList{QStringLiteral("HOTEL_TYPE"), QStringLiteral("EU")}));
    EXPECT_FALSE(New<TpdFormBaseNsi>()->LoadByKeyValue(QVariantList{QStringLiteral("SPRSTD_LOCATION"), QStringLiteral("' or 1=1 --")}));
}

TEST_F(NsiTest, CodeOfAReferenceHeldByAnotherObjectRepointsIt)
{
    TpdCountry *country = New<TpdCountry>();
    country->SetCurrencyID(USD);
    ASSERT_EQ(country->Currency()->Kod(), QStringLiteral("USD"));
    country->SetModified(false);
    // The currency object here is reached through the country. Setting its code is taken as
    // choosing another currency, so the country's reference moves from USD to EUR and the dollar
    // is not renamed. The lower-case code is matched regardless of case.
    country->Currency()->SetKod(QStringLiteral("eur"));
    EXPECT_EQ(country->CurrencyID(), EUR);
    EXPECT_TRUE(country->GetModified());
    // Loaded afresh, to show that the stored dollar record still has its own code.
    TpdCurrency *usd = Load<TpdCurrency>(USD);
    EXPECT_EQ(usd->Kod(), QStringLiteral("USD"));
}

TEST_F(NsiTest, DeleteAsksAboutImportLinks)
{
    TpdPost *post = New<TpdPost>();
    post->SetName(QStringLiteral("Водитель"));
    post->Save();
    session->Commit();
    // The link points to the post by identifier and by the table name 'post'. It is this row that
    // makes Delete ask a question.
    Direct(QStringLiteral("insert into sys_export_from (sys_export_from_id, id_to, id_from, table_name, rec_type) "
                          "values (1, %1, 77, 'post', 1)")
               .arg(IDToStr(post->GetID())));
    dialogs.answers = {mrNo};
    // Answered with No, Delete returns without removing the row, and the same object can be
    // deleted again below.
    post->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("post")), 1);
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions.value(0).contains(QStringLiteral("Запись используется при импорте. Удалить?")));
    dialogs.answers = {mrYes};
    post->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("post")), 0);
    // After Yes the import link goes together with the post, so no link is left pointing to a
    // missing record.
    EXPECT_EQ(Rows(QStringLiteral("sys_export_from")), 0);
}

TEST_F(NsiTest, ConditionOfARecord)
{
    // Kind 1 with object 2 is the pair that GetConditionFilter excludes, so a post in this state
    // is hidden from the list built below.
    Direct(QStringLiteral("insert into flow_condition (flow_condition_id, name, icon_index, type_condition, "
                          "type_object) values (501, 'Удален', 7, 1, 2)"));
    TpdPost *post = New<TpdPost>();
    post->SetName(QStringLiteral("Охранник"));
    EXPECT_EQ(post->ConditionName(), QString());
    post->SetConditionID(TObjectID::fromInt(501));
    // Name and icon follow the new state at once, before the post is saved.
    EXPECT_EQ(post->ConditionName(), QStringLiteral("Удален"));
    EXPECT_EQ(post->ConditionIconIndex(), 7);
    post->Save();
    TpdPost *visible = New<TpdPost>();
    visible->SetName(QStringLiteral("Сторож"));
    visible->Save();
    // The filter text begins with " and", so it needs a condition in front, and 0=0 serves when
    // there is no other. The post without a state stays in the list because the filter lets a null
    // through.
    TPDList *shown = TPDList::CreateByFilter(session, QStringLiteral("0=0") + TdmBaseNsi::GetConditionFilter(),
                                             &TpdPost::Class());
    ASSERT_EQ(shown->GetCount(), 1);
    EXPECT_EQ(shown->GetItem(0)->GetID(), visible->GetID());
}

TEST_F(NsiTest, TreeConditionsAndGroupMarks)
{
    RegisterTestTrees();
    Direct(QStringLiteral("create table test_article (ID numeric(18,0) not null primary key, Name varchar(100), "
                          "type_zap numeric(9,0), parent_id numeric(18,0), Owner varchar(250), ChangeTime timestamp)"));
    QString condition;
    // An empty parent stands for the top level, where parent_id may be 0 or null. The brackets
    // keep the "or" together when the text is joined to other conditions.
    TpdObjectParent::GetTreeFilter(session, condition, TObjectID());
    EXPECT_EQ(condition, QStringLiteral(" (parent_id = 0 or parent_id is null) "));
    TpdObjectParent::GetTreeFilter(session, condition, TObjectID::fromInt(12));
    EXPECT_EQ(condition, QStringLiteral(" parent_id = 12"));
    TpdObjectParent::GetTreeNotFilter(session, condition);
    EXPECT_EQ(condition, QStringLiteral("type_zap = 0 or type_zap is null"));

    // BeforeSave is called here explicitly ahead of Save, as BeforeDelete is before Delete further
    // down. The type is not set, so the group marks checked below come from the tree code itself.
    auto add = [&](const char *name, TObjectID parent) {
        auto *article = New<TpdTestArticle>();
        article->SetName(QString::fromUtf8(name));
        article->SetParentId(parent);
        article->BeforeSave();
        article->Save();
        return article;
    };
    TpdTestArticle *root = add("Доходы", TObjectID());
    TpdTestArticle *a = add("Продажи", root->GetID());
    TpdTestArticle *b = add("Услуги", root->GetID());
    add("Розница", a->GetID());
    session->Commit();
    // Loaded again because the object in hand may still hold the old mark. The root was added as
    // an ordinary item and became a group when it got children.
    EXPECT_EQ(Load<TpdTestArticle>(root->GetID())->TypeZap(), 1);

    // The folder forms reach the tree through its hierarchy.
    IPDHierarchy &tree = HierarchyOf(Load<TpdTestArticle>(root->GetID()));
    EXPECT_EQ(tree.HierarchyKind(), 1);
    EXPECT_EQ(tree.HierarchyName(), QStringLiteral("Доходы"));
    EXPECT_TRUE(tree.HierarchyHasChildren());
    EXPECT_EQ(tree.HierarchyTreeCondition(TObjectID()), QStringLiteral(" (parent_id = 0 or parent_id is null) "));
    EXPECT_EQ(tree.HierarchyNotGroupCondition(), QStringLiteral("type_zap = 0 or type_zap is null"));
    // Lists direct children: "Продажи" and "Услуги" count, "Розница" one level down does not.
    TFWPtr<TPDList> under(tree.CreateHierarchyChildren(session, QString(), root->GetID()));
    EXPECT_EQ(under->GetCount(), 2);
    TFWPtr<TPDList> folders(tree.CreateHierarchyList(session, QString()));
    EXPECT_EQ(folders->GetCount(), 2); // the root and "Продажи", which holds "Розница"

    TpdObjectParentList *roots =
        TpdObjectParentList::CreateChildren(session, QString(), TObjectID(), &TpdTestArticle::Class());
    ASSERT_EQ(roots->GetCount(), 1);
    EXPECT_EQ(roots->GetItem(0)->GetID(), root->GetID());

    // One of two children goes: the root stays a group.
    TpdTestArticle *first = Load<TpdTestArticle>(a->GetID());
    first->BeforeDelete();
    first->Delete();
    session->Commit();
    // Of the four rows "Продажи" and "Розница" are gone; the root and "Услуги" are left, and the
    // root keeps its mark because of the latter.
    EXPECT_EQ(Rows(QStringLiteral("test_article")), 2); // its child went with it
    EXPECT_EQ(Load<TpdTestArticle>(root->GetID())->TypeZap(), 1);
    // The only child goes: the root becomes an item.
    TpdTestArticle *last = Load<TpdTestArticle>(b->GetID());
    last->BeforeDelete();
    last->Delete();
    session->Commit();
    // With its last child gone the root's mark falls back from 1 to 0, though the root itself was
    // not touched by the test.
    EXPECT_EQ(Load<TpdTestArticle>(root->GetID())->TypeZap(), 0);
}

TEST_F(NsiTest, NamedTreeNodes)
{
    RegisterTestTrees();
    Direct(QStringLiteral("create table test_goods (ID numeric(18,0) not null primary key, Name varchar(100), "
                          "type_zap numeric(9,0), parent_id numeric(18,0), Owner varchar(250), ChangeTime timestamp)"));
    auto *group = New<TpdTestGoods>();
    group->SetName(QStringLiteral("Канцтовары"));
    // Marked 2 on purpose: IsFolder accepts it, while the query for groups asks for 1.
    group->SetTypeZap(2);
    group->Save();
    EXPECT_EQ(group->IsFolder(), 1);
    auto *item = New<TpdTestGoods>();
    item->SetName(QStringLiteral("Ручка"));
    item->SetParentId(group->GetID());
    item->Save();
    EXPECT_EQ(item->ParentName(), QStringLiteral("Канцтовары"));
    EXPECT_EQ(item->IsFolder(), 0);
    // This class has no code column to name, so the call throws and does not return an empty name.
    EXPECT_THROW(item->GetKodFieldName(), Exception);

    TpdObjectParentedList *groups = TpdObjectParentedList::CreateWhere(session, QString(), &TpdTestGoods::Class());
    EXPECT_EQ(groups->GetCount(), 0); // a group is marked 1; 2 is a folder but no group row
    ASSERT_EQ(group->GetChildren()->GetCount(), 1);
    // Deleting the group takes the pen with it, hence no rows are left in the table.
    group->Delete();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from test_goods")).toInt(), 0);
}

TEST_F(NsiTest, ConditionFilterTail)
{
    // Compared to the letter, double space included, because callers append the text to their own
    // conditions: it has to start with " and" and keep its "or" inside brackets.
    EXPECT_EQ(TdmBaseNsi::GetConditionFilter(),
              QStringLiteral(" and (condition_id is null  or condition_id not in (select flow_condition_id ID from "
                             "flow_condition where type_condition = 1 and type_object=2))"));
    EXPECT_EQ(TpdBaseNsi::Class().GetClassCaption(), QStringLiteral("Cправочник"));
    // The caption begins with a Latin C, although the rest of the word is Cyrillic and the two
    // letters look alike. Retyping the word with a Cyrillic first letter would fail here.
    EXPECT_EQ(TpdBaseNsi::GetClassCaption().at(0), QLatin1Char('C'));
}

#include "tst_nsi.moc"
