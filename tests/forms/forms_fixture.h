#pragma once

#include "form_base.h"
#include "form_class.h"
#include "form_services.h"
#include "fw_user_dialogs.h"
#include "rs_reg_data.h"
#include "modal_run.h"
#include "scripted_dialogs.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

// The message of the error a call raises; empty when it raises none.
inline QString RaisedMessage(const std::function<void()> &f)
{
    // Only Exception is caught; another type passes on to the caller. An Exception with an empty
    // message looks the same as no error.
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

// A form class known only by its name and parent, as the registry sees it.
class NamedFormClass : public TFormClass
{
public:
    NamedFormClass(QString name, const TFormClass *parent) : m_name(std::move(name)), m_parent(parent) {}
    QString ClassName() const override { return m_name; }
    const TFormClass *ParentClass() const override { return m_parent; }
    int GetTreeID() const override { return 0; }
    QString GetPackageName() const override { return QString(); }
    QString GetRevision() const override { return QString(); }

protected:
    // No form can be created from this class, so it serves only for questions about name and
    // ancestry.
    TFormBase *NewInstance(QWidget *) const override { return nullptr; }

private:
    QString m_name;
    const TFormClass *m_parent;
};

// A task-tree node held in memory.
class FakeTreeNode : public TFormTreeNode
{
public:
    // The id, number, parent and help are fixed here; the public fields start empty and may be
    // changed at any time.
    FakeTreeNode(qint64 id, int num, FakeTreeNode *parent, QString help = QString())
        : m_id(TObjectID::fromInt(id)), m_num(num), m_parent(parent), m_help(std::move(help))
    {
    }
    TObjectID ID() const override { return m_id; }
    int Num() const override { return m_num; }
    QString Form() const override { return form; }
    QString Dll() const override { return dll; }
    QString HelpURL() const override { return m_help; }
    QString FilterName() const override { return filterName; }
    void SetFilterName(const QString &value) override { filterName = value; }
    TFormTreeNode *Parent() const override { return m_parent; }
    QString Name() const override { return name; }
    TObjectID ConditionID() const override { return conditionId; }

    QString name;
    TObjectID conditionId;
    QString form;
    QString dll;
    QString filterName;

private:
    TObjectID m_id;
    int m_num;
    FakeTreeNode *m_parent;
    QString m_help;
};

// The user's constants and tree as a test sets them.
class FakeFormServices : public IFormServices
{
public:
    int GetStyleController() override { return style; }
    void SetStyleController(int scheme) override
    {
        style = scheme;
        // Counts a write even when the value stays the same, so a test can detect needless ones.
        ++styleWrites;
    }
    QString GetUserConstStr(const QString &name) override
    {
        // An unknown name gives a null string and, unlike indexing, adds no entry to the map.
        auto it = constants.find(name);
        return it == constants.end() ? QString() : it->second;
    }
    TFormTreeNode *RootTreeNode() override { return root; }
    TFormTreeNode *FindTreeNodeByNum(int num) override
    {
        // Searches the map by key alone: a node reachable from root is not found unless it is also
        // entered here, and its own Num() is not compared.
        auto it = nodes.find(num);
        return it == nodes.end() ? nullptr : it->second;
    }

    int style = 0;
    int styleWrites = 0;
    std::map<QString, QString> constants;
    TFormTreeNode *root = nullptr;
    std::map<int, TFormTreeNode *> nodes;
};

// Forms keep their state in a temporary store with the test's services.
class FormsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rsSetRegistryFolder(dir.path());
        SetFormServices(&services);
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\tester");
        UseDefaultSettings = false;
        SetFormMessageHook([this](const QString &text) { messages.append(text); });
    }
    void TearDown() override
    {
        // The hook captures the fixture and the services are its member, so both are detached
        // before it is destroyed.
        SetFormMessageHook(nullptr);
        SetFormServices(nullptr);
        rsSetRegistryFolder(QString());
        // Undoes a test that switched this global on, so that the next one is not affected.
        UseDefaultSettings = false;
    }

    QTemporaryDir dir;
    FakeFormServices services;
    QStringList messages;
};
