// The organisations list, driven offscreen on an embedded database.
#include "org_fixture.h"

#include "dataset/fw_dataset.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_services.h"
#include "form_registry.h"
#include "org/ref_org_books.h"
#include "org/ref_org_dlg.h"
#include "org/ref_org_list.h"
#include "org/ref_org_xml.h"
#include "rs_reg_data.h"
#include "script/shared_data.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>

namespace {

// Fixed answers for what the list asks of the application around it: an administrator named ANNA
// without developer mode, so that rights do not limit what the tests see.
class OrgListServices : public IListServices
{
public:
    QString CurrentUserName() override { return QStringLiteral("ANNA"); }
    bool IsAdministrator() override { return true; }
    bool IsTreeNodeAdmin(TFormTreeNode *) override { return true; }
    bool DeveloperMode() override { return false; }
    // A condition that is true for any row, so filtering by owner removes nothing.
    QString OwnerFilter(TFormTreeNode *) override { return QStringLiteral("0=0"); }
    int ShowToolbar(TFormTreeNode *) override { return 0; }
    TListUserValues UserValues() override { return {}; }
};

// SetUp points the program-wide hooks and folders at members of the fixture, and TearDown takes
// them back before those members are destroyed. Messages and tray hints are collected in lists,
// where the tests can read them.
class OrgList : public OrgTest
{
protected:
    void SetUp() override
    {
        OrgTest::SetUp();
        // A fatal failure here makes the test framework skip the test body, while TearDown still
        // runs.
        ASSERT_TRUE(files.isValid());
        // Settings and form files go into the temporary folder, which is removed with the fixture,
        // so one test's saved state does not reach the next.
        rsSetRegistryFolder(files.filePath(QStringLiteral("registry")));
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\ANNA");
        FormFolder = files.filePath(QStringLiteral("Forms"));
        QDir().mkpath(FormFolder);
        SetListServices(&services);
        SetExceptionHandler([this](const QString &message) { errors << message; });
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            // A hint is stored as title, text and icon number joined by bars, for example "Импорт
            // организации|...|1". The first arg call fills %1 and %2 together and leaves %3 for
            // the icon.
            hints << QStringLiteral("%1|%2|%3").arg(title, text).arg(icon);
        });
    }
    void TearDown() override
    {
        // The form is destroyed while the services, the handlers and the session are still in
        // place, since it may need them on its way out.
        form.reset();
        SetTrayHintHandler(nullptr);
        SetExceptionHandler(nullptr);
        SetListServices(nullptr);
        rsSetRegistryFolder(QString());
        FormFolder.clear();
        OrgTest::TearDown();
    }

    // The parameters are a member because the form gets their address. A second call creates the
    // new form and then deletes the former one, so a pointer from an earlier call must not be used
    // afterwards.
    TFormOrg *Open(int listNumber = 0, const QVariant &filter = QVariant())
    {
        params.ListNumber = listNumber;
        params.FilterValue = filter;
        params.Session = session;
        TFormBaseDB *created =
            TFormBaseDB::CreateWithParams(TFormOrg::Class(), &params, QStringLiteral("DEF"), session);
        created->setAttribute(Qt::WA_DeleteOnClose, false);
        form.reset(static_cast<TFormOrg *>(created));
        form->show();
        return form.get();
    }

    // Walks the dataset to its end and so moves the current row; a test that needs a certain row
    // locates it with LocateID. The names are sorted, so expected lists are too.
    QStringList Names()
    {
        QStringList names;
        TDataSet *data = form->ListController().GridDataSet();
        for (data->First(); !data->Eof(); data->Next())
            names << data->FieldByName(QStringLiteral("Name"))->AsVariant().toString();
        names.sort();
        return names;
    }

    QTemporaryDir files;
    OrgListServices services;
    TParamsCxGrid params;
    // Declared after the folder, the services and the parameters, so it would be destroyed before
    // them even without the reset in TearDown.
    std::unique_ptr<TFormOrg> form;
    QStringList errors;
    QStringList hints;
};

} // namespace

TEST_F(OrgList, GroupTabsFilterTheListAndTheFirstTabShowsEveryOrganisation)
{
    TpdOrgTree *agents = NewGroup(QStringLiteral("Агенты"));
    TpdOrg *a = NewOrg(QStringLiteral("Альфа"));
    TpdOrg *b = NewOrg(QStringLiteral("Бета"));
    Refer(a->GetID(), agents->GetID());
    session->Commit();

    Open();
    // One tab for the whole list and one for the group created above: 1 + 1 = 2.
    ASSERT_EQ(form->GroupTabs()->count(), 2);
    EXPECT_EQ(form->GroupTabs()->tabText(0), QStringLiteral("Все"));
    EXPECT_EQ(form->GroupTabs()->tabText(1), QStringLiteral("Агенты"));
    EXPECT_GE(form->Grid()->FindColumn(QStringLiteral("Kod")), 0) << "the reference-book grid's code column";
    EXPECT_FALSE(form->ListController().WhereCondition().contains(QStringLiteral("org_tree_ref")));
    // The names were given as "Альфа" and "Бета" but are expected in capitals, as they are stored.
    EXPECT_EQ(Names(), (QStringList{"АЛЬФА", "БЕТА"}));

    form->GroupTabs()->setCurrentIndex(1);
    // Changing the tab is enough to add the group's condition and reload the list; the test calls
    // no refresh.
    EXPECT_TRUE(form->ListController().WhereCondition().contains(
        QStringLiteral(" and org_id in (select org_id from org_tree_ref where tree_id=") + IDToStr(agents->GetID())));
    EXPECT_EQ(Names(), (QStringList{"АЛЬФА"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    for (TPDObject *o : std::initializer_list<TPDObject *>{a, b, agents})
        o->Free();
}

TEST_F(OrgList, SelectedOrganisationsJoinAndLeaveGroups)
{
    TpdOrgTree *agents = NewGroup(QStringLiteral("Агенты"));
    TpdOrgTree *banks = NewGroup(QStringLiteral("Банки"));
    TpdOrg *a = NewOrg(QStringLiteral("Альфа"));
    Refer(a->GetID(), banks->GetID());
    session->Commit();
    const QString ofA = QStringLiteral("org_id = ") + IDToStr(a->GetID());

    Open();
    // The group commands work on the selected row, so the organisation has to be located first.
    ASSERT_TRUE(form->ListController().LocateID(QVariant(a->GetID().toInt())));
    form->IncludeInGroup(agents->GetID());
    // One reference to "Банки" from the start and one to "Агенты" now: 2 rows.
    EXPECT_EQ(Rows(QStringLiteral("org_tree_ref"), ofA), 2) << "committed by the command";
    // The root serves as a group that the organisation was not put into, so excluding it from
    // there must leave the 2 references alone.
    TpdOrgTree *root = TpdOrgTree::CreateRoot(session);
    form->ExcludeFromGroup(root->GetID());
    root->Free();
    EXPECT_EQ(Rows(QStringLiteral("org_tree_ref"), ofA), 2) << "not in that group: nothing changes";
    form->ExcludeFromGroup(banks->GetID());
    EXPECT_EQ(Rows(QStringLiteral("org_tree_ref"), ofA + QStringLiteral(" and tree_id = ") + IDToStr(banks->GetID())),
              0);
    for (TPDObject *o : std::initializer_list<TPDObject *>{a, banks, agents})
        o->Free();
}

// The same two organisations, one inside the group and one outside, are opened under several list
// numbers; the number decides how the filter value is read.
TEST_F(OrgList, NumberedListsChooseByGroupAndOutsideIt)
{
    TpdOrgTree *agents = NewGroup(QStringLiteral("Агенты"), Root, 10);
    TpdOrg *a = NewOrg(QStringLiteral("Альфа"));
    TpdOrg *b = NewOrg(QStringLiteral("Бета"));
    Refer(a->GetID(), agents->GetID());
    session->Commit();
    const QVariant group(agents->GetID().toInt());

    Open(1, group);
    EXPECT_EQ(Names(), (QStringList{"АЛЬФА"}));
    // List 13 is the reverse of list 1: the same group, but the organisation outside it.
    Open(13, group);
    EXPECT_EQ(Names(), (QStringList{"БЕТА"}));
    // Here the filter is 10, the number given to the group when it was created, and not its
    // identifier.
    Open(5, QVariant(10));
    EXPECT_EQ(Names(), (QStringList{"АЛЬФА"}));
    // List 9 takes a part of the name: "ет" finds "БЕТА", whatever the letter case.
    Open(9, QStringLiteral("ет"));
    EXPECT_EQ(Names(), (QStringList{"БЕТА"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    for (TPDObject *o : std::initializer_list<TPDObject *>{a, b, agents})
        o->Free();
}

TEST_F(OrgList, ExportedFileOfTheListImportsIntoAnotherDatabase)
{
    TpdOrg *a = NewOrg(QStringLiteral("Альфа"), QStringLiteral("100"));
    Refer(a->GetID(), Root);
    NewValue(a->GetID(), InitialParam(QStringLiteral("UNN")), QStringLiteral("190"));
    session->Commit();

    Open();
    ASSERT_TRUE(form->ListController().LocateID(QVariant(a->GetID().toInt())));
    const QString base = files.filePath(QStringLiteral("orgs"));
    // The name is passed without an extension; the export adds ".xml", as the file check and the
    // hint both show.
    form->ExportXml(base);
    ASSERT_TRUE(QFile::exists(base + QStringLiteral(".xml")));
    EXPECT_EQ(hints.value(0), QStringLiteral("Экспорт в XML|Сохранено в ") + base + QStringLiteral(".xml|1"));

    // Importing into the database the file came from finds the organisation there: 1 in the file,
    // 0 added.
    form->ImportXml(base + QStringLiteral(".xml"));
    EXPECT_EQ(hints.value(1), QStringLiteral("Импорт организации|Всего организаций 1\r\nДобавлено новых 0|1"));

    QFile file(base + QStringLiteral(".xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TSDSession *other = OpenOtherDatabase();
    // The second database does not have the organisation, so the same file now adds 1. It is then
    // looked up by its code "100", and its name and parameter value are compared with the source.
    EXPECT_EQ(ImportOrgsXml(other, file.readAll()).added, 1);
    TpdOrg *copy = TFWObject::Create<TpdOrg>(other);
    ASSERT_TRUE(copy->LoadByKod(QStringLiteral("100")));
    EXPECT_EQ(copy->Name(), QStringLiteral("АЛЬФА"));
    EXPECT_EQ(copy->UNN(), QStringLiteral("190"));
    copy->Free();
    a->Free();
}

TEST_F(OrgList, GroupParameterAndAttachmentBooksOpenFromTheirNodesAndShowTheirRows)
{
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num in (6001, 6004, 6056, 6117)")), 4);
    for (const char *name : {"TFormOrgTree", "TFormOrgParams", "TFormOrgParamsAndTree"}) {
        EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("form = '%1'").arg(QLatin1String(name))), 1) << name;
        // The form class is found by the name stored in the tree, as text; a name that is not
        // registered gives null, and the test stops before using it.
        const TFormClass *formClass = FindFormClass(QLatin1String(name));
        ASSERT_NE(formClass, nullptr) << name;
        params.Session = session;
        TFormBaseDB *created = TFormBaseDB::CreateWithParams(*formClass, &params, QStringLiteral("DEF"), session);
        created->setAttribute(Qt::WA_DeleteOnClose, false);
        std::unique_ptr<TFormBaseCxGrid> book(static_cast<TFormBaseCxGrid *>(created));
        book->show();
        // The test adds no rows, so what the books show comes with the database itself.
        EXPECT_GT(book->ListController().GridDataSet()->RecordCount(), 0) << name;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OrgList, ALinkedDuplicateLosesItsValuesAndPointsToTheCurrentOrganisation)
{
    TpdOrg *main = NewOrg(QStringLiteral("Главная"));
    TpdOrg *dup = NewOrg(QStringLiteral("Дубль"));
    const TObjectID unn = InitialParam(QStringLiteral("UNN"));
    // The user name makes the value a closed one, to check that linking removes such values as
    // well.
    NewValue(dup->GetID(), unn, QStringLiteral("1"), QStringLiteral("IVAN"));
    session->Commit();
    // Stands in for the selection dialog: it checks the book, the list number and the filter, then
    // answers with the duplicate. It refers to local variables, so it has to be reset before the
    // test ends.
    SetOrgReferencePick([&](int book, TSelectParams &pick) {
        EXPECT_EQ(book, 6001);
        EXPECT_EQ(pick.ListNumber, 100);
        EXPECT_EQ(pick.FilterValue.toLongLong(), main->GetID().toInt());
        pick.KeyValue = QVariant(dup->GetID().toInt());
        return true;
    });
    Open();
    // The current row is the organisation that stays; the one picked in the handler becomes its
    // duplicate and gets link_id.
    ASSERT_TRUE(form->ListController().LocateID(QVariant(main->GetID().toInt())));
    form->LinkMenu()->findChild<QAction *>(QStringLiteral("pmAddLink"))->trigger();
    SetOrgReferencePick(nullptr);
    EXPECT_EQ(Rows(QStringLiteral("org"), QStringLiteral("link_id = ") + IDToStr(main->GetID())), 1);
    EXPECT_EQ(Rows(QStringLiteral("org_params_values"), QStringLiteral("org_id = ") + IDToStr(dup->GetID())), 0)
        << "closed values go too";
    main->Free();
    dup->Free();
}

TEST_F(OrgList, ParameterDefinitionsAreAReferenceBookWhoseNewRowsTakeItsInsertState)
{
    params.Session = session;
    TFormBaseDB *created =
        TFormBaseDB::CreateWithParams(TFormOrgParams::Class(), &params, QStringLiteral("DEF"), session);
    created->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<TFormOrgParams> book(static_cast<TFormOrgParams *>(created));
    book->show();
    EXPECT_GE(book->Grid()->FindColumn(QStringLiteral("ConditionIconIndex")), 0) << "the state column";
    book->InsertExecute();
    TDataSet *data = book->ListController().GridDataSet();
    // The fields are written next, which needs the dataset in insert state, so a failure here ends
    // the test.
    ASSERT_EQ(data->State(), TDataSetState::Insert);
    // The state "Добавлен" of node 6056.
    EXPECT_EQ(StrToID(data->FieldByName(QStringLiteral("ConditionID"))->AsString()), TObjectID::fromInt(-60562));
    // Just the name is filled in. The state was set on insertion, and the code must be supplied by
    // the time the row is stored.
    data->FieldByName(QStringLiteral("NameRus"))->SetAsString(QStringLiteral("Новый параметр"));
    data->Post();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Rows(QStringLiteral("org_params"),
                   QStringLiteral("name_rus = 'Новый параметр' and condition_id = -60562 and kod is not null")),
              1)
        << "stored with its state and, without a code of its own, its identifier as code";
}
