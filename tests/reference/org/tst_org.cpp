// Organisations, their groups and parameters on an embedded database.
#include "org_fixture.h"

#include "sql/sql_files.h"
#include "dataset/fw_dataset.h"
#include "shell_users.h"

namespace {

// Hides the base Rows with one that commits first. The objects used by these tests are plain
// pointers, and a test frees by hand what it creates.
class Org : public OrgTest
{
protected:
    // Counting is not a pure read here: it ends the open transaction, so changes made before the
    // call can't be rolled back afterwards.
    int Rows(const QString &table, const QString &condition = QStringLiteral("0=0"))
    {
        session->Commit();
        return OrgTest::Rows(table, condition);
    }
};

} // namespace

TEST_F(Org, SchemaTablesAgreeWithTheMappersAndHoldTheRootAndTheCommonParameters)
{
    // An empty list of proposals means that mapper and table agree. Comparing with an empty list,
    // instead of testing for emptiness, makes a failure print the proposals themselves.
    for (const TPDClass *pdClass : {&TpdOrg::Class(), &TpdOrgTree::Class(), &TpdOrgTreeRef::Class(),
                                    &TpdOrgParams::Class(), &TpdOrgParamsValues::Class(),
                                    &TpdOrgParamsAndTree::Class()})
        EXPECT_EQ(StructureProposals(*pdClass), QStringList()) << pdClass->ClassName().toStdString();

    TpdOrgTree *root = TpdOrgTree::CreateRoot(session);
    EXPECT_EQ(root->GetID(), Root);
    EXPECT_EQ(root->UserGroupsId(), Everyone);
    root->Free();
    EXPECT_EQ(InitialParam(QStringLiteral("unn")), TObjectID::fromInt(-1));
    // Equal counts stand for every common parameter being attached to the root, whose id is -1.
    EXPECT_EQ(Rows(QStringLiteral("org_params_and_tree"), QStringLiteral("org_tree_id = -1")),
              Rows(QStringLiteral("org_params")));
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num = 6001 and form = 'TFormOrg'")), 1);
}

TEST_F(Org, NameIsStoredUpperCasedAndTrimmedAndOnlyARealChangeMarksTheRecord)
{
    TpdOrg *org = New<TpdOrg>();
    // Two leading spaces and one trailing space go, and Cyrillic and Latin letters are both raised
    // to upper case.
    org->SetName(QStringLiteral("  ооо ромашка ltd "));
    EXPECT_EQ(org->Name(), QStringLiteral("ООО РОМАШКА LTD"));
    org->Save();
    EXPECT_FALSE(org->GetModified());
    // This text is already in the stored form, so the setter finds no difference and the record
    // stays unmodified after the Save above.
    org->SetName(QStringLiteral("ООО РОМАШКА LTD"));
    EXPECT_FALSE(org->GetModified());
    org->SetKod(QStringLiteral("k1"));
    EXPECT_EQ(org->Kod(), QStringLiteral("k1")) << "the code is a plain value, never a key lookup";
    org->Free();
}

TEST_F(Org, ParametersAreFoundByUpperCaseCodeAndOnlyOpenRowsCount)
{
    TpdOrg *org = NewOrg(QStringLiteral("Альфа"));
    const TObjectID unn = InitialParam(QStringLiteral("UNN"));
    const TObjectID okpo = InitialParam(QStringLiteral("OKPO"));
    // The code is stored in mixed case on purpose, to show below that such a parameter can't be
    // reached by its code.
    const TObjectID lower = NewParam(QStringLiteral("Lower"), QStringLiteral("Строчный"));
    NewValue(org->GetID(), unn, QStringLiteral("190000001"));
    // The last argument names the user who closed the value, which makes this row a closed one.
    NewValue(org->GetID(), okpo, QStringLiteral("555"), QStringLiteral("IVAN"));
    NewValue(org->GetID(), lower, QStringLiteral("x"));

    // The values were inserted after org was created, so a second object is loaded to read them
    // from the database.
    TpdOrg *loaded = TPDObject::CreateById<TpdOrg>(session, org->GetID());
    // The code asked for is raised to upper case before the search: "unn" becomes "UNN" and
    // matches. "Lower" becomes "LOWER" below and misses the stored "Lower".
    EXPECT_EQ(loaded->GetParamValue(QStringLiteral("unn")), QStringLiteral("190000001"));
    EXPECT_EQ(loaded->UNN(), QStringLiteral("190000001"));
    EXPECT_EQ(loaded->OKPO(), QString()) << "a closed value reads as empty";
    EXPECT_EQ(loaded->GetParamValue(QStringLiteral("Lower")), QString()) << "stored codes must be upper case";
    EXPECT_EQ(loaded->GetParamValue(QStringLiteral("NOSUCH")), QString());

    loaded->SetUNN(QStringLiteral("190000002"));
    EXPECT_EQ(loaded->UNN(), QStringLiteral("190000002"));
    loaded->SetEmail(QStringLiteral("a@b.by"));
    EXPECT_EQ(loaded->Email(), QString()) << "no row is created for a parameter without a value row";
    // Three rows were stored and the closed OKPO is left out, which gives two. SetUNN changed an
    // existing row and SetEmail added none.
    EXPECT_EQ(loaded->GetParamsValues()->GetCount(), 2);
    loaded->Free();
    org->Free();
}

TEST_F(Org, KeyValueLooksUpByNameFirstThenByCodeAndNameFreeIgnoresTheRecordItself)
{
    TpdOrg *a = NewOrg(QStringLiteral("Альфа"), QStringLiteral("100"));
    TpdOrg *b = NewOrg(QStringLiteral("Бета"), QStringLiteral("200"));

    TpdOrg *found = New<TpdOrg>();
    // The key is a name followed by a code. Here the name belongs to the first organisation and
    // the code to the second, so finding the first proves that the name is tried before the code,
    // without regard to case.
    ASSERT_TRUE(found->LoadByKeyValue(QVariantList{QStringLiteral("альфа"), QStringLiteral("200")}));
    EXPECT_EQ(found->GetID(), a->GetID());
    // No organisation has this name, so the search falls back to the code 200 and finds the second
    // one.
    ASSERT_TRUE(found->LoadByKeyValue(QVariantList{QStringLiteral("нет"), QStringLiteral("200")}));
    EXPECT_EQ(found->GetID(), b->GetID());
    EXPECT_FALSE(found->LoadByKeyValue(QVariantList{QStringLiteral("нет"), QStringLiteral("300")}));
    found->Free();

    TpdOrg *byKod = TpdOrg::CreateByKod(session, QStringLiteral("200"));
    EXPECT_EQ(byKod->GetID(), b->GetID());
    byKod->Free();

    // The id names the record to leave out of the check, so an organisation may keep its own name.
    // With an empty id nothing is left out and the same name counts as taken.
    EXPECT_TRUE(TpdOrg::IsNameFree(session, QStringLiteral("альфа"), a->GetID()));
    EXPECT_FALSE(TpdOrg::IsNameFree(session, QStringLiteral("альфа"), TObjectID()));
    EXPECT_TRUE(TpdOrg::IsNameFree(session, QStringLiteral("Гамма"), TObjectID()));
    a->Free();
    b->Free();
}

TEST_F(Org, CodeIsComposedFromTheKeyParametersInTheirOrder)
{
    TpdOrg *org = NewOrg(QStringLiteral("Альфа"), QStringLiteral("old"));
    // The last argument is the place of the parameter in the code, and 0 keeps it out. Creating
    // them as 3, 1, 0, 2 shows that the order comes from this number and not from the order of
    // creation.
    const TObjectID p3 = NewParam(QStringLiteral("K3"), QStringLiteral("Третий"), TObjectID(), 3);
    const TObjectID p1 = NewParam(QStringLiteral("K1"), QStringLiteral("Первый"), TObjectID(), 1);
    const TObjectID p0 = NewParam(QStringLiteral("K0"), QStringLiteral("Не ключ"), TObjectID(), 0);
    const TObjectID p2 = NewParam(QStringLiteral("K2"), QStringLiteral("Второй"), TObjectID(), 2);
    NewValue(org->GetID(), p3, QStringLiteral("7"));
    NewValue(org->GetID(), p0, QStringLiteral("zzz"));
    NewValue(org->GetID(), p1, QStringLiteral("100"));
    NewValue(org->GetID(), p2, QString());
    org->ComposeKod();
    // The parts "100", an empty text and "7" are joined by single spaces. The empty second part
    // keeps its place, hence two spaces in a row, and "zzz" is absent because its place is 0.
    EXPECT_EQ(org->Kod(), QStringLiteral("100  7"));

    // The organisation starts with a code, so the check shows that composing clears the old one
    // instead of leaving it.
    TpdOrg *plain = NewOrg(QStringLiteral("Бета"), QStringLiteral("old"));
    plain->ComposeKod();
    EXPECT_EQ(plain->Kod(), QString()) << "without key parameters the code is empty";
    plain->Free();
    org->Free();
}

TEST_F(Org, DeleteTakesGroupsAndEveryValueAlongUnlessImportLinksForbidIt)
{
    TpdOrg *org = NewOrg(QStringLiteral("Альфа"));
    const TObjectID id = org->GetID();
    Refer(id, Root);
    NewValue(id, InitialParam(QStringLiteral("UNN")), QStringLiteral("1"));
    // One open and one closed value are stored, because the deletion must reach the closed one
    // that ordinary reading skips.
    NewValue(id, InitialParam(QStringLiteral("OKPO")), QStringLiteral("2"), QStringLiteral("IVAN"));
    const QString byOrg = QStringLiteral("org_id = ") + IDToStr(id);

    // A row whose id_to is this organisation marks it as used by an import, and that is what makes
    // Delete ask first.
    Direct(QStringLiteral("insert into sys_export_from (sys_export_from_id, id_to, id_from, table_name, rec_type) "
                          "values (1, %1, 77, 'org', 1)")
               .arg(IDToStr(id)));
    // After the answer No the organisation, its group reference and both values must still be
    // there, so the question has to come before any of the deletions.
    dialogs.answers = {mrNo};
    org->Delete();
    // value(0) gives an empty string when no question was asked, so the test fails cleanly instead
    // of reading past the end of the list.
    EXPECT_TRUE(dialogs.questions.value(0).contains(QStringLiteral("Запись используется при импорте. Удалить?")));
    EXPECT_EQ(Rows(QStringLiteral("org"), byOrg), 1);
    EXPECT_EQ(Rows(QStringLiteral("org_tree_ref"), byOrg), 1);
    EXPECT_EQ(Rows(QStringLiteral("org_params_values"), byOrg), 2);

    // The refused deletion left the import row in place, so the second attempt needs an answer of
    // its own.
    dialogs.answers = {mrYes};
    org->Delete();
    EXPECT_EQ(Rows(QStringLiteral("org"), byOrg), 0);
    EXPECT_EQ(Rows(QStringLiteral("org_tree_ref"), byOrg), 0);
    EXPECT_EQ(Rows(QStringLiteral("org_params_values"), byOrg), 0) << "closed values go too";
    org->Free();
}

TEST_F(Org, GroupKindSetsNameAndCodeOnlyWhenChosen)
{
    TpdOrgTree *node = New<TpdOrgTree>();
    // Choosing a kind by its name fills in both the name and the code of the group, here 78. An
    // empty kind name clears both, and an unknown one throws.
    node->TypeObject()->SetName(QStringLiteral("Банки"));
    EXPECT_EQ(node->Name(), QStringLiteral("Банки"));
    EXPECT_EQ(node->Code(), 78);
    node->TypeObject()->SetName(QString());
    EXPECT_EQ(node->Name(), QString());
    EXPECT_EQ(node->Code(), 0);
    EXPECT_THROW(node->TypeObject()->SetName(QStringLiteral("Поставщики")), Exception);

    node->SetName(QStringLiteral("Мои банки"));
    node->SetCode(1);
    // The kind is set by index after the name and the code, and it must leave both alone. The
    // reloaded group has to show kind 3 next to its own name and code 1, so loading must not bring
    // back the preset values either.
    node->TypeObject()->SetValueIndex(3);
    node->SetParentID(Root);
    node->Save();
    TpdOrgTree *loaded = TPDObject::CreateById<TpdOrgTree>(session, node->GetID());
    EXPECT_EQ(loaded->TypeObject()->ValueIndex(), 3);
    EXPECT_EQ(loaded->Name(), QStringLiteral("Мои банки"));
    EXPECT_EQ(loaded->Code(), 1);
    loaded->Free();
    node->Free();
}

TEST_F(Org, ChildrenComeByNameAndReportTheirOwnerAsParent)
{
    // The groups are created against the alphabet, so the expected order can only come from
    // sorting by name.
    TpdOrgTree *b = NewGroup(QStringLiteral("Б"));
    TpdOrgTree *a = NewGroup(QStringLiteral("А"));
    TpdOrgTree *inner = NewGroup(QStringLiteral("Внутри"), a->GetID());
    TpdOrgTree *root = TpdOrgTree::CreateRoot(session);
    TpdOrgTreeList *children = root->GetChildren();
    // The third group lies under the first one, so only two direct children are counted.
    ASSERT_EQ(children->GetCount(), 2);
    EXPECT_EQ(children->Item(0)->Name(), QStringLiteral("А"));
    EXPECT_EQ(children->Item(0)->GetChildren()->Item(0)->Name(), QStringLiteral("Внутри"));

    // Stored under another node, listed under the root: the owner wins.
    Direct(QStringLiteral("update org_tree set parent_id = ") + IDToStr(b->GetID()) + QStringLiteral(" where id = ")
           + IDToStr(a->GetID()));
    EXPECT_EQ(children->Item(0)->ParentID(), Root);
    EXPECT_EQ(inner->ParentID(), a->GetID());

    // No group has this code, yet an object comes back instead of null. The caller tells the miss
    // by HasID and still has to free the object.
    TpdOrgTree *byCode = TpdOrgTree::CreateByCode(session, 4242);
    EXPECT_FALSE(byCode->HasID());
    byCode->Free();
    // The children were reached through root and are not freed one by one, unlike the nodes the
    // test created itself.
    for (TpdOrgTree *node : {root, inner, a, b})
        node->Free();
}

TEST_F(Org, ReferencesAreKeyedByOrganisationCodeAndGroupName)
{
    TpdOrg *org = NewOrg(QStringLiteral("Альфа"), QStringLiteral("a-1"));
    // This organisation has no code, which lets the test tell lookup by key from membership by id.
    TpdOrg *noKod = NewOrg(QStringLiteral("Бета"));
    TpdOrgTree *group = NewGroup(QStringLiteral("Агенты"));
    Refer(org->GetID(), group->GetID());
    Refer(noKod->GetID(), group->GetID());

    TpdOrgTreeRefList *refs = org->GetTreeRefs();
    ASSERT_EQ(refs->GetCount(), 1);
    // Compares pointers and not ids: the reference must lead back to the very object whose list
    // was asked for.
    EXPECT_EQ(refs->Item(0)->Org(), org) << "a list loaded for the organisation points back to it";
    EXPECT_EQ(refs->Item(0)->GetKeyValue(), QVariant(QVariantList{QStringLiteral("a-1"), QStringLiteral("Агенты")}));

    TpdOrgTreeRef *ref = New<TpdOrgTreeRef>();
    // Both parts of the key are written in another case than the stored ones, so the match must
    // ignore case.
    ASSERT_TRUE(ref->LoadByKeyValue(QVariantList{QStringLiteral("A-1"), QStringLiteral("агенты")}));
    EXPECT_EQ(ref->OrgID(), org->GetID());
    EXPECT_EQ(ref->TreeID(), group->GetID());
    EXPECT_FALSE(ref->LoadByKeyValue(QVariantList{QString(), QStringLiteral("Агенты")}))
        << "an organisation without a code is not found by its reference key";
    ref->Free();

    TpdOrgList *members = TpdOrgList::CreateByOrgTree(session, group);
    // Both organisations are counted, since membership goes by id and needs no code.
    EXPECT_EQ(members->GetCount(), 2);
    // The list from CreateByOrgTree belongs to the caller and is freed here, while the one from
    // GetOrgs is left to the group.
    members->Free();
    EXPECT_EQ(group->GetOrgs()->GetCount(), 2);
    // The element type is spelled out because the compiler can't deduce a common one from
    // different pointer types.
    for (TPDObject *o : std::initializer_list<TPDObject *>{org, noKod, group})
        o->Free();
}

TEST_F(Org, ClosingAValueStampsTheUserAndReopeningClearsIt)
{
    // The name stamped on closing comes from the session user, so that user has to be set before
    // SetIsClosed.
    SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(-3)));
    auto *value = New<TpdOrgParamsValues>();
    value->SetIsClosed(1);
    EXPECT_EQ(value->CommitUser(), QStringLiteral("ADMINISTRATOR"));
    EXPECT_EQ(value->IsClosed(), 1);
    value->SetIsClosed(0);
    EXPECT_EQ(value->CommitUser(), QString());
    // Only the user name is set here, and the value reads as closed: the closed state follows from
    // whether a user is filled in.
    value->SetCommitUser(QStringLiteral("кто-то"));
    EXPECT_EQ(value->IsClosed(), 1);
    value->Free();
}

TEST_F(Org, FilledChecksRefuseIncompleteDefinitionsAndAttachments)
{
    auto *param = New<TpdOrgParams>();
    param->SetKod(QStringLiteral("X"));
    // A code alone is not enough, and the same object passes once it also has a name.
    EXPECT_THROW(param->CheckFilled(), Exception);
    param->SetNameRus(QStringLiteral("Икс"));
    EXPECT_NO_THROW(param->CheckFilled());
    EXPECT_EQ(TpdOrgParams::TypeEditNames().size(), 13);
    // The editor type is set by name and read back by index, which checks that both views of the
    // value agree after storing.
    param->TypeEdit()->SetName(QStringLiteral("ComboBox"));
    param->Save();
    TpdOrgParams *loaded = TPDObject::CreateById<TpdOrgParams>(session, param->GetID());
    EXPECT_EQ(loaded->TypeEdit()->ValueIndex(), TpdOrgParams::teComboBox);
    loaded->Free();
    // The first reload ran before this commit and the next one runs after it, so the type is
    // checked on both sides of the transaction's end.
    session->Commit();
    auto *fresh = TPDObject::CreateById<TpdOrgParams>(session, param->GetID());
    EXPECT_EQ(fresh->TypeEdit()->ValueIndex(), TpdOrgParams::teComboBox);
    fresh->Free();
    auto *value = New<TpdOrgParamsValues>();
    // Only the id is set, and OrgParams must load the definition from it. The second call below
    // has to give the same type as the first.
    value->SetOrgParamsId(param->GetID());
    EXPECT_EQ(value->OrgParams()->TypeEdit()->ValueIndex(), TpdOrgParams::teComboBox);
    EXPECT_EQ(value->OrgParams()->TypeEdit()->ValueIndex(), TpdOrgParams::teComboBox) << "read again";
    value->Free();
    param->Free();

    auto *link = New<TpdOrgParamsAndTree>();
    link->SetOrgTreeId(Root);
    // A try block is used instead of EXPECT_THROW because the text of the message matters too.
    // ADD_FAILURE only records a failure and throws nothing, so it can't end up in the handler.
    try {
        link->CheckFilled();
        ADD_FAILURE() << "an attachment without parameter passed";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Запись не заполнена."));
    }
    link->Free();
}

TEST_F(Org, NamedQueriesOfTheValuesFindMandatoryUniqueAndSurplusRows)
{
    TpdOrgTree *group = NewGroup(QStringLiteral("Покупатели"));
    // The last two arguments are the mandatory and the unique flag: 1, 0 here and 0, 1 for the
    // next parameter.
    const TObjectID must = NewParam(QStringLiteral("MUST"), QStringLiteral("Обязательный"), group->GetID(), 0, 1, 0);
    const TObjectID uniq = NewParam(QStringLiteral("UNIQ"), QStringLiteral("Уникальный"), group->GetID(), 0, 0, 1);
    // This parameter is attached to no group, so a value of it is surplus for any organisation.
    const TObjectID loose = NewParam(QStringLiteral("LOOSE"), QStringLiteral("Лишний"));
    TpdOrg *a = NewOrg(QStringLiteral("Альфа"));
    TpdOrg *b = NewOrg(QStringLiteral("Бета"));
    Refer(a->GetID(), group->GetID());
    // The apostrophe checks that values are quoted properly when they are put into the query.
    const TObjectID aValue = NewValue(a->GetID(), uniq, QStringLiteral("O'Neil"));
    NewValue(b->GetID(), uniq, QStringLiteral("O'Neil"));
    NewValue(a->GetID(), loose, QString());

    // Values and names are paired by position, so the two lists must have the same length and
    // order. The rows are counted by stepping to the end of the dataset.
    auto rows = [&](const QString &query, const QVariantList &values, const QVariantList &names) {
        TDataSet *data = OpenClassSQLFile(session, &TpdOrgParamsValues::Class(), nullptr, values, names, query);
        int count = 0;
        for (data->First(); !data->Eof(); data->Next())
            ++count;
        return count;
    };
    const QVariant aId(double(a->GetID().toInt()));
    // The first organisation has no value for the mandatory parameter, which gives one row. The
    // next call gives none, as its parameter is not mandatory and has a value.
    EXPECT_EQ(rows(QStringLiteral("CheckParamOb"), {double(must.toInt()), aId}, {QStringLiteral("OrgParamId"), QStringLiteral("OrgId")}), 1);
    EXPECT_EQ(rows(QStringLiteral("CheckParamOb"), {double(uniq.toInt()), aId}, {QStringLiteral("OrgParamId"), QStringLiteral("OrgId")}), 0);
    // The organisation's own value is passed as well so that it isn't reported as its own
    // duplicate. The one row left is the equal value of the second organisation.
    EXPECT_EQ(rows(QStringLiteral("CheckParam"),
                   {QStringLiteral("O'Neil"), double(uniq.toInt()), double(aValue.toInt()), aId},
                   {QStringLiteral("FValue"), QStringLiteral("ParamID"), QStringLiteral("ParamValueID"),
                    QStringLiteral("OrgId")}),
              1);
    // Two values are stored for this organisation. The unique parameter comes with its group, so
    // only the unattached one is surplus.
    EXPECT_EQ(rows(QStringLiteral("CleateSurplus"), {aId}, {QStringLiteral("OrgId")}), 1);
    // Organisation and parameter together pick out one value, although the other organisation has
    // a value of the same parameter.
    EXPECT_EQ(rows(QStringLiteral("CreateByOrgIDType"), {aId, double(uniq.toInt())},
                   {QStringLiteral("OrgID"), QStringLiteral("OrgParamID")}),
              1);
    for (TPDObject *o : std::initializer_list<TPDObject *>{a, b, group})
        o->Free();
}
