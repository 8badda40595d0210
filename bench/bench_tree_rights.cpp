// The rights editor's columns: a task tree of 5 000 nodes with 20 000 rights
// rows, computed for a user in ten groups, against one pass over the rows
// into a table by node (the least any computation must do).

#include "bench_common.h"

#include "db/db_query.h"
#include "db/db_schema.h"
#include "fw_services.h"
#include "shell_module.h"
#include "session/shell_state.h"
#include "shell_tree.h"
#include "tree/shell_tree_rights.h"
#include "tree/shell_tree_rights_form.h"
#include "shell_users.h"
#include "sql/sd_session.h"

#include <QApplication>
#include <QHash>

namespace {

// Builds a database with Run and CreateData, opens a session on it and loads the rights and the
// task tree before any timing starts. Two computations are then timed over the same loaded rights
// list: a plain pass that files the rows by node and group, and the Build of the columns. The
// second is held to a fixed limit and to a multiple of the first, and the report's exit code
// becomes the program's.
const int Nodes = 5000;
const int RightsRows = 20000;
const int Groups = 30;

// Each statement is committed in a transaction of its own, because Firebird lets later statements
// use a new table only once the transaction that created it has committed.
void Run(TDBConnection &connection, const QString &sql)
{
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(sql);
    query.Execute();
    transaction.Commit();
}

// The shell's tables as a new database has them, then the tree (fifty nodes
// under the root, each later node under an earlier one), the groups with the
// user in every third one, and the rights rows spread over nodes and holders.
void CreateData(const TDBConnectParams &params)
{
    TDBConnection connection;
    connection.Open(params);
    for (const TSchemaScript &script : SchemaScripts()) {
        if (script.module != QLatin1String("shell.users") && script.module != QLatin1String("shell.states") &&
            script.module != QLatin1String("shell.tree"))
            continue;
        for (const QString &statement : SplitSchemaScript(script.text))
            Run(connection, statement);
    }
    // Node i gets identifier 1000 + i. From i = 50 on, integer division puts four nodes in a row
    // under one parent: 50 to 53 under 1000, 54 to 57 under 1001, 4999 under 2237. The parent is
    // always inserted before its child.
    Run(connection, QStringLiteral("execute block as declare i integer = 0; begin "
                                   "while (i < %1) do begin "
                                   "insert into tree (tree_id, parent_id, name, num, forder) values (1000 + :i, "
                                   "iif(:i < 50, -1, 1000 + (:i - 50) / 4), 'Узел ' || :i, :i, :i); "
                                   "i = i + 1; end end")
                        .arg(Nodes));
    // The user is 10 and the groups are 100 to 129. The test on mod 3 passes for 0, 3 and so on to
    // 27, which gives the ten memberships; another value of Groups changes that number.
    Run(connection,
        QStringLiteral("execute block as declare i integer = 0; begin "
                       "insert into user_groups (group_id, name, ftype, status) values (10, 'ANNA', '0', 0); "
                       "while (i < %1) do begin "
                       "insert into user_groups (group_id, name, ftype, status) values (100 + :i, "
                       "'G' || :i, '1', 0); "
                       "if (mod(:i, 3) = 0) then insert into user_group_members (id, group_id, member_id) "
                       "values (100 + :i, 100 + :i, 10); "
                       "i = i + 1; end end")
            .arg(Groups));
    // 7 shares no factor with 30, nor 13 with 5000, so the rows reach every group and every node,
    // four to a node. Rows i and i + 15000 repeat a pair: 0 and 15000 both give group 100 on node
    // 1000.
    Run(connection, QStringLiteral("execute block as declare i integer = 0; begin "
                                   "while (i < %1) do begin "
                                   "insert into tree_rights (id, group_id, tree_id, enabled, fadmin, only_own) values "
                                   "(1000 + :i, 100 + mod(:i * 7, %2), 1000 + mod(:i * 13, %3), '1', '0', '0'); "
                                   "i = i + 1; end end")
                        .arg(RightsRows)
                        .arg(Groups)
                        .arg(Nodes));
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform while QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TBenchReport report(QStringLiteral("Настройка прав: 5 000 узлов, 20 000 строк прав"));
    QTemporaryDir programDir;
    SetProgramFolder(programDir.path());
    RegisterShellModule();
    TBenchDatabase db;
    CreateData(db.Params());

    TSDSession *session = BenchOpenSession(db.Params());
    SetMainSession(session);
    int code = 0;
    {
        SetSessionUser(TPDObject::CreateByKeyValue<TpdUserGroup>(session, QStringLiteral("ADMINISTRATOR")));
        LoadTreeRights(session);
        LoadTaskTree(session);
        TaskTreeRoot()->LoadSubtree();
        TFWPtr<TpdUserGroup> user(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(10)));
        TpdTreeRightsList *rights = UserTreeRights();

        // The table is local to the lambda, so each run fills an empty one. A repeated pair
        // replaces the earlier entry: 20 000 rows leave 15 000 entries.
        const double baseline = BenchBestSeconds(5, [&] {
            QHash<qint64, QHash<qint64, TpdTreeRights *>> byNode;
            for (int i = 0; i < rights->GetCount(); ++i)
                byNode[rights->GetItem(i)->TreeId().toInt()].insert(rights->GetItem(i)->GroupId().toInt(),
                                                                    rights->GetItem(i));
        });
        TTreeRightsColumns columns;
        const double built = BenchBestSeconds(5, [&] { columns.Build(TaskTreeRoot(), user.get(), rights, true); });
        report.Note(QStringLiteral("строки прав: ") + QString::number(rights->GetCount()), 0, QString());
        report.Note(QStringLiteral("один проход со строками в таблицу по узлу"), baseline);
        report.Limit(QStringLiteral("колонки всего дерева для пользователя"), built, 0.5);
        // The floor keeps a tiny baseline from inflating the ratio: 0.00002 s counts as 0.0001 s.
        report.Ratio(QStringLiteral("колонки против одного прохода"), built, std::max(baseline, 1e-4), 20);
        code = report.ExitCode();
        ClearSessionState();
    }
    // The block above has already destroyed user and columns; the main session is unset before
    // Free so that it doesn't keep pointing at a freed object.
    SetMainSession(nullptr);
    session->Free();
    TSDIBObjectFactory::ReleaseInstance();
    SetProgramFolder(QString());
    return code;
}
