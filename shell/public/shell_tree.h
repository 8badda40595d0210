#pragma once

// The task tree: nodes of table `tree`, each naming the form class and
// package it opens, its record-state filter, script filter and owner
// condition, its picture, help page and order among its siblings.

#include "fw_rights.h"
#include "fw_typed_pdlist.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_checked_mapper.h"
#include "sql/sql_object3.h"

class TpdTree;
class TpdTreeList;

// A task-tree node as the framework's rights routines see it.
class TTreeNodeView final : public TTreeRightsNode
{
public:
    explicit TTreeNodeView(TpdTree *node) : m_node(node) {}
    int Num() const override;
    QString FilterName() const override;
    QString FilterSQL() const override;
    // Loads the children when they are not loaded yet.
    QList<TTreeRightsNode *> Children() const override;
    TpdTree *Node() const { return m_node; }

private:
    TpdTree *m_node;
};

class TpdTree : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTree, TPDObject)
    Q_PROPERTY(TpdTreeList *Children READ Children WRITE SetChildren)
    Q_PROPERTY(TpdIcon *Icon READ Icon)
    Q_PROPERTY(TObjectID IconID READ IconID WRITE SetIconID)
    Q_PROPERTY(TObjectID ParentID READ ParentID WRITE SetParentID)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Dll READ Dll WRITE SetDll)
    Q_PROPERTY(QString Form READ Form WRITE SetForm)
    Q_PROPERTY(QString FormSettings READ FormSettings WRITE SetFormSettings)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(int Num READ Num WRITE SetNum)
    Q_PROPERTY(QString ParentNum READ ParentNum)
    Q_PROPERTY(QString FilterName READ FilterName WRITE SetFilterName)
    Q_PROPERTY(QString FilterSQL READ FilterSQL WRITE SetFilterSQL)
    Q_PROPERTY(TObjectID ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TpdCondition *Condition READ Condition)
    Q_PROPERTY(double Order READ Order WRITE SetOrder)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(int ShowToolbar READ ShowToolbar WRITE SetShowToolbar)
    Q_PROPERTY(int IsClone READ IsClone WRITE SetIsClone)
    Q_PROPERTY(QString SyncURL READ SyncURL WRITE SetSyncURL)
    Q_PROPERTY(QString HelpURL READ HelpURL WRITE SetHelpURL)

public:
    // The first node numbered num (identifier 0 when there is none).
    static TpdTree *CreateByNum(TDMSession *session, int num);

    // The child nodes ordered by Order, then Name; loaded on first use.
    TpdTreeList *Children();
    // Only null may be assigned: it frees the loaded children.
    void SetChildren(TpdTreeList *value);
    bool ChildrenLoaded() const { return m_children != nullptr; }
    TpdIcon *Icon();
    TObjectID IconID() const;
    void SetIconID(TObjectID value);
    // The node holding this one in its Children, else the loaded parent,
    // else the stored identifier.
    TObjectID ParentID() const;
    void SetParentID(TObjectID value);
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Dll() const { return m_dll; }
    void SetDll(const QString &value) { SetStringValue(m_dll, value); }
    QString Form() const { return m_form; }
    void SetForm(const QString &value) { SetStringValue(m_form, value); }
    QString FormSettings() const { return m_formSettings; }
    void SetFormSettings(const QString &value) { SetStringValue(m_formSettings, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    int Num() const { return m_num; }
    void SetNum(int value) { SetIntegerValue(m_num, value); }
    // The first 10 characters of a name that has at least 10, else empty.
    QString ParentNum() const;
    QString FilterName() const { return m_filterName; }
    void SetFilterName(const QString &value) { SetStringValue(m_filterName, value); }
    QString FilterSQL() const { return m_filterSQL; }
    void SetFilterSQL(const QString &value) { SetStringValue(m_filterSQL, value); }
    TObjectID ConditionID() const;
    void SetConditionID(TObjectID value);
    TpdCondition *Condition();
    double Order() const { return m_order; }
    void SetOrder(double value) { SetFloatValue(m_order, value); }
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { SetStringValue(m_description, value); }
    int ShowToolbar() const { return m_showToolbar; }
    void SetShowToolbar(int value) { SetIntegerValue(m_showToolbar, value); }
    int IsClone() const { return m_isClone; }
    void SetIsClone(int value) { SetIntegerValue(m_isClone, value); }
    QString SyncURL() const { return m_syncURL; }
    void SetSyncURL(const QString &value) { SetStringValue(m_syncURL, value); }
    QString HelpURL() const { return m_helpURL; }
    void SetHelpURL(const QString &value) { SetStringValue(m_helpURL, value); }

    // The parent node (the node holding this one, else loaded by ParentID);
    // null for the root.
    TpdTree *GetParent();
    // "id, parent id, ..., root id": the node and its ancestors, nearest first.
    QString GetAncestorIds();
    // Loads the children of every node below with one statement for the
    // whole table; lists loaded before are kept as they are.
    void LoadSubtree();
    // Deletes the rights rows (with their additional rights) of every node
    // below this one, children last to first, each before its descendants;
    // the node's own rights stay.
    void DeleteDescendantRights();
    // Deletes the rights rows of a node with their additional rights.
    static void DeleteNodeRights(TpdTree *node);

    // The node as the framework's rights routines see it.
    TTreeRightsNode *RightsNode() { return &m_view; }
    static TpdTree *FromRightsNode(const TTreeRightsNode *node);

    bool GetPropertyCaption(const QString &name, QString &caption) const override;
    QVariant GetKeyValue() const override { return m_num; }
    // Loads the first node with that number.
    bool LoadByKeyValue(const QVariant &value) override;
    // Deletes the children, each with its subtree, then the node.
    void Delete() override;

protected:
    TpdTree() : m_view(this) {}

private:
    TTreeNodeView m_view;
    TpdTreeList *m_children = nullptr;
    TpdIcon *m_icon = nullptr;
    TpdTree *m_parentNode = nullptr;
    TpdCondition *m_condition = nullptr;
    TObjectID m_iconID;
    TObjectID m_parentID;
    QString m_name;
    QString m_dll;
    QString m_form;
    QString m_formSettings;
    TDateTime m_dat;
    int m_num = 0;
    QString m_filterName;
    QString m_filterSQL;
    TObjectID m_conditionID;
    double m_order = 0;
    QString m_description;
    int m_showToolbar = 0;
    int m_isClone = 0;
    QString m_syncURL;
    QString m_helpURL;
};

class TpdTreeList : public TTypedPDList<TpdTree>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTreeList, TPDList)

public:
    // The node's children, owned by it.
    static TpdTreeList *CreateChildren(TpdTree *node);
    // Every node whose number is set and not 0.
    static TpdTreeList *CreateNumbered(TDMSession *session);
    // Every node numbered num.
    static TpdTreeList *CreateByNum(TDMSession *session, int num);
    // Every node of the table, ordered as each node's children are.
    static TpdTreeList *CreateEvery(TDMSession *session);
    // The node holding this list as its Children, or null.
    TpdTree *OwnerNode() const;

protected:
    TpdTreeList() = default;
};

class TSQLpdTree : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdTree)

public:
    QString GetTableName() override { return QStringLiteral("tree"); }
    QString GetIDFieldName() override { return QStringLiteral("tree_id"); }

    void OpenChildren(const TpdTree *node);
    void OpenNumbered();
    void OpenEvery();
    // Whether another node (identifier other than id) carries the number.
    bool NumExists(int num, TObjectID id);
    void OpenByNumExcept(int num, TObjectID id);
    void OpenByNum(int num);

protected:
    explicit TSQLpdTree(TDMSession *session);
};

// The node itself when its identifier is id, else the first match of a
// depth-first search through the children (loading them); null for none.
TpdTree *FindTreeNodeById(TpdTree *node, TObjectID id);

// Registers the tree classes, their mappers and schema scripts, and serves
// the framework's rights routines from the loaded tree and rights.
void RegisterShellTree();
