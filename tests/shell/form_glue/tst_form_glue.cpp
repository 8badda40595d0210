// The forms' hooks into the logged-in session on Firebird: the edit runner's
// rights, the owner condition and the values of the list forms, the select
// runner of the name lists and lookups, the form folder's writer, the exchange
// archive's question, and their removal at log-out.
#include "../../forms/forms_fixture.h"
#include "schema_fixture.h"
#include "shell_login_steps.h"

#include "editors/qrb_reference_edits.h"
#include "form_base_db.h"
#include "fw_exchange_db.h"
#include "list_settings.h"
#include "script/shared_data.h"
#include "list/list_services.h"
#include "proc_operations_params.h"
#include "reference_pickers.h"
#include "select_builders.h"
#include "session/shell_constants.h"
#include "form_glue/shell_form_glue.h"
#include "login/shell_login.h"
#include "shell_module.h"
#include "shell_schema.h"
#include "session/shell_state.h"
#include "tree/shell_task_tree.h"
#include "tree/shell_tree_rights.h"
#include "shell_users.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// ANNA (in group CASHIERS), BORIS, VERA and the administrator; the nodes
//   8200 "Касса": CASHIERS enabled, only own records, no additional rights
//   8201 "Банк": CASHIERS enabled; ANNA read and write, BORIS read; the
//                node hides its toolbar and has a filter of its own
//   8202 "Склад": CASHIERS enabled and node administrator, EVERYONE read;
//                ADMINISTRATORS enabled, EVERYONE read
// and a table of documents, one owned by each user.
class FormGlueTest : public SchemaTest
{
protected:
    void RegisterModules() override
    {
        RegisterShellModule();
        // The rights below stand alone: a new database's administrators'
        // rights on the root would decide every node.
        QString script = QStringLiteral("DELETE FROM tree_rights_add;\nDELETE FROM tree_rights;\n");
        // VERA's row was written by BORIS.
        for (const auto &[id, name, type, owner] :
             {std::tuple{10, "ANNA", "0", "ANNA"}, std::tuple{11, "BORIS", "0", "BORIS"},
              std::tuple{12, "VERA", "0", "BORIS"}, std::tuple{20, "CASHIERS", "1", "ADMINISTRATOR"}}) {
            script += QStringLiteral("INSERT INTO user_groups (group_id, owner, name, ftype, status) "
                                     "VALUES (%1, '%2', '%3', '%4', 0);\n")
                          .arg(id)
                          .arg(QLatin1String(owner), QLatin1String(name), QLatin1String(type));
        }
        script += QStringLiteral("INSERT INTO user_group_members (id, group_id, member_id) VALUES (10, 20, 10);\n");
        script += TreeNodeInsertSQL(200, TreeRootID, QStringLiteral("Касса"), QString(), QString(), 8200, 1)
                  + TreeNodeInsertSQL(201, TreeRootID, QStringLiteral("Банк"), QString(), QString(), 8201, 2)
                  + TreeNodeInsertSQL(202, TreeRootID, QStringLiteral("Склад"), QString(), QString(), 8202, 3);
        script += QStringLiteral("UPDATE tree SET show_toolbar = 1, filter_sql = ' and id > 0' WHERE tree_id = 201;\n");
        script += QStringLiteral(
            "INSERT INTO tree_rights (id, group_id, tree_id, enabled, fadmin, only_own) VALUES (1, 20, 200, '1', '0', '1');\n"
            "INSERT INTO tree_rights (id, group_id, tree_id, enabled, fadmin, only_own) VALUES (2, 20, 201, '1', '0', '0');\n"
            "INSERT INTO tree_rights (id, group_id, tree_id, enabled, fadmin, only_own) VALUES (3, 20, 202, '1', '1', '0');\n"
            "INSERT INTO tree_rights_add (id, parent_id, group_id, r, w) VALUES (1, 2, 10, '1', '1');\n"
            "INSERT INTO tree_rights_add (id, parent_id, group_id, r, w) VALUES (2, 2, 11, '1', '0');\n");
        script += QStringLiteral(
                      "INSERT INTO tree_rights (id, group_id, tree_id, enabled, fadmin, only_own) VALUES (4, %1, 202, '1', '0', '0');\n"
                      "INSERT INTO tree_rights_add (id, parent_id, group_id, r, w) VALUES (3, 3, %2, '1', '0');\n"
                      "INSERT INTO tree_rights_add (id, parent_id, group_id, r, w) VALUES (4, 4, %2, '1', '0');\n")
                      .arg(AdministratorsGroupID)
                      .arg(EveryoneGroupID);
        script += QStringLiteral("CREATE TABLE glue_docs (id integer, name varchar(40), owner varchar(250));\n"
                                 "INSERT INTO glue_docs VALUES (1, 'Приход', 'ANNA');\n"
                                 "INSERT INTO glue_docs VALUES (2, 'Расход', 'BORIS');\n"
                                 "INSERT INTO glue_docs VALUES (3, 'Возврат', 'VERA');\n");
        RegisterSchemaScript(QStringLiteral("test.glue"), 950, script);
    }

    void TearDown() override
    {
        DeveloperMode = false;
        RunLoginCleanups();
        tree.Forget();
        UnregisterSchemaScripts(QStringLiteral("test.glue"));
        SchemaTest::TearDown();
    }

    // What the start-up does for a user after log-in, as far as the forms see it.
    void LogIn(const QString &name) { LogInAsTheStartupDoes(session, tree, name); }

    TFormTreeNode *Node(int num) { return tree.FindByNum(num); }

    // The names of the documents the owner condition of a node lets through,
    // read through the installed select runner.
    QStringList VisibleDocuments(int num)
    {
        const std::unique_ptr<TDataSet> rows =
            OpenSelect(session, QStringLiteral("select name from glue_docs where ") +
                                    ListServices().OwnerFilter(Node(num)) + QStringLiteral(" order by id"));
        QStringList names;
        for (rows->First(); !rows->Eof(); rows->Next())
            names << rows->FieldByName(QStringLiteral("NAME"))->AsString();
        return names;
    }

    TShellTaskTree tree;
};

} // namespace

TEST_F(FormGlueTest, EditRunnerFollowsTheAddAndEditRightsOfTheNode)
{
    LogIn(QStringLiteral("ANNA"));
    ASSERT_EQ(EditRights(), &ShellFormServices());

    // Only own records and no additional rights on "Касса": no adding, nor copying.
    for (int mode : {int(emAdd), int(emCopy)}) {
        TProcOperationsParams operation;
        operation.Session = session;
        operation.Mode = mode;
        operation.TreeNode = Node(8200);
        operation.DialogClass = &TFormBaseDB::Class();
        EXPECT_EQ(RaisedMessage([&] { operation.Execute(); }), QStringLiteral("Нет прав на добавление записи")) << mode;
    }
    // "Банк" lets ANNA write her own records: the add right passes.
    TProcOperationsParams allowed;
    allowed.Mode = emAdd;
    allowed.TreeNode = Node(8201);
    EXPECT_EQ(RaisedMessage([&] { allowed.CheckAddRight(); }), QString());

    // ANNA may read but not change BORIS's records on "Банк": the runner
    // refuses to edit one before it locks anything.
    const std::unique_ptr<TDataSet> vera =
        OpenSelect(session, QStringLiteral("select group_id as id from user_groups where name = 'VERA'"));
    TProcOperationsParams edit;
    edit.Session = session;
    edit.Mode = emEdit;
    edit.Dataset = vera.get();
    edit.TreeNode = Node(8201);
    edit.ObjectClass = &TpdUserGroup::Class();
    edit.DialogClass = &TFormBaseDB::Class();
    EXPECT_EQ(RaisedMessage([&] { edit.Execute(); }), QStringLiteral("Нет прав на редактирование данной записи"));
    EXPECT_EQ(edit.GetObject()->GetOwner(), QStringLiteral("BORIS"));

    const struct
    {
        int node;
        const char *owner;
        bool allowed;
    } edits[] = {
        {8201, "ANNA", true},   {8201, "anna", true},  {8201, "", true},
        {8201, "BORIS", false}, {8200, "BORIS", false}, {8202, "VERA", false},
    };
    for (const auto &edit : edits)
        EXPECT_EQ(EditRights()->HasEditRight(Node(edit.node), QString::fromUtf8(edit.owner)), edit.allowed)
            << edit.node << ' ' << edit.owner;
}

TEST_F(FormGlueTest, OwnerConditionOfAListFollowsTheUsersRights)
{
    LogIn(QStringLiteral("ANNA"));
    EXPECT_EQ(ListServices().OwnerFilter(Node(8200)), QStringLiteral("owner in ('ANNA')"));
    EXPECT_EQ(VisibleDocuments(8200), QStringList{QStringLiteral("Приход")});
    // Read rights for BORIS, and the node's own filter after the owners.
    EXPECT_EQ(ListServices().OwnerFilter(Node(8201)), QStringLiteral("owner in ('ANNA','BORIS') and id > 0"));
    EXPECT_EQ(VisibleDocuments(8201), (QStringList{QStringLiteral("Приход"), QStringLiteral("Расход")}));
    // EVERYONE may be read.
    EXPECT_EQ(VisibleDocuments(8202),
              (QStringList{QStringLiteral("Приход"), QStringLiteral("Расход"), QStringLiteral("Возврат")}));

    EXPECT_EQ(ListServices().CurrentUserName(), QStringLiteral("ANNA"));
    EXPECT_FALSE(ListServices().IsAdministrator());
    EXPECT_FALSE(ListServices().IsTreeNodeAdmin(Node(8200)));
    EXPECT_TRUE(ListServices().IsTreeNodeAdmin(Node(8202)));
    EXPECT_EQ(ListServices().ShowToolbar(Node(8201)), 1);
    EXPECT_EQ(ListServices().ShowToolbar(Node(8200)), 0);

    // The user's values come from the constants of the session.
    SetDateWPeriod(TDateTime::fromDate(QDate(2026, 1, 1)), TDateTime::fromDate(QDate(2026, 3, 31)));
    const TListUserValues values = ListServices().UserValues();
    EXPECT_EQ(values.UserId, TObjectID::fromInt(10));
    EXPECT_EQ(values.PeriodBegin, TDateTime::fromDate(QDate(2026, 1, 1)));
    EXPECT_EQ(values.PeriodEnd, TDateTime::fromDate(QDate(2026, 3, 31)));

    // Developer mode makes anybody an administrator of the lists.
    DeveloperMode = true;
    EXPECT_TRUE(ListServices().DeveloperMode());
    EXPECT_TRUE(ListServices().IsAdministrator());
}

TEST_F(FormGlueTest, AdministratorAddsEverywhereAndSeesWhatTheRightsOpen)
{
    LogIn(QStringLiteral("ADMINISTRATOR"));
    EXPECT_TRUE(ListServices().IsAdministrator());
    EXPECT_TRUE(EditRights()->HasAddRight(Node(8200)));
    EXPECT_TRUE(ListServices().IsTreeNodeAdmin(Node(8200)));
    EXPECT_EQ(VisibleDocuments(8202),
              (QStringList{QStringLiteral("Приход"), QStringLiteral("Расход"), QStringLiteral("Возврат")}));
    // The owner condition is the rights' own, for administrators too: where
    // only another group has rows, the administrator sees his own records.
    EXPECT_EQ(ListServices().OwnerFilter(Node(8200)), QStringLiteral("owner in ('ADMINISTRATOR')"));
}

TEST_F(FormGlueTest, NameListsRunTheirSelectInTheSession)
{
    LogIn(QStringLiteral("ANNA"));
    QStringList ids;
    QStringList names;
    FillStringsFromTable(session, QStringLiteral("TpdUserGroup"), QStringLiteral("name"), QStringLiteral("ftype = '0'"),
                         ids, names);
    EXPECT_TRUE(names.contains(QStringLiteral("BORIS"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("ADMINISTRATOR")));
    EXPECT_FALSE(names.contains(QStringLiteral("CASHIERS")));
    ASSERT_EQ(ids.size(), names.size());
    EXPECT_EQ(ids.at(names.indexOf(QStringLiteral("BORIS"))), IDToStr(TObjectID::fromInt(11)));

    // A session that is not connected gives no rows but the system's message.
    session->Disconnect();
    EXPECT_EQ(RaisedMessage([&] { OpenSelect(session, QStringLiteral("select name from glue_docs")); }),
              QStringLiteral("Нет соединения с базой данных для запроса списка"));
    session->Connect();
}

TEST_F(FormGlueTest, LogOutEndsTheSessionAsAWholeAndTheNextUserStartsAfresh)
{
    LogIn(QStringLiteral("ANNA"));
    ASSERT_NE(SessionServices(), nullptr);
    EXPECT_EQ(SessionUser()->Name(), QStringLiteral("ANNA"));
    EXPECT_NE(SessionConstants(), nullptr);
    EXPECT_NE(UserTreeRights(), nullptr);
    EXPECT_NE(AllTreeRightsAdd(), nullptr);
    EXPECT_EQ(&ListServices(), static_cast<IListServices *>(&ShellFormServices()));
    EXPECT_TRUE(ReferencePickHook);
    EXPECT_TRUE(LookupEditInitHook && LookupEditButtonHook && LookupEditPopupHook);
    EXPECT_EQ(RaisedMessage([] { ReferenceFormServices(); }), QString());
    EXPECT_EQ(ListServices().OwnerFilter(Node(8200)), QStringLiteral("owner in ('ANNA')"));

    // Log-out: the session's services end as one; nothing of ANNA is left.
    RunLoginCleanups();
    EXPECT_EQ(SessionServices(), nullptr);
    EXPECT_EQ(SessionUser(), nullptr);
    EXPECT_EQ(SessionConstants(), nullptr);
    EXPECT_EQ(AllUserGroups(), nullptr);
    EXPECT_EQ(AllUserGroupMembers(), nullptr);
    EXPECT_EQ(UserTreeRights(), nullptr);
    EXPECT_EQ(AllTreeRightsAdd(), nullptr);
    EXPECT_EQ(TaskTreeRoot(), nullptr);
    EXPECT_FALSE(IsAdministrator());
    EXPECT_EQ(EditRights(), nullptr);
    EXPECT_NE(&ListServices(), static_cast<IListServices *>(&ShellFormServices()));
    EXPECT_EQ(ListServices().OwnerFilter(nullptr), QStringLiteral("0=0"));
    EXPECT_EQ(ShellFormServices().CurrentUserName(), QString());
    EXPECT_EQ(ShellFormServices().UserValues().UserId, TObjectID());
    EXPECT_FALSE(ReferencePickHook);
    EXPECT_FALSE(LookupEditInitHook || LookupEditButtonHook || LookupEditPopupHook);
    EXPECT_NE(RaisedMessage([] { ReferenceFormServices(); }), QString());
    EXPECT_EQ(RaisedMessage([&] { OpenSelect(session, QStringLiteral("select name from glue_docs")); }),
              QStringLiteral("Нет соединения с базой данных для запроса списка"));

    // The next user gets a session of his own: his name, his values, his rights.
    LogIn(QStringLiteral("BORIS"));
    ASSERT_NE(SessionServices(), nullptr);
    EXPECT_EQ(SessionUser()->Name(), QStringLiteral("BORIS"));
    EXPECT_EQ(EditRights(), &ShellFormServices());
    EXPECT_EQ(ListServices().CurrentUserName(), QStringLiteral("BORIS"));
    EXPECT_EQ(ListServices().UserValues().UserId, TObjectID::fromInt(11));
    EXPECT_FALSE(ListServices().OwnerFilter(Node(8201)).contains(QStringLiteral("ANNA")))
        << ListServices().OwnerFilter(Node(8201)).toStdString();
    EXPECT_FALSE(ListServices().IsTreeNodeAdmin(Node(8202))) << "ANNA's group administers it, BORIS's does not";
}

TEST_F(FormGlueTest, AFormFolderGivenUpIsStoredForTheUserAndCommitted)
{
    LogIn(QStringLiteral("ANNA"));
    QTemporaryDir dir;
    QFile plainFile(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    const QString savedFolder = FormFolder;
    const auto restoreFolder = qScopeGuard([&savedFolder] { FormFolder = savedFolder; });
    FormFolder = plainFile.fileName();
    QStringList messages;
    SetFormMessageHook([&messages](const QString &text) { messages << text; });
    const QString error = RaisedMessage([] { GetGridLayoutFileName(QStringLiteral("TFormGlueTest")); });
    SetFormMessageHook(nullptr);

    EXPECT_FALSE(error.isEmpty());
    // The folder the forms fell back on is the user's from now on.
    EXPECT_NE(FormFolder, plainFile.fileName());
    EXPECT_EQ(GetFormFolder(), FormFolder);
    EXPECT_EQ(Rows(QStringLiteral("constants"), QStringLiteral("kod = 'FORM_FOLDER' and user_id = 10")), 1);
}

TEST_F(FormGlueTest, ExchangeArchiveOfAnExistingNameIsOverwrittenOnlyAfterAsking)
{
    LogIn(QStringLiteral("ANNA"));
    QTemporaryDir dir;
    SetExchangeDatabase(nullptr, dir.path() + QLatin1Char('/'));
    const auto writeFile = [&dir](const QString &name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
    };
    writeFile(QStringLiteral("expimp.gdb"));
    writeFile(QStringLiteral("day.zip"));

    dialogs.answers = {mrYes};
    const QString archive = BackupExchangeDatabase(dir.path(), true, QStringLiteral("day"));
    SetExchangeDatabase(nullptr, QString());

    EXPECT_EQ(archive, dir.filePath(QStringLiteral("day.zip")));
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions.first().endsWith(QStringLiteral("day.zip существует. Перетереть?")))
        << dialogs.questions.first().toStdString();
    EXPECT_EQ(dialogs.defaults, QList<int>{mbNo});
    EXPECT_GT(QFileInfo(archive).size(), 4) << "the archive, not the old file";
}
