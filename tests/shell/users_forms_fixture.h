/*
 * Runs the shell's user, group and rights forms in a test process with nobody at the screen. SetUp
 * stores an administrator and logs her in, so the rows made by AddRow and the forms shown by Open
 * share one session. PromptScript answers modal prompts from a timer while the test's own call is
 * blocked. Some writes go through the session and some through direct SQL, so the object cache is
 * cleared where the two could differ. TearDown takes back the globals that SetUp pointed at
 * members of the fixture.
 */
#pragma once

// The administrator's forms of users, groups and rights on Firebird with the
// schema a new database gets: the employees' tables of the reference books
// as far as the users list reads them, list services of the shell's state,
// scripted answers and scripted prompts.

#include "schema_fixture.h"

#include "../forms/forms_fixture.h"
#include "form_small_dialogs.h"
#include "fw_errors.h"
#include "list/list_services.h"
#include "modal_run.h"
#include "rs_reg_data.h"
#include "script/shared_data.h"
#include "shell_module.h"
#include "session/shell_state.h"
#include "shell_tree.h"
#include "tree/shell_tree_rights.h"
#include "shell_users.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

// Answers the one-value prompts that open one after another: a text typed
// and OK, or a null text for Cancel. Records each prompt's caption and
// whether it echoed "*".
class PromptScript
{
public:
    explicit PromptScript(QStringList answers) : m_answers(std::move(answers))
    {
        // A modal prompt runs its own event loop inside the call that opened it, and this timer
        // still ticks there. The script must therefore exist before that call is made.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
        m_timer.start();
    }

    QStringList captions;
    // Stays true when no prompt was seen, so check it together with captions.
    bool allMasked = true;

private:
    void Step()
    {
        auto *prompt = qobject_cast<TFormBaseParameter *>(QApplication::activeModalWidget());
        // One prompt can be active for several ticks. Comparing with m_last keeps it from using up
        // a second answer, for instance when OK leaves it open. The QPointer becomes null once the
        // prompt is destroyed, so a later prompt at the same address still counts as new. With no
        // answers left a prompt is neither recorded nor closed.
        if (!prompt || !prompt->isVisible() || prompt == m_last || m_answers.isEmpty())
            return;
        m_last = prompt;
        captions << prompt->windowTitle();
        allMasked = allMasked && prompt->edParam->echoMode() == QLineEdit::Password;
        const QString answer = m_answers.takeFirst();
        // Null and empty differ here: QString() cancels, while an empty but non-null text is typed
        // and confirmed with OK.
        if (answer.isNull()) {
            prompt->reject();
            return;
        }
        prompt->edParam->setText(answer);
        prompt->btnOkClick();
    }

    QStringList m_answers;
    QPointer<TFormBaseParameter> m_last;
    QTimer m_timer;
};

class ShellListServices : public IListServices
{
public:
    QString CurrentUserName() override { return SessionUser() ? SessionUser()->Name() : QString(); }
    // The leading :: picks the global function; without it the method would call itself without
    // end.
    bool IsAdministrator() override { return ::IsAdministrator(); }
    bool IsTreeNodeAdmin(TFormTreeNode *) override { return nodeAdmin; }
    bool DeveloperMode() override { return false; }
    // A condition true for every row, so the owner does not narrow a list.
    QString OwnerFilter(TFormTreeNode *) override { return QStringLiteral("0=0"); }
    int ShowToolbar(TFormTreeNode *) override { return 0; }
    TListUserValues UserValues() override { return {}; }

    bool nodeAdmin = false;
};

class UsersFormsTest : public SchemaTest
{
protected:
    void RegisterModules() override
    {
        RegisterShellModule();
        // Employee 7 points at person 1 and department 1, so a join from employes finds exactly
        // one name in each table.
        RegisterSchemaScript(QStringLiteral("test.employees"), 950, QStringLiteral(R"(
CREATE TABLE people (id NUMERIC(18,0) NOT NULL PRIMARY KEY, name VARCHAR(250));
CREATE TABLE pdr (pdr_id NUMERIC(18,0) NOT NULL PRIMARY KEY, name VARCHAR(250));
CREATE TABLE employes (id NUMERIC(18,0) NOT NULL PRIMARY KEY, people_id NUMERIC(18,0), pdr_id NUMERIC(18,0));
INSERT INTO people (id, name) VALUES (1, 'Иванов И.И.');
INSERT INTO pdr (pdr_id, name) VALUES (1, 'Бухгалтерия');
INSERT INTO employes (id, people_id, pdr_id) VALUES (7, 1, 1);
)"));
    }

    void SetUp() override
    {
        SchemaTest::SetUp();
        ASSERT_TRUE(files.isValid());
        rsSetRegistryFolder(files.path());
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\tester");
        // The services and the handler below refer to this fixture, so TearDown has to reset both
        // before it is destroyed.
        SetListServices(&services);
        SetExceptionHandler([this](const QString &message) { errors << message; });
        savedFormFolder = FormFolder;
        FormFolder = files.path();
        area.show();
        // The session's own user, an administrator: rows stored in the
        // session carry his name as their owner.
        AddRow(QStringLiteral("ANNA"), false, {EveryoneGroupID, AdministratorsGroupID});
        // Must follow AddRow: the user is looked up by name among the stored rows, and the lists
        // of groups and members are created here.
        LogIn(QStringLiteral("ANNA"));
    }

    void TearDown() override
    {
        // The forms go first, while the session and the list services they were opened with are
        // still there.
        qDeleteAll(area.subWindowList());
        FormFolder = savedFormFolder;
        SetExceptionHandler(nullptr);
        SetListServices(nullptr);
        ClearSessionState();
        UnregisterSchemaScripts(QStringLiteral("test.employees"));
        SchemaTest::TearDown();
    }

    void LogIn(const QString &name)
    {
        ObjectCacheClear();
        SetSessionUser(TPDObject::CreateByKeyValue<TpdUserGroup>(session, name));
        SetAllUserGroups(TpdUserGroupList::CreateEvery(session));
        SetAllUserGroupMembers(TpdUserGroupMemberList::CreateAll(session));
    }

    // A committed user (with a password) or group, in the groups given.
    qint64 AddRow(const QString &name, bool group = false, const QList<qint64> &groups = {}, int canChangePass = 1,
                  const QString &owner = QStringLiteral("ANNA"))
    {
        TFWPtr<TpdUserGroup> row(TFWObject::Create<TpdUserGroup>(session));
        row->SetName(name);
        row->SetGType(group ? UserTypeGroup : UserTypeUser);
        if (!group)
            row->SetNewPassword(QStringLiteral("pw"));
        row->SetCanChangePass(canChangePass);
        row->Save();
        const qint64 id = row->GetID().toInt();
        TFWPtr<TpdUserGroupMemberList> members(TpdUserGroupMemberList::CreateAll(session));
        for (qint64 groupId : groups) {
            TFWPtr<TpdUserGroup> parent(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(groupId)));
            members->AddMembership(parent.get(), row.get(), true);
        }
        // Committed before the direct update, which works outside this session and needs to find
        // the row.
        session->Commit();
        Direct(QStringLiteral("update user_groups set owner = %1 where group_id = %2").arg(SQLQuoted(owner)).arg(id));
        // The owner was written behind the session's back.
        ObjectCacheClear();
        return id;
    }

    TpdUserGroup *Fresh(qint64 id)
    {
        // Without this the object could come from the cache and hide what another path wrote to
        // the row.
        ObjectCacheClear();
        return TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(id));
    }

    QString Stored(qint64 id, const QString &column)
    {
        // The column name goes into the statement as it is, so pass only a plain column or
        // expression.
        return Scalar(QStringLiteral("select %1 from user_groups where group_id = %2").arg(column).arg(id)).toString();
    }

    bool Member(qint64 group, qint64 member)
    {
        return Rows(QStringLiteral("user_group_members"),
                    QStringLiteral("group_id = %1 and member_id = %2").arg(group).arg(member)) == 1;
    }

    // A shown child window of the form class for the node.
    template<class F>
    F *Open(FakeTreeNode &node, int listNumber = -1)
    {
        QPointer<TFormBase> form = F::Class().CreateMDI(&area, &node, session);
        auto *typed = qobject_cast<F *>(form.data());
        // The number is set before show, so the form already has it when it appears; -1 leaves the
        // form's own number.
        if (typed && listNumber >= 0)
            SetListNumber(typed, listNumber);
        form->show();
        return typed;
    }

    template<class F>
    static void SetListNumber(F *form, int number)
    {
        // Forms without such a list controller still compile, and for them the number is silently
        // ignored.
        if constexpr (requires { form->ListController().ListNumber; })
            form->ListController().ListNumber = number;
    }

    QTemporaryDir files;
    QMdiArea area;
    ShellListServices services;
    QStringList errors;
    QString savedFormFolder;
};
