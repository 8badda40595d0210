/*
 * Prepares a complete main window over a small task tree in a Firebird schema, so that tests can
 * run tree commands and look at both the window and the stored rows. The rows are registered as a
 * schema script before the base class sets up the database; SetUp then redirects folders and
 * messages, builds the window and logs in. Tests select a node, trigger a command by name and read
 * the tables. Errors and balloons are collected in two lists. TearDown undoes the global settings,
 * which would otherwise reach the next test.
 */
#pragma once

// The main window over a task tree on Firebird, with the tree's pop-up
// commands installed: users ANNA (in group A) and BORIS, the administrator,
// record states of node 8001 and the tree
//   root -1 ─┬─ 100 Касса ─┬─ 101 ПКО (8001, state PAID) ── 102 ПКО за день (8002)
//            │             └─ 103 РКО (8003)
//            └─ 104 Банк (8004)
// with the rights rows 1: A on 100 administering, 2: A on 101 administering
// with additional rights BORIS read and C read+write, 3: A on 103 and 4: A
// on 104 not administering.

#include "form_nodes.h"
#include "schema_fixture.h"
#include "shell_login_steps.h"
#include "state_doc.h"

#include "fw_services.h"
#include "rs_reg_data.h"
#include "script/shared_data.h"
#include "main_window/shell_main_window.h"
#include "shell_module.h"
#include "shell_schema.h"
#include "session/shell_state.h"
#include "tree/shell_task_tree.h"
#include "shell_tree.h"
#include "tree/shell_tree_edit.h"
#include "tree/shell_tree_rights.h"
#include "shell_users.h"

#include <QAction>
#include <QLocale>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

class TreeEditTest : public SchemaTest
{
protected:
    // Collects all test data in one script. The existing rights are deleted first, additional rows
    // before the rows they belong to, so that only the rows listed above apply.
    void RegisterModules() override
    {
        RegisterShellModule();
        UnregisterShippedFormNodes();
        QString script = QStringLiteral("DELETE FROM tree_rights_add;\nDELETE FROM tree_rights;\n");
        for (const auto &[id, name, type] : {std::tuple{10, "ANNA", "0"}, std::tuple{11, "BORIS", "0"},
                                             std::tuple{20, "A", "1"}, std::tuple{22, "C", "1"}})
            script +=
                QStringLiteral("INSERT INTO user_groups (group_id, name, ftype, status) VALUES (%1, '%2', '%3', 0);\n")
                    .arg(id)
                    .arg(QLatin1String(name), QLatin1String(type));
        script += QStringLiteral("INSERT INTO user_group_members (id, group_id, member_id) VALUES (10, 20, 10);\n");
        // The states and the icon are inserted ahead of the nodes that refer to them: 101 uses
        // state 900 and icon 7. The trailing 1 makes state 901 the automatic one. Siblings are
        // ordered by number, and fractions are allowed: 101 has 2.5 and so comes before 103 with
        // 3.
        script +=
            ConditionInsertSQL(900, 8001, QStringLiteral("Оплачен"), QStringLiteral("PAID"), 0, 0) +
            ConditionInsertSQL(901, 8001, QStringLiteral("Проведён"), QStringLiteral("AUTO"), 0, 0, 1) +
            QStringLiteral("INSERT INTO icon (icon_id, description) VALUES (7, 'папка');\n") +
            TreeNodeInsertSQL(100, TreeRootID, QStringLiteral("Касса"), QString(), QString(), 0, 1, QString(), 7) +
            TreeNodeInsertSQL(101, 100, QStringLiteral("ПКО"), QStringLiteral("sprstd_.bpl"),
                              QStringLiteral("TFormPko"), 8001, 2.5, QStringLiteral("приход"), 7, 900,
                              QStringLiteral("DAY")) +
            TreeNodeInsertSQL(102, 101, QStringLiteral("ПКО за день"), QString(), QString(), 8002, 1) +
            TreeNodeInsertSQL(103, 100, QStringLiteral("РКО"), QString(), QString(), 8003, 3) +
            TreeNodeInsertSQL(104, TreeRootID, QStringLiteral("Банк"), QString(), QString(), 8004, 2);
        // The rows belong to group A (20), so ANNA has these rights through her membership, while
        // BORIS appears only as an additional reader on row 2.
        const auto right = [&](int id, int node, char admin) {
            script += QStringLiteral("INSERT INTO tree_rights (id, group_id, tree_id, enabled, fadmin, only_own) "
                                     "VALUES (%1, 20, %2, '1', '%3', '0');\n")
                          .arg(id)
                          .arg(node)
                          .arg(QChar::fromLatin1(admin));
        };
        right(1, 100, '1');
        right(2, 101, '1');
        right(3, 103, '0');
        right(4, 104, '0');
        script += QStringLiteral(
            "INSERT INTO tree_rights_add (id, parent_id, group_id, r, w) VALUES (1, 2, 11, '1', '0');\n"
            "INSERT INTO tree_rights_add (id, parent_id, group_id, r, w) VALUES (2, 2, 22, '1', '1');\n");
        // Documents with a record state listed by node 8001: one without a
        // state, one in the automatic state.
        script +=
            QStringLiteral("CREATE TABLE statedoc (id NUMERIC(18,0) NOT NULL PRIMARY KEY, name VARCHAR(100), "
                           "condition_id NUMERIC(18,0), owner VARCHAR(50), changetime TIMESTAMP);\n"
                           "INSERT INTO statedoc (id, name, owner) VALUES (1, 'Док 1', 'ANNA');\n"
                           "INSERT INTO statedoc (id, name, condition_id, owner) VALUES (2, 'Док 2', 901, 'ANNA');\n");
        // The script name is needed again in TearDown to unregister it, so the two must stay
        // equal.
        RegisterSchemaScript(QStringLiteral("test.treeedit"), 950, script);
        RegisterStateDoc();
    }

    void SetUp() override
    {
        SchemaTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The registry folder and the program folder both point to the temporary directory, which
        // keeps what a test writes there apart from the machine's own settings.
        rsSetRegistryFolder(dir.path());
        SetProgramFolder(dir.path());
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\tester");
        // Both handlers capture this fixture, so TearDown has to remove them before it is
        // destroyed. They are set before the window is created, which means messages from its
        // construction are collected too.
        SetExceptionHandler([this](const QString &message) { errors << message; });
        SetTrayHintHandler([this](const QString &title, const QString &text, int kind) {
            notices << QStringLiteral("%1|%2|%3").arg(title, text).arg(kind);
        });
        window = std::make_unique<TMainForm>();
        window->SetTaskTree(&tree);
        editor = InstallTreeEditing(window.get(), &tree);
        // Comes last because LogInAs already needs the window and its task tree.
        LogInAs(AdministratorUserName);
    }

    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        // The window is null if SetUp stopped before creating it. A window still open is closed
        // without its question, which nobody would answer here.
        if (window && !window->Closed())
            window->CloseWithoutQuestion();
        // The window shows the tree, so it is destroyed before the tree forgets its nodes and the
        // global pointers to rights and root are cleared.
        window.reset();
        tree.Forget();
        SetTrayHintHandler(nullptr);
        SetExceptionHandler(nullptr);
        SetUserTreeRights(nullptr);
        SetAllTreeRightsAdd(nullptr);
        SetTaskTreeRoot(nullptr);
        ClearSessionState();
        SetProgramFolder(QString());
        UnregisterSchemaScripts(QStringLiteral("test.treeedit"));
        SchemaTest::TearDown();
    }

    // Tests may call it again to continue as another user. Tree administration is switched by
    // membership in the administrators' group at each login, and the view is reloaded for the new
    // user's rights.
    void LogInAs(const QString &name)
    {
        LogInAsTheStartupDoes(session, tree, name);
        window->EnableTreeAdministration(SessionUser()->InGroup(GroupAdministrators));
        window->LoadTaskTree(TObjectID::fromInt(-1));
    }

    // Selects the view's item of a node.
    void Select(qint64 id)
    {
        // Loads the view for this node first; a node the user may not see has no item, and the
        // check below then reports its identifier.
        window->LoadTaskTree(TObjectID::fromInt(id));
        ASSERT_NE(window->TreeView()->ItemOf(TObjectID::fromInt(id)), nullptr) << id;
        window->TreeView()->setCurrentItem(window->TreeView()->ItemOf(TObjectID::fromInt(id)));
    }

    // A command as the menu runs it: errors go to the handler.
    void Trigger(const char *name)
    {
        QAction *action = window->Action(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        // Triggering a disabled QAction does nothing and reports nothing, so a test would go on as
        // if the command had run.
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }

    QString Stored(qint64 id, const QString &column)
    {
        return Scalar(QStringLiteral("select %1 from tree where tree_id = %2").arg(column).arg(id)).toString();
    }
    // Identifiers of the nodes whose name and parent match, as stored.
    QList<qint64> Named(const QString &name, qint64 parent)
    {
        QList<qint64> ids;
        for (const QVariant &v : Column(QStringLiteral("select tree_id from tree where name = '%1' and parent_id = %2 "
                                                       "order by tree_id")
                                            .arg(name)
                                            .arg(parent)))
            ids << v.toLongLong();
        return ids;
    }
    // Uses a connection of its own, so it sees committed data only and not the pending changes of
    // the session under test. Returns the first column of each row, or an empty list when no row
    // matches.
    QVariantList Column(const QString &sql)
    {
        TDBConnection connection;
        connection.Open(params);
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(sql);
        query.Open();
        QVariantList values;
        while (!query.Eof()) {
            values << query.Value(0);
            query.Next();
        }
        return values;
    }

    // Declared first and therefore destroyed last, after the window and the tree that may still
    // use files in it.
    QTemporaryDir dir;
    TShellTaskTree tree;
    // Declared after tree, so it is destroyed before it even when TearDown did not get that far.
    std::unique_ptr<TMainForm> window;
    TShellTreeEditor *editor = nullptr;
    QStringList errors;
    QStringList notices;
};
