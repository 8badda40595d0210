#pragma once

// The reference books on an embedded database as the program wires them at
// log-in: the task tree of the new database serves the forms, the user and
// their constants are loaded and the shell's glue installs the pickers' list
// forms, the select runner and the rest of the forms' hooks.

#include "org_fixture.h"

#include "form_services.h"
#include "script/shared_data.h"
#include "rs_reg_data.h"
#include "session/shell_constants.h"
#include "form_glue/shell_form_glue.h"
#include "login/shell_login.h"
#include "shell_login_steps.h"
#include "tree/shell_task_tree.h"
#include "tree/shell_tree_rights.h"
#include "shell_users.h"

#include <QDir>
#include <QTemporaryDir>

class LoggedInRefTest : public OrgTest
{
protected:
    void SetUp() override
    {
        OrgTest::SetUp();
        // Installed once by the shell module: a test that replaces them must put them back.
        ASSERT_NE(TreeRightsServices(), nullptr) << "an earlier test left the shell's tree rights uninstalled";
        ASSERT_TRUE(registryDir.isValid());
        rsSetRegistryFolder(registryDir.path());
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\ADMINISTRATOR");
        FormFolder = registryDir.filePath(QStringLiteral("Forms"));
        QDir().mkpath(FormFolder);
        SetExceptionHandler([this](const QString &message) { errors << message; });
        SetFormMessageHook([this](const QString &text) { errors << text; });
        SetFormServices(&tree);
        LogIn(QStringLiteral("ADMINISTRATOR"));
    }

    void TearDown() override
    {
        RunLoginCleanups();
        tree.Forget();
        SetFormServices(nullptr);
        SetFormMessageHook(nullptr);
        SetExceptionHandler(nullptr);
        FormFolder.clear();
        rsSetRegistryFolder(QString());
        OrgTest::TearDown();
    }

    // What the start-up does for a user after log-in, as far as the forms see it.
    void LogIn(const QString &name) { LogInAsTheStartupDoes(session, tree, name); }

    TShellTaskTree tree;
    QTemporaryDir registryDir;
    QStringList errors;
};
