#pragma once

// Rights on task-tree nodes: per node and user or group whether the node is
// enabled, whether the holder administers it and sees only his own records
// (table `tree_rights`), and for each such row the users and groups whose
// records the holder may read or change (table `tree_rights_add`). The
// nearest node that has rights rows decides.

#include "fw_rights.h"
#include "fw_typed_pdlist.h"
#include "../public/shell_session.h"
#include "../public/shell_tree.h"
#include "../public/shell_users.h"
#include "sql/sql_object3.h"

#include <QStringList>

class TpdTreeRightsAddList;

// One additional right: the holder of the rights row may read (CanRead "1")
// or change (CanWrite "1") the records of a user or of a group's members.
class TpdTreeRightsAdd : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTreeRightsAdd, TPDObject)
    Q_PROPERTY(TpdUserGroup *Group READ Group)
    Q_PROPERTY(TObjectID GroupId READ GroupId WRITE SetGroupId)
    Q_PROPERTY(TObjectID ParentId READ ParentId WRITE SetParentId)
    Q_PROPERTY(QString CanRead READ CanRead WRITE SetCanRead)
    Q_PROPERTY(QString CanWrite READ CanWrite WRITE SetCanWrite)

public:
    TpdUserGroup *Group();
    TObjectID GroupId() const;
    void SetGroupId(TObjectID value);
    TObjectID ParentId() const { return m_parentId; }
    void SetParentId(TObjectID value) { SetIDValue(m_parentId, value); }
    QString CanRead() const { return m_canRead; }
    void SetCanRead(const QString &value) { SetStringValue(m_canRead, value); }
    QString CanWrite() const { return m_canWrite; }
    void SetCanWrite(const QString &value) { SetStringValue(m_canWrite, value); }

protected:
    TpdTreeRightsAdd() = default;

private:
    TpdUserGroup *m_group = nullptr;
    TObjectID m_groupId;
    TObjectID m_parentId;
    QString m_canRead;
    QString m_canWrite;
};

class TpdTreeRightsAddList : public TTypedPDList<TpdTreeRightsAdd>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTreeRightsAddList, TPDList)

public:
    // The additional rights of one rights row, owned by it.
    static TpdTreeRightsAddList *CreateForRight(TFWObject *owner, TObjectID rightsId);
    // Every additional right (the shell's AllTreeRightsAdd).
    static TpdTreeRightsAddList *CreateEvery(TFWObject *owner);

    // Whether these rights let the holder change the records of ownerName:
    // an entry for EVERYONE, for that user or group itself, or for a group it
    // belongs to, with CanWrite "1".
    bool CanWriteFor(const QString &ownerName);
    // The names of the users whose records these rights let the holder read,
    // sorted, one a line; "%" when EVERYONE may be read.
    QString GetReadableOwnerNames();
    // Adds the name of userOrGroup, then for each group of its AllGroups the
    // same again (names may repeat; a cycle of groups is walked once).
    static void CollectGroupNames(QStringList &names, TpdUserGroup *userOrGroup);

    // Every user and group, read once for this list.
    TpdUserGroupList *AllUsersAndGroups();

protected:
    TpdTreeRightsAddList() = default;
    void BeforeDestruction() override;

private:
    TpdUserGroupList *m_all = nullptr;
};

// One rights row: the holder (GroupId) and the node (TreeId).
class TpdTreeRights : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTreeRights, TPDObject)
    Q_PROPERTY(TpdUserGroup *Group READ Group)
    Q_PROPERTY(TpdTree *Tree READ Tree)
    Q_PROPERTY(TpdTreeRightsAddList *TreeRightsAdd READ TreeRightsAdd)
    Q_PROPERTY(TObjectID TreeId READ TreeId WRITE SetTreeId)
    Q_PROPERTY(TObjectID GroupId READ GroupId WRITE SetGroupId)
    Q_PROPERTY(QString Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString TreeAdmin READ TreeAdmin WRITE SetTreeAdmin)
    Q_PROPERTY(QString OnlyOwn READ OnlyOwn WRITE SetOnlyOwn)

public:
    TpdUserGroup *Group();
    TpdTree *Tree();
    // Loaded on first use, owned.
    TpdTreeRightsAddList *TreeRightsAdd();
    TObjectID TreeId() const;
    void SetTreeId(TObjectID value);
    TObjectID GroupId() const;
    void SetGroupId(TObjectID value);
    QString Enabled() const { return m_enabled; }
    void SetEnabled(const QString &value) { SetStringValue(m_enabled, value); }
    QString TreeAdmin() const { return m_treeAdmin; }
    void SetTreeAdmin(const QString &value) { SetStringValue(m_treeAdmin, value); }
    QString OnlyOwn() const { return m_onlyOwn; }
    void SetOnlyOwn(const QString &value) { SetStringValue(m_onlyOwn, value); }

    bool IsEnabled() const { return m_enabled == QLatin1String("1"); }

    // The additional rights first, then the row.
    void Delete() override;

protected:
    TpdTreeRights() = default;

private:
    TpdUserGroup *m_group = nullptr;
    TpdTree *m_tree = nullptr;
    TpdTreeRightsAddList *m_rightsAdd = nullptr;
    TObjectID m_treeId;
    TObjectID m_groupId;
    QString m_enabled;
    QString m_treeAdmin;
    QString m_onlyOwn;
};

class TpdTreeRightsList : public TTypedPDList<TpdTreeRights>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTreeRightsList, TPDList)

public:
    // The rows of the user and of every group of his AllGroups as stored,
    // and every other row with Enabled "0".
    static TpdTreeRightsList *CreateForUser(TDMSession *session, TpdUserGroup *user);
    // The rows of one node.
    static TpdTreeRightsList *CreateForNode(TDMSession *session, const TpdTree *node);

    // The checks never raise; the node or its nearest ancestor with rows
    // decides (rows of a node cut off those of its ancestors).
    bool IsNodeEnabled(TpdTree *node);
    bool IsNodeAdmin(TpdTree *node);
    // True without a node.
    bool HasAddRight(TpdTree *node, const QString &ownerName);
    // "&" when an enabled row allows only own records; else the readable
    // owner names of the enabled rows' additional rights (AllTreeRightsAdd),
    // sorted, one a line; a node without enabled rows answers for its parent
    // in the loaded task tree.
    QString GetOwnerNames(TpdTree *node);

    // The list as the framework's rights routines see it.
    ITreeRights *Rights() { return &m_rights; }

protected:
    TpdTreeRightsList() : m_rights(this) {}

private:
    class TRightsView final : public ITreeRights
    {
    public:
        explicit TRightsView(TpdTreeRightsList *list) : m_list(list) {}
        bool IsNodeEnabled(const TTreeRightsNode *node) const override;
        bool HasAddRight(const TTreeRightsNode *node, const QString &name) const override;
        QString GetOwnerNames(const TTreeRightsNode *node) const override;

    private:
        TpdTreeRightsList *m_list;
    };

    TRightsView m_rights;
};

class TSQLpdTreeRights : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdTreeRights)

public:
    QString GetTableName() override { return QStringLiteral("tree_rights"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }
    void OpenForUser(TpdUserGroup *user);
    void OpenForNode(const TpdTree *node);
    // The text OpenForUser runs for the user and group identifiers.
    static QString UserRightsSQL(const QList<TObjectID> &ids, bool interBase);

protected:
    explicit TSQLpdTreeRights(TDMSession *session);
};

class TSQLpdTreeRightsAdd : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdTreeRightsAdd)

public:
    QString GetTableName() override { return QStringLiteral("tree_rights_add"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }
    void OpenForRight(TObjectID rightsId);

protected:
    explicit TSQLpdTreeRightsAdd(TDMSession *session);
};

// --- the loaded tree and rights of the logged-in user ---

// The rights of SessionUser(), every additional right, and the loaded task
// tree (its root, identifier -1), all parts of the session's services
// (SessionServices()); null without a session. The setters free what they
// replace, under the tree-rights lock; null clears.
TpdTreeRightsList *UserTreeRights();
TpdTreeRightsAddList *AllTreeRightsAdd();
TpdTree *TaskTreeRoot();
void SetUserTreeRights(TpdTreeRightsList *list);
void SetAllTreeRightsAdd(TpdTreeRightsAddList *list);
void SetTaskTreeRoot(TpdTree *root);

// After log-in: the rights of SessionUser and every additional right.
void LoadTreeRights(TDMSession *session);
// The root of the task tree with its first level of children.
void LoadTaskTree(TDMSession *session);

// Serves the framework's rights routines (fw_rights.h) from the globals above.
void InstallShellTreeRights();
