// The organisation reference book as an XML file, and the copy of an
// organisation between databases.
#include "org_fixture.h"

#include "org/ref_org_xml.h"
#include "script/shared_data.h"

namespace {

// Fixture for the export, import and copy tests. A test usually stores two organisations with
// MakeTwo, turns them into bytes with ExportOrgsXml and OrgsXmlData, and imports those bytes into
// the same session or one from OpenOtherDatabase. OrgNames and Find then read the result back from
// the database. Objects from Find belong to the test, which frees them before TearDown releases
// the other sessions.
class OrgXml : public OrgTest
{
protected:
    void SetUp() override
    {
        OrgTest::SetUp();
        // Installed after the base set-up, so hints shown while the database is made are not
        // collected. The lambda keeps this, which is why TearDown has to remove it.
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            hints << QStringLiteral("%1|%2|%3").arg(title, text).arg(icon);
        });
    }
    void TearDown() override
    {
        // Removed before anything else, so that no later hint is written into a fixture that is
        // going away.
        SetTrayHintHandler(nullptr);
        OrgTest::TearDown();
    }

    // Every organisation of a session, by name.
    QStringList OrgNames(TDMSession *in)
    {
        TpdOrgList *list = TPDList::CreateAll<TpdOrgList>(in, &TpdOrg::Class());
        QStringList names;
        for (int i = 0; i < list->GetCount(); ++i)
            names << list->Item(i)->Name();
        list->Free();
        // Sorted so that comparisons do not depend on the order in which the rows are read.
        names.sort();
        return names;
    }

    // The caller frees the result. A failed search is only an EXPECT, so the test goes on with an
    // object that holds no organisation, not with a null pointer. The tests pass "Альфа" and find
    // the stored "АЛЬФА".
    TpdOrg *Find(TDMSession *in, const QString &name)
    {
        TpdOrg *org = TFWObject::Create<TpdOrg>(in);
        EXPECT_TRUE(org->LoadByName(name)) << name.toStdString();
        return org;
    }

    // Two organisations: "АЛЬФА" (code 100, UNN, in the root and a group of
    // kind 79) and "БЕТА" (nothing but its name).
    QList<TObjectID> MakeTwo()
    {
        TpdOrg *a = NewOrg(QStringLiteral("Альфа"), QStringLiteral("100"));
        TpdOrg *b = NewOrg(QStringLiteral("Бета"));
        TpdOrgTree *avia = NewGroup(QStringLiteral("Авиакомпании"), Root, 79);
        // NewGroup has already saved the group without this mark, so it needs a second Save.
        avia->SetPeople(1);
        avia->Save();
        Refer(a->GetID(), Root);
        Refer(a->GetID(), avia->GetID());
        // The value holds &, < and > on purpose: it survives the file only if writing escapes them
        // and reading restores them.
        NewValue(a->GetID(), InitialParam(QStringLiteral("UNN")), QStringLiteral("190 & <1>"));
        // A stored row with an empty value. The export leaves it out, yet it still counts as one
        // of the organisation's two value rows.
        NewValue(a->GetID(), InitialParam(QStringLiteral("OKPO")), QString());
        // Taken before the objects are freed below. The order matters to callers: ids[0] is
        // "АЛЬФА" with values and groups, ids[1] is the bare "БЕТА".
        const QList<TObjectID> ids{a->GetID(), b->GetID()};
        for (TPDObject *o : std::initializer_list<TPDObject *>{a, b, avia})
            o->Free();
        session->Commit();
        return ids;
    }

    QStringList hints;
};

} // namespace

TEST_F(OrgXml, ExportWritesTheLayoutWithItsNamesCaseAndAttributeOrder)
{
    const QList<TObjectID> ids = MakeTwo();
    const TXmlNode document = ExportOrgsXml(session, ids);
    ASSERT_FALSE(document.isNull());
    // The checks up to the tree element compare raw text, because attribute order and escaping can
    // no longer be seen once the XML is parsed.
    const QString text = QString::fromUtf8(OrgsXmlData(document));
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<reference TpdObject=\"TpdOrg\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<item id=\"%1\" guid=\"\">").arg(IDToStr(ids[0]))));
    EXPECT_TRUE(text.contains(QStringLiteral("<param name=\"UNN\">190 &amp; &lt;1&gt;</param>"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("name=\"OKPO\""))) << "empty values are not written";
    EXPECT_TRUE(text.contains(
        QStringLiteral("<tree code=\"79\" people=\"1\" settaccount=\"0\" group=\"0\">Авиакомпании</tree>")));

    // value(0) gives an empty node when there is no reference element, so a wrong layout fails at
    // the size check below instead of reading past the end of a list.
    const TXmlNode reference = XmlChildElements(document.documentElement(), QStringLiteral("reference")).value(0);
    const QList<TXmlNode> items = XmlChildElements(reference, QStringLiteral("item"));
    // Must stop the test, as items[0] and items[1] are read afterwards.
    ASSERT_EQ(items.size(), 2);
    QStringList order;
    for (const TXmlNode &child : XmlChildElements(items[0]))
        order << child.name();
    EXPECT_EQ(order, (QStringList{"name", "kod", "country", "city", "params", "treeref"}));
    order.clear();
    for (const TXmlNode &child : XmlChildElements(items[1]))
        order << child.name();
    EXPECT_EQ(order, (QStringList{"name", "kod", "country", "city"}))
        << "an organisation without values and groups has no params and treeref";
    // The organisation was made as "Бета"; the file carries the name in capitals, as stored.
    EXPECT_EQ(XmlGetElementText(items[1], QStringLiteral("name")), QStringLiteral("БЕТА"));

    EXPECT_TRUE(ExportOrgsXml(session, {TObjectID::fromInt(424242)}).isNull()) << "nothing loaded, nothing written";
}

TEST_F(OrgXml, ImportIntoTheSameDatabaseAddsNothing)
{
    const QList<TObjectID> ids = MakeTwo();
    const QByteArray data = OrgsXmlData(ExportOrgsXml(session, ids));
    const TOrgImportResult result = ImportOrgsXml(session, data);
    EXPECT_EQ(result.items, 2);
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(result.summary, QStringLiteral("Всего организаций 2\r\nДобавлено новых 0"));
    // The last item of the file sets lastId even though it matched an existing organisation and
    // nothing was added.
    EXPECT_EQ(result.lastId, ids[1]);
    EXPECT_EQ(OrgNames(session), (QStringList{"АЛЬФА", "БЕТА"}));
    TpdOrg *a = Find(session, QStringLiteral("Альфа"));
    // The two rows are UNN and the empty OKPO from MakeTwo. If the import added a row for UNN
    // instead of reusing the open one, there would be three.
    EXPECT_EQ(a->GetParamsValues()->GetCount(), 2) << "the existing value row is set again";
    // The root and "Авиакомпании"; references that already exist are not doubled.
    EXPECT_EQ(a->GetTreeRefs()->GetCount(), 2);
    a->Free();
}

TEST_F(OrgXml, ExportedFileImportsIntoAnotherDatabaseAndMatchesItLater)
{
    const QList<TObjectID> ids = MakeTwo();
    // STRAY is defined only in the first database, so the file carries a parameter code that the
    // second one cannot resolve.
    const TObjectID stray = NewParam(QStringLiteral("STRAY"), QStringLiteral("Только здесь"));
    NewValue(ids[1], stray, QStringLiteral("s"));
    session->Commit();
    const QByteArray data = OrgsXmlData(ExportOrgsXml(session, ids));

    TSDSession *other = OpenOtherDatabase();
    const TOrgImportResult first = ImportOrgsXml(other, data);
    EXPECT_EQ(first.added, 2);
    EXPECT_EQ(OrgNames(other), (QStringList{"АЛЬФА", "БЕТА"}));

    TpdOrg *a = Find(other, QStringLiteral("Альфа"));
    EXPECT_EQ(a->GUID(), IDToStr(ids[0])) << "an empty guid is replaced by the source id";
    EXPECT_EQ(a->Kod(), QStringLiteral("100"));
    EXPECT_EQ(a->UNN(), QStringLiteral("190 & <1>"));
    QStringList groups;
    for (int i = 0; i < a->GetTreeRefs()->GetCount(); ++i)
        groups << a->GetTreeRefs()->Item(i)->OrgTreeName();
    groups.sort();
    EXPECT_EQ(groups, (QStringList{"Авиакомпании", "Организации"}));
    // The second database had no group with code 79 of its own from MakeTwo; the import made it
    // from the tree element, under the root and open to everyone.
    TpdOrgTree *avia = TpdOrgTree::CreateByCode(other, 79);
    EXPECT_EQ(avia->People(), 1);
    EXPECT_EQ(avia->ParentID(), Root);
    EXPECT_EQ(avia->UserGroupsId(), Everyone);
    avia->Free();
    a->Free();

    TpdOrg *b = Find(other, QStringLiteral("Бета"));
    // Stops the test when the row is missing, because Item(0) is read next.
    ASSERT_EQ(b->GetParamsValues()->GetCount(), 1);
    EXPECT_TRUE(b->GetParamsValues()->Item(0)->OrgParamsId().isNull())
        << "a code without definition gives a value row without parameter";
    b->Free();

    const TOrgImportResult again = ImportOrgsXml(other, data);
    EXPECT_EQ(again.added, 0) << "matched by the source id kept as GUID";
    EXPECT_EQ(OrgNames(other).size(), 2);
}

TEST_F(OrgXml, MatchingPrefersCodeToNameAndGroupNamesCompareExactly)
{
    TpdOrg *byKod = NewOrg(QStringLiteral("Первая"), QStringLiteral("777"));
    TpdOrg *byName = NewOrg(QStringLiteral("Вторая"));
    const TObjectID okpo = InitialParam(QStringLiteral("OKPO"));
    // The commit user makes this a closed row, which the import must leave alone.
    NewValue(byKod->GetID(), okpo, QStringLiteral("old"), QStringLiteral("IVAN"));
    session->Commit();
    // Both id and guid are empty, so only code and name can match. They point to different
    // organisations: the name is that of byName, the code 777 that of byKod.
    const QByteArray data = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><reference TpdObject=\"TpdOrg\">"
        "<item id=\"\" guid=\"\"><name>Вторая</name><kod>777</kod><country/><city/>"
        "<params><param name=\"OKPO\">new</param></params>"
        "<treeref><tree code=\"x\" people=\"1\" settaccount=\"\" group=\"2\">организации</tree></treeref>"
        "</item></reference></root>").toUtf8();
    const TOrgImportResult result = ImportOrgsXml(session, data);
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(result.lastId, byKod->GetID()) << "the code decides before the name";

    TpdOrg *found = Find(session, QStringLiteral("Первая"));
    EXPECT_EQ(found->OKPO(), QStringLiteral("new")) << "the closed row is not found; a new open row holds the value";
    // Two rows for one parameter: the closed "old" and the open "new" added by the import.
    EXPECT_EQ(Rows(QStringLiteral("org_params_values"),
                   QStringLiteral("org_id = %1 and org_params_id = %2").arg(IDToStr(found->GetID()), IDToStr(okpo))),
              2);
    TpdOrgTree *node = New<TpdOrgTree>();
    // The initial root group is "Организации" with a capital letter; the file's lower-case
    // spelling must lead to a separate node.
    ASSERT_TRUE(node->LoadByFilterValues(QStringLiteral("Name"), {QStringLiteral("организации")}));
    EXPECT_NE(node->GetID(), Root) << "another letter case makes a new group";
    EXPECT_EQ(node->Code(), 0) << "a code that is no number gives 0";
    EXPECT_EQ(node->Group(), 2);
    node->Free();
    found->Free();
    byKod->Free();
    byName->Free();
}

TEST_F(OrgXml, FilesWithADocumentTypeOrBrokenTextImportNothing)
{
    // The first two files are well-formed, so only their document type can stop them. The third
    // lacks its closing tags, the fourth is sound XML for another object type, and the fifth is no
    // XML.
    const QList<QByteArray> files{
        QByteArrayLiteral("<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          "<root><reference TpdObject=\"TpdOrg\"><item><name>&x;</name></item></reference></root>"),
        QByteArrayLiteral("<?xml version=\"1.0\"?><!DOCTYPE root SYSTEM \"http://example.invalid/a.dtd\">"
                          "<root><reference TpdObject=\"TpdOrg\"><item><name>A</name></item></reference></root>"),
        QByteArrayLiteral("<root><reference TpdObject=\"TpdOrg\"><item><name>A</name></item>"),
        QByteArrayLiteral("<root><reference TpdObject=\"TpdPeople\"><item><name>A</name></item></reference></root>"),
        QByteArrayLiteral("not xml at all")};
    for (const QByteArray &data : files) {
        const TOrgImportResult result = ImportOrgsXml(session, data);
        EXPECT_EQ(result.items, 0) << data.constData();
        EXPECT_EQ(result.summary, QString());
    }
    // Checked in the table as well, since a result of 0 items alone would not show a row left
    // behind by a partly read file.
    EXPECT_EQ(Rows(QStringLiteral("org")), 0);
}

TEST_F(OrgXml, CopyOutOfTheProgramsDatabaseBringsTheRootGroupAndItsValues)
{
    const QList<TObjectID> ids = MakeTwo();
    // Defined without a group, so it is not attached to the root and its value must stay behind.
    const TObjectID outside = NewParam(QStringLiteral("OUTSIDE"), QStringLiteral("Вне корня"));
    NewValue(ids[0], outside, QStringLiteral("no"));
    session->Commit();
    TpdOrg *source = TPDObject::CreateById<TpdOrg>(session, ids[0]);

    TSDSession *other = OpenOtherDatabase();
    TpdOrg *copy = TFWObject::Create<TpdOrg>(other);
    copy->CopyFrom(source, true, true);
    EXPECT_TRUE(copy->HasID());
    EXPECT_EQ(copy->Name(), QStringLiteral("АЛЬФА"));
    // The source is in two groups, the root and "Авиакомпании"; only the root reference comes
    // along.
    EXPECT_EQ(copy->GetTreeRefs()->GetCount(), 1);
    copy->ReloadParamsValues();
    // The source has three value rows: UNN, the empty OKPO and OUTSIDE. Dropping OUTSIDE leaves
    // two, so an empty value is copied too, unlike in the XML export.
    ASSERT_EQ(copy->GetParamsValues()->GetCount(), 2) << "only values of parameters of the root";
    EXPECT_EQ(copy->UNN(), QStringLiteral("190 & <1>"));
    copy->Free();
    source->Free();
}

TEST_F(OrgXml, CopyFromADatabaseWithoutRootRaises)
{
    TSDSession *other = OpenOtherDatabase();
    TpdOrgTree *root = TpdOrgTree::CreateRoot(other);
    TpdOrgParamsAndTreeList *links =
        TPDList::CreateAll<TpdOrgParamsAndTreeList>(other, &TpdOrgParamsAndTree::Class());
    // The links between parameters and groups go before the root group they point to.
    links->DeleteAllAndSave();
    links->Free();
    root->Delete();
    root->Free();
    TpdOrg *source = NewOrg(QStringLiteral("Там"), QString(), other);

    TpdOrg *copy = New<TpdOrg>();
    // Written as try and catch, not EXPECT_THROW, because the message text is compared as well.
    // The target database still has its root; the one missing is that of the source.
    try {
        copy->CopyFrom(source, true, true);
        ADD_FAILURE() << "copied without a root";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не найден корневой узел. \r\nОбратитесь к администратору."));
    }
    copy->Free();
    source->Free();
}
