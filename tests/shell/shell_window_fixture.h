/*
 * Puts a main window on a task tree held in memory. MemTaskTree owns the nodes and answers the
 * window's questions from their public fields, which a test can change to steer it. Two child
 * window classes count the calls that reach them. MainWindowTest sets the global folders and
 * dialogs before it creates the window, and destroys the window before it withdraws the dialogs
 * and the program folder.
 */
#pragma once

#include "../forms/forms_fixture.h"
#include "form_base.h"
#include "form_registry.h"
#include "fw_services.h"
#include "fw_user_dialogs.h"
#include "rs_reg_data.h"
#include "scripted_dialogs.h"
#include "main_window/shell_main_window.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A task-tree node held in memory, with the view data the main window reads.
class MemTreeNode : public FakeTreeNode
{
public:
    // A node adds itself to its parent's list, so a tree is built from the root down. The list
    // holds plain pointers and owns nothing.
    MemTreeNode(qint64 id, int num, QString name, MemTreeNode *parent)
        : FakeTreeNode(id, num, parent), name(std::move(name))
    {
        if (parent)
            parent->children << this;
    }

    QString name;
    int image = -1;
    bool filter = false;
    bool allowed = true;
    QList<TFormTreeNode *> children;
};

class MemTaskTree : public ITaskTree
{
public:
    // Set in the body because Add() needs nodes, which is declared after root and would not exist
    // yet in an initializer for root.
    MemTaskTree() { root = Add(-1, 0, QStringLiteral("Корвел"), nullptr); }
    MemTreeNode *Add(qint64 id, int num, const QString &name, MemTreeNode *parent, const QString &form = QString())
    {
        // Held by pointer so that a node keeps its address when the vector grows; parents and
        // callers refer to it.
        nodes.push_back(std::make_unique<MemTreeNode>(id, num, name, parent));
        nodes.back()->form = form;
        return nodes.back().get();
    }
    TFormTreeNode *Root() override { return root; }
    QList<TFormTreeNode *> Children(TFormTreeNode *node) override { return mem(node)->children; }
    QString Name(TFormTreeNode *node) override { return mem(node)->name; }
    int ImageIndex(TFormTreeNode *node) override { return mem(node)->image; }
    bool IsFilterNode(TFormTreeNode *node) override { return mem(node)->filter; }
    bool CanOpen(TFormTreeNode *node) override { return mem(node)->allowed; }

    // Valid only for nodes made by Add(), as the cast is unchecked.
    static MemTreeNode *mem(TFormTreeNode *node) { return static_cast<MemTreeNode *>(node); }

    MemTreeNode *root;
    std::vector<std::unique_ptr<MemTreeNode>> nodes;
};

// A child window for the tests, and one that acts as a grid list form.
class TFormShellTestWindow : public TFormBaseMDI
{
    Q_OBJECT
    FORM_CLASS(TFormShellTestWindow, TFormBaseMDI)

public:
    using TFormBaseMDI::TFormBaseMDI;
    void ActivateFromTree() override { ++activations; }
    int activations = 0;
};

class TFormShellTestList : public TFormBaseMDI, public IMainWindowClient
{
    Q_OBJECT
    FORM_CLASS(TFormShellTestList, TFormBaseMDI)

public:
    using TFormBaseMDI::TFormBaseMDI;
    bool IsGridListForm() const override { return true; }
    bool CommandEnabled(TListCommand command) const override { return command == TListCommand::Refresh; }
    void RunCommand(TListCommand command) override
    {
        if (command == TListCommand::Refresh)
            ++refreshes;
    }
    int refreshes = 0;
};

// A main window over a small tree, with the per-user store and the program
// folder in temporary folders and scripted questions.
class MainWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The form registry outlives the suite, so a class that is already registered is left
        // alone.
        if (!FindFormClass(QStringLiteral("TFormShellTestWindow")))
            RegisterFormClass(TFormShellTestWindow::Class(), QStringLiteral("Окно теста"));
        if (!FindFormClass(QStringLiteral("TFormShellTestList")))
            RegisterFormClass(TFormShellTestList::Class(), QStringLiteral("Список теста"));
    }

    void SetUp() override
    {
        rsSetRegistryFolder(dir.path());
        SetProgramFolder(dir.path());
        SetUserDialogs(&dialogs);
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\tester");
        window = std::make_unique<TMainForm>();
        window->SetTaskTree(&tree);
    }

    void TearDown() override
    {
        // An open window is closed without its question and destroyed while the tree and the
        // dialogs still exist.
        if (window && !window->Closed())
            window->CloseWithoutQuestion();
        window.reset();
        SetUserDialogs(nullptr);
        SetProgramFolder(QString());
    }

    MemTaskTree tree;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> window;
};
