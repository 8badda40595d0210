/*
 * Answers what a user may do on a task-tree node and whose records he may see there, from rights
 * rows and their additional rights. Mappers read the two tables into lists, and LoadTreeRights and
 * LoadTaskTree put the results into the session's services, where the checks and the framework
 * adapter find them. A check starts at the node and climbs through its parents until some node's
 * rows decide. GetOwnerNames also needs the additional rights, the users and groups and the task
 * tree to be loaded already. Replacing a loaded object frees the old one, so the setters work
 * under TreeRightsLock.
 */
#include "tree/shell_tree_rights.h"

#include "db/db_dialect.h"
#include "fw_ptr.h"
#include "session/shell_session_services.h"
#include "session/shell_state.h"
#include "../public/shell_tree.h"
#include "../public/shell_users.h"
#include "sql/sql_files.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>

namespace {

// The flag columns hold text, and "1" alone means yes; an empty string, "0" or other text counts
// as no.
const QString Yes = QStringLiteral("1");

// Names one a line, sorted, without repeats.
QString SortedLines(QStringList names)
{
    // Sorting makes the text independent of the order of the rows: "ben", "anna", "ben" become
    // "anna" and "ben" on two lines. An empty list gives an empty string.
    names.sort();
    names.removeDuplicates();
    return names.join(QLatin1Char('\n'));
}

} // namespace

// --- additional rights ---

TpdUserGroup *TpdTreeRightsAdd::Group()
{
    return GetRefObject(m_group, m_groupId);
}

TObjectID TpdTreeRightsAdd::GroupId() const
{
    // The held object's identifier wins over the stored number, which counts only while no object
    // is held.
    return m_group ? m_group->GetID() : m_groupId;
}

void TpdTreeRightsAdd::SetGroupId(TObjectID value)
{
    // The held object is handed over together with the number, because GroupId() prefers the
    // object: one left over from the old value would hide the new identifier.
    SetRefIDValue(m_groupId, m_group, value);
}

TpdTreeRightsAddList *TpdTreeRightsAddList::CreateForRight(TFWObject *owner, TObjectID rightsId)
{
    return FillFromMapper<TpdTreeRightsAddList, TSQLpdTreeRightsAdd>(
        owner, TpdTreeRightsAdd::Class(), [rightsId](TSQLpdTreeRightsAdd *dm) { dm->OpenForRight(rightsId); });
}

TpdTreeRightsAddList *TpdTreeRightsAddList::CreateEvery(TFWObject *owner)
{
    return TPDList::CreateAll<TpdTreeRightsAddList>(owner, &TpdTreeRightsAdd::Class());
}

TpdUserGroupList *TpdTreeRightsAddList::AllUsersAndGroups()
{
    // Kept in the session (the children of a list are its items) and freed
    // with this list.
    if (!m_all)
        m_all = TpdUserGroupList::CreateAll(GetSession());
    return m_all;
}

void TpdTreeRightsAddList::BeforeDestruction()
{
    // The list belongs to the session rather than to this object, so the base class would not free
    // it as one of the items.
    if (m_all) {
        m_all->Free();
        m_all = nullptr;
    }
    TTypedPDList::BeforeDestruction();
}

bool TpdTreeRightsAddList::CanWriteFor(const QString &ownerName)
{
    // Entries for EVERYONE are tried first because they need no look at the owner: they pass even
    // for a name that is not among the users and groups, and they spare reading
    // AllUsersAndGroups().
    for (int i = 0; i < GetCount(); ++i) {
        TpdTreeRightsAdd *entry = GetItem(i);
        if (entry->CanWrite() == Yes && entry->Group() && entry->Group()->Name() == GroupEveryone)
            return true;
    }
    // From here the owner has to be known, since membership can be asked only of a found user or
    // group; an unknown name is refused.
    TpdUserGroup *owner = AllUsersAndGroups()->FindByName(ownerName);
    if (!owner)
        return false;
    for (int i = 0; i < GetCount(); ++i) {
        TpdTreeRightsAdd *entry = GetItem(i);
        if (entry->CanWrite() != Yes || !entry->Group())
            continue;
        if (entry->Group()->Name() == ownerName || owner->IsMemberOf(entry->Group()))
            return true;
    }
    return false;
}

namespace {

// The user or group of AllUserGroups with that identifier, or null.
TpdUserGroup *FindLoadedUserGroup(TObjectID id)
{
    // The list is tested in the loop condition, so without loaded users and groups the answer is
    // null and callers skip the entry.
    for (int i = 0; AllUserGroups() && i < AllUserGroups()->GetCount(); ++i) {
        if (AllUserGroups()->GetItem(i)->GetID() == id)
            return AllUserGroups()->GetItem(i);
    }
    return nullptr;
}

// The users reachable downwards from a group through AllUserGroupMembers;
// each group is walked once, so a cycle of memberships ends.
void CollectMemberNames(TObjectID groupId, QStringList &names, QSet<TObjectID> &walked)
{
    // A group walked before has already put its members into names, so skipping it loses nothing,
    // even when it was reached through another entry.
    if (!AllUserGroupMembers() || walked.contains(groupId))
        return;
    walked.insert(groupId);
    for (int i = 0; i < AllUserGroupMembers()->GetCount(); ++i) {
        TpdUserGroupMember *membership = AllUserGroupMembers()->GetItem(i);
        if (membership->GroupID() != groupId)
            continue;
        TpdUserGroup *member = FindLoadedUserGroup(membership->MemberID());
        if (!member)
            continue;
        if (member->IsGroup())
            CollectMemberNames(member->GetID(), names, walked);
        else
            names << member->Name();
    }
}

// The readable owner names of a set of additional rights.
QString ReadableOwnerNames(const QList<TpdTreeRightsAdd *> &entries)
{
    // Turns entries into names: a user gives his own name, a group those of its members at any
    // depth. With a readable entry for the user "ben" and one for a group of "anna" and "ben",
    // names collects ben, anna, ben and the result is "anna" and "ben" on two lines. Entries
    // without CanRead "1" or with an unknown identifier add nothing.
    QStringList names;
    QSet<TObjectID> walked;
    for (TpdTreeRightsAdd *entry : entries) {
        if (entry->CanRead() != Yes)
            continue;
        TpdUserGroup *userOrGroup = FindLoadedUserGroup(entry->GroupId());
        if (!userOrGroup)
            continue;
        if (!userOrGroup->IsGroup()) {
            names << userOrGroup->Name();
        } else if (userOrGroup->Name() == GroupEveryone) {
            // EVERYONE makes the other names pointless, so those collected so far are dropped.
            return QStringLiteral("%");
        } else {
            CollectMemberNames(userOrGroup->GetID(), names, walked);
        }
    }
    return SortedLines(names);
}

// Guards against cycles with the current path rather than a set of visited groups, so a group
// reached by two routes is named twice. If U has the groups A and B, and A has B, the names are U,
// A, B, B.
void CollectGroupNamesOnPath(QStringList &names, TpdUserGroup *userOrGroup, QList<TObjectID> &path)
{
    names << userOrGroup->Name();
    path << userOrGroup->GetID();
    TpdUserGroupList *groups = userOrGroup->AllGroups();
    for (int i = 0; i < groups->GetCount(); ++i) {
        TpdUserGroup *group = groups->GetItem(i);
        if (!path.contains(group->GetID()))
            CollectGroupNamesOnPath(names, group, path);
    }
    // Taking the group off again leaves the path as the caller had it, so a sibling branch may
    // still pass through this group.
    path.removeLast();
}

} // namespace

QString TpdTreeRightsAddList::GetReadableOwnerNames()
{
    // The items are copied out because the shared routine also serves GetOwnerNames, which picks
    // its entries from the list of all additional rights.
    QList<TpdTreeRightsAdd *> entries;
    for (int i = 0; i < GetCount(); ++i)
        entries << GetItem(i);
    return ReadableOwnerNames(entries);
}

void TpdTreeRightsAddList::CollectGroupNames(QStringList &names, TpdUserGroup *userOrGroup)
{
    if (!userOrGroup)
        return;
    QList<TObjectID> path;
    CollectGroupNamesOnPath(names, userOrGroup, path);
}

// --- rights rows ---

TpdUserGroup *TpdTreeRights::Group()
{
    return GetRefObject(m_group, m_groupId);
}

TpdTree *TpdTreeRights::Tree()
{
    return GetRefObject(m_tree, m_treeId);
}

TpdTreeRightsAddList *TpdTreeRights::TreeRightsAdd()
{
    // Read once and then kept: additional rights stored by others after the first call do not show
    // up in this object.
    if (!m_rightsAdd)
        m_rightsAdd = TpdTreeRightsAddList::CreateForRight(this, GetID());
    return m_rightsAdd;
}

TObjectID TpdTreeRights::TreeId() const
{
    return m_tree ? m_tree->GetID() : m_treeId;
}

void TpdTreeRights::SetTreeId(TObjectID value)
{
    SetRefIDValue(m_treeId, m_tree, value);
}

TObjectID TpdTreeRights::GroupId() const
{
    return m_group ? m_group->GetID() : m_groupId;
}

void TpdTreeRights::SetGroupId(TObjectID value)
{
    // As with the node, the held object goes along with the number, since GroupId() reads the
    // object first.
    SetRefIDValue(m_groupId, m_group, value);
}

void TpdTreeRights::Delete()
{
    // The additional rights refer to this row through parent_id, so they go before it. One save
    // scope spans both steps, and Done() is reached only when neither has thrown.
    TSaveScope scope(GetSession());
    TreeRightsAdd()->DeleteAllAndSave();
    TPDObject::Delete();
    scope.Done();
}

void TpdTree::DeleteNodeRights(TpdTree *node)
{
    // The rows are loaded as objects and deleted one by one, because TpdTreeRights::Delete also
    // removes each row's additional rights. The outer scope joins these deletions into one unit.
    TFWPtr<TpdTreeRightsList> rights(TpdTreeRightsList::CreateForNode(node->GetSession(), node));
    TSaveScope scope(node->GetSession());
    for (int i = 0; i < rights->GetCount(); ++i)
        rights->GetItem(i)->Delete();
    scope.Done();
}

// --- the user's rights ---

TpdTreeRightsList *TpdTreeRightsList::CreateForUser(TDMSession *session, TpdUserGroup *user)
{
    // Rows loaded this way are for checking, not for editing: those of other holders carry "0" in
    // place of the stored Enabled value. CreateForNode reads the rows as stored.
    return FillFromMapper<TpdTreeRightsList, TSQLpdTreeRights>(
        session, TpdTreeRights::Class(), [user](TSQLpdTreeRights *dm) { dm->OpenForUser(user); });
}

TpdTreeRightsList *TpdTreeRightsList::CreateForNode(TDMSession *session, const TpdTree *node)
{
    return FillFromMapper<TpdTreeRightsList, TSQLpdTreeRights>(
        session, TpdTreeRights::Class(), [node](TSQLpdTreeRights *dm) { dm->OpenForNode(node); });
}

namespace {

// The nearest-node rule: the node's own rows answer when it has any (true as
// soon as one row passes), else its parent's, else false. A stored cycle of
// parents ends the walk.
template<class Test>
bool NearestNodeAnswer(TpdTreeRightsList *list, TpdTree *node, Test &&passes)
{
    // Identifiers are remembered rather than pointers, so a cycle is noticed even if GetParent()
    // answers with another object for the same node.
    QSet<TObjectID> visited;
    while (node && !visited.contains(node->GetID())) {
        visited.insert(node->GetID());
        bool hasRows = false;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdTreeRights *entry = list->GetItem(i);
            if (entry->TreeId() != node->GetID())
                continue;
            hasRows = true;
            if (passes(entry))
                return true;
        }
        // Rows that exist but do not pass still end the search. If node 40 has a single row and it
        // is disabled, the answer is false even when its parent 12 is enabled; without that row,
        // 12 would be asked next. A node without a parent ends the walk as refused.
        if (hasRows || node->ParentID().isNull())
            return false;
        node = node->GetParent();
    }
    return false;
}

// The checks never raise: a node that cannot be resolved counts as refused.
template<class F>
bool NeverRaising(F &&check, bool onError = false)
{
    // Reading a parent or additional rights may reach the database and throw in the middle of a
    // check. The callers here keep the default, so a failure reads as "no".
    try {
        return check();
    } catch (...) {
        return onError;
    }
}

} // namespace

bool TpdTreeRightsList::IsNodeEnabled(TpdTree *node)
{
    // A null node is refused here, unlike in HasAddRight.
    return NeverRaising([&] { return NearestNodeAnswer(this, node, [](TpdTreeRights *e) { return e->IsEnabled(); }); });
}

bool TpdTreeRightsList::IsNodeAdmin(TpdTree *node)
{
    return NeverRaising([&] {
        // A row has to be enabled and carry the administrator flag itself; the two cannot come
        // from different rows of the node.
        return NearestNodeAnswer(this, node,
                                 [](TpdTreeRights *e) { return e->IsEnabled() && e->TreeAdmin() == Yes; });
    });
}

bool TpdTreeRightsList::HasAddRight(TpdTree *node, const QString &ownerName)
{
    if (!node)
        return true;
    return NeverRaising([&] {
        return NearestNodeAnswer(this, node, [&](TpdTreeRights *e) {
            // IsEnabled() is tested first, so the additional rights, which are read row by row on
            // first use, are not loaded for disabled rows.
            return e->IsEnabled() && e->TreeRightsAdd()->CanWriteFor(ownerName);
        });
    });
}

QString TpdTreeRightsList::GetOwnerNames(TpdTree *node)
{
    // Climbs like NearestNodeAnswer but by another rule: disabled rows are passed over, so a node
    // having nothing else leaves the answer to its parent. An empty result can mean that no
    // enabled row was found, that the enabled rows name nobody, or that an error ended the walk.
    QSet<TObjectID> visited;
    try {
        while (node && !visited.contains(node->GetID())) {
            visited.insert(node->GetID());
            QStringList names;
            bool enabled = false;
            for (int i = 0; i < GetCount(); ++i) {
                TpdTreeRights *entry = GetItem(i);
                if (entry->TreeId() != node->GetID() || !entry->IsEnabled())
                    continue;
                enabled = true;
                // One such row settles the node, whatever names earlier rows have already added.
                if (entry->OnlyOwn() == Yes)
                    return QStringLiteral("&");
                QList<TpdTreeRightsAdd *> entries;
                // Entries are picked by ParentId from the list loaded at log-in, which spares a
                // query for each rights row.
                for (int j = 0; AllTreeRightsAdd() && j < AllTreeRightsAdd()->GetCount(); ++j) {
                    TpdTreeRightsAdd *add = AllTreeRightsAdd()->GetItem(j);
                    if (add->ParentId() == entry->GetID())
                        entries << add;
                }
                const QString readable = ReadableOwnerNames(entries);
                // Splitting an empty string would give one empty name and with it a blank line in
                // the result.
                if (!readable.isEmpty())
                    names << readable.split(QLatin1Char('\n'));
            }
            // An enabled row ends the climb even when it yielded no names. Each row's names came
            // sorted, but their union has to be sorted and freed of repeats again.
            if (enabled)
                return SortedLines(names);
            // Disabled rows do not cut the parent off here.
            node = node->ParentID().isNull() ? nullptr : FindTreeNodeById(TaskTreeRoot(), node->ParentID());
        }
    } catch (...) {
    }
    return QString();
}

bool TpdTreeRightsList::TRightsView::IsNodeEnabled(const TTreeRightsNode *node) const
{
    // The framework knows nodes by its own type; FromRightsNode leads back to the TpdTree, and the
    // list's check does the work.
    return m_list->IsNodeEnabled(TpdTree::FromRightsNode(node));
}

bool TpdTreeRightsList::TRightsView::HasAddRight(const TTreeRightsNode *node, const QString &name) const
{
    return m_list->HasAddRight(TpdTree::FromRightsNode(node), name);
}

QString TpdTreeRightsList::TRightsView::GetOwnerNames(const TTreeRightsNode *node) const
{
    return m_list->GetOwnerNames(TpdTree::FromRightsNode(node));
}

// --- mappers ---

TSQLpdTreeRights::TSQLpdTreeRights(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    // Each property name given here has to match the class's property of that name, as it ties the
    // object's value to the column named last.
    const QMetaObject *pd = &TpdTreeRights::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("GroupId"), 0, 0, QStringLiteral("user_groups"), QStringLiteral("group_id"));
    CreateSyncedParam(pd, QStringLiteral("TreeId"), 0, 0, QStringLiteral("tree"), QStringLiteral("tree_id"));
    CreateSyncedParam(pd, QStringLiteral("Enabled"), 0, 1, QString(), QStringLiteral("enabled"));
    CreateSyncedParam(pd, QStringLiteral("TreeAdmin"), 0, 1, QString(), QStringLiteral("fadmin"));
    CreateSyncedParam(pd, QStringLiteral("OnlyOwn"), 0, 1, QString(), QStringLiteral("only_own"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

// Other holders' rows are fetched too, with Enabled "0", so that a node whose rights were given to
// others counts as having rows and does not inherit from its parent. For the identifiers 7 and 12
// the first half takes "group_id=7 or group_id=12" and the second half the negation. A row with a
// null group_id satisfies neither. The list must not be empty, or the conditions would have no
// text.
QString TSQLpdTreeRights::UserRightsSQL(const QList<TObjectID> &ids, bool interBase)
{
    QStringList terms;
    for (const TObjectID id : ids)
        terms << QStringLiteral("group_id=") + IDToStr(id);
    const QString holders = terms.join(QStringLiteral(" or "));
    // InterBase is strict about matching column types in a union, so the literal is cast to
    // varchar(1) there.
    const QString othersDisabled = interBase ? QStringLiteral("cast(0 as varchar(1))") : QStringLiteral("'0'");
    return QStringLiteral("select id, fadmin, tree_id, group_id, enabled, only_own from tree_rights ")
           + QStringLiteral(" where ") + holders
           + QStringLiteral(" union select id, fadmin, tree_id, group_id, ") + othersDisabled
           + QStringLiteral(", only_own from tree_rights ") + QStringLiteral(" where not (") + holders
           + QStringLiteral(" )");
}

void TSQLpdTreeRights::OpenForUser(TpdUserGroup *user)
{
    // Identifiers are numbers of the database: spliced as decimals.
    QList<TObjectID> ids{user->GetID()};
    // The user's own identifier comes first, which also keeps the list from being empty for a user
    // without groups.
    TpdUserGroupList *groups = user->AllGroups();
    for (int i = 0; i < groups->GetCount(); ++i)
        ids << groups->GetItem(i)->GetID();
    OpenQuery(UserRightsSQL(ids, Session()->Dialect().GetKind() == TSQLDialect::InterBase), QString());
}

void TSQLpdTreeRights::OpenForNode(const TpdTree *node)
{
    // The condition is appended to the plain select of the mapper's columns, so these rows carry
    // their stored values.
    OpenBound(GetSelectAllSQL() + QStringLiteral(" where  tree_id=:id"),
              {{QStringLiteral("id"), QVariant::fromValue(node->GetID())}});
}

TSQLpdTreeRightsAdd::TSQLpdTreeRightsAdd(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    const QMetaObject *pd = &TpdTreeRightsAdd::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QStringLiteral("tree_rights"),
                      QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("GroupId"), 0, 0, QStringLiteral("user_groups"), QStringLiteral("group_id"));
    CreateSyncedParam(pd, QStringLiteral("CanRead"), 0, 1, QString(), QStringLiteral("r"));
    CreateSyncedParam(pd, QStringLiteral("CanWrite"), 0, 1, QString(), QStringLiteral("w"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

void TSQLpdTreeRightsAdd::OpenForRight(TObjectID rightsId)
{
    OpenQuery(GetSelectAllSQL() + QStringLiteral(" where parent_id = ") + IDToStr(rightsId), QString());
}

// --- the loaded tree and rights ---

namespace {

// What the framework's rights routines take from the shell.
class TShellTreeRights final : public ITreeRightsServices
{
public:
    // The adapter keeps no state and looks up the loaded objects at each call, so it follows a
    // reload or a new log-in and answers null or empty while nothing is loaded.
    TTreeRightsNode *TreeRoot() override { return TaskTreeRoot() ? TaskTreeRoot()->RightsNode() : nullptr; }
    ITreeRights *TreeRights() override { return UserTreeRights() ? UserTreeRights()->Rights() : nullptr; }
    QString CurrentUserName() override { return SessionUser() ? SessionUser()->Name() : QString(); }
    QStringList CurrentUserAllGroups() override
    {
        QStringList names;
        if (!SessionUser())
            return names;
        TpdUserGroupList *groups = SessionUser()->AllGroups();
        for (int i = 0; i < groups->GetCount(); ++i)
            names << groups->GetItem(i)->Name();
        return names;
    }
    QStringList CollectGroupNames(const QString &userOrGroup) override
    {
        TpdUserGroup *found = AllUserGroups() ? AllUserGroups()->FindByName(userOrGroup) : nullptr;
        // An unknown name, or one asked before the users are loaded, stands for itself, so the
        // caller still gets one name to compare.
        if (!found)
            return {userOrGroup};
        QStringList names;
        TpdTreeRightsAddList::CollectGroupNames(names, found);
        return names;
    }
};

} // namespace

TpdTreeRightsList *UserTreeRights()
{
    // The pointer is borrowed. SetUserTreeRights frees the list it replaces, so code that works
    // with it for a while should hold TreeRightsLock, as IsTreeNodeAdmin does.
    return SessionServices() ? SessionServices()->treeRights.get() : nullptr;
}

TpdTreeRightsAddList *AllTreeRightsAdd()
{
    return SessionServices() ? SessionServices()->treeRightsAdd.get() : nullptr;
}

TpdTree *TaskTreeRoot()
{
    return SessionServices() ? SessionServices()->treeRoot.get() : nullptr;
}

void SetUserTreeRights(TpdTreeRightsList *list)
{
    QMutexLocker locker(&TreeRightsLock());
    ReplaceSessionObject(&TShellSessionServices::treeRights, list);
}

void SetAllTreeRightsAdd(TpdTreeRightsAddList *list)
{
    QMutexLocker locker(&TreeRightsLock());
    ReplaceSessionObject(&TShellSessionServices::treeRightsAdd, list);
}

void SetTaskTreeRoot(TpdTree *root)
{
    QMutexLocker locker(&TreeRightsLock());
    ReplaceSessionObject(&TShellSessionServices::treeRoot, root);
}

void LoadTreeRights(TDMSession *session)
{
    // Both lists are read before the lock is taken, so readers do not wait for the queries. If the
    // second read throws, the first list is freed and the loaded rights stay as they were. Without
    // a user the rights are cleared.
    TFWPtr<TpdTreeRightsList> rights(SessionUser() ? TpdTreeRightsList::CreateForUser(session, SessionUser())
                                                   : nullptr);
    TFWPtr<TpdTreeRightsAddList> all(TpdTreeRightsAddList::CreateEvery(session));
    // Held across both setters, so that code under the lock never meets new rights beside old
    // additional rights. The setters lock again on the same thread, which requires a recursive
    // lock.
    QMutexLocker locker(&TreeRightsLock());
    SetUserTreeRights(rights.release());
    SetAllTreeRightsAdd(all.release());
}

void LoadTaskTree(TDMSession *session)
{
    auto root = MakeOwned(TPDObject::CreateById<TpdTree>(session, TObjectID::fromInt(TreeRootID)));
    // The tree window shows every node the user may open at once.
    root->LoadSubtree();
    // Published after the subtree is loaded, so readers of TaskTreeRoot() do not meet a
    // half-filled tree; if loading throws, the previous tree stays.
    SetTaskTreeRoot(root.release());
}

bool IsTreeNodeAdmin(TpdTree *node)
{
    QMutexLocker locker(&TreeRightsLock());
    // Members of the administrators' group pass before the rights are consulted, hence even for a
    // null node or with no rights loaded. For others both cases give false.
    if (SessionUser() && SessionUser()->AllGroups()->FindByName(GroupAdministrators))
        return true;
    return UserTreeRights() && UserTreeRights()->IsNodeAdmin(node);
}

void InstallShellTreeRights()
{
    // Static because the framework is handed its address and may call it long after this function
    // returns.
    static TShellTreeRights services;
    SetTreeRightsServices(&services);
}
