/*
 * Holds the task tree: nodes that load their children, parent, icon and state when asked, lists of
 * nodes, and the mapper between nodes and table rows. A node keeps its child list and the list
 * finds its node through OwnerNode, so parent lookups prefer this link over the stored identifier.
 * LoadSubtree fills the lists of a whole branch from one read. TTreeNodeView shows the same nodes
 * to the rights routines. Searching, deleting and clearing rights walk Children(), which loads
 * what is not loaded yet.
 */
#include "../public/shell_tree.h"

#include "../public/shell_states.h"
#include "fw_ptr.h"

#include <QMultiHash>
#include <QQueue>
#include <QSet>

// --- the node as the rights routines see it ---

int TTreeNodeView::Num() const
{
    return m_node->Num();
}

QString TTreeNodeView::FilterName() const
{
    return m_node->FilterName();
}

QString TTreeNodeView::FilterSQL() const
{
    return m_node->FilterSQL();
}

QList<TTreeRightsNode *> TTreeNodeView::Children() const
{
    QList<TTreeRightsNode *> children;
    TpdTreeList *list = m_node->Children();
    for (int i = 0; i < list->GetCount(); ++i)
        children << list->GetItem(i)->RightsNode();
    return children;
}

TpdTree *TpdTree::FromRightsNode(const TTreeRightsNode *node)
{
    const auto *view = dynamic_cast<const TTreeNodeView *>(node);
    return view ? view->Node() : nullptr;
}

// --- nodes ---

TpdTree *TpdTree::CreateByNum(TDMSession *session, int num)
{
    return CreateFromFirstRow<TpdTree, TSQLpdTree>(session, [num](TSQLpdTree *dm) { dm->OpenByNum(num); });
}

TpdTreeList *TpdTree::Children()
{
    // Read once and kept: rows added to the table later show up only after SetChildren(nullptr)
    // drops the list.
    if (!m_children)
        m_children = TpdTreeList::CreateChildren(this);
    return m_children;
}

void TpdTree::SetChildren(TpdTreeList *value)
{
    if (value)
        throw Exception(QStringLiteral("Can't assign value for Children property"));
    if (m_children) {
        // The member is cleared before Free, so code that runs while the list goes finds no list
        // rather than one half freed.
        TpdTreeList *children = m_children;
        m_children = nullptr;
        children->Free();
    }
}

TpdIcon *TpdTree::Icon()
{
    return GetRefObject(m_icon, m_iconID);
}

TObjectID TpdTree::IconID() const
{
    // A loaded icon has the last word; otherwise the stored identifier answers without loading
    // one.
    return m_icon ? m_icon->GetID() : m_iconID;
}

void TpdTree::SetIconID(TObjectID value)
{
    SetRefIDValue(m_iconID, m_icon, value);
}

TObjectID TpdTree::ParentID() const
{
    // A node in a child list belongs to that list's owner, whatever m_parentID holds. Outside such
    // a list the loaded parent counts, then the stored identifier.
    if (auto *list = dynamic_cast<const TpdTreeList *>(Parent())) {
        if (TpdTree *owner = list->OwnerNode())
            return owner->GetID();
    }
    return m_parentNode ? m_parentNode->GetID() : m_parentID;
}

void TpdTree::SetParentID(TObjectID value)
{
    SetRefIDValue(m_parentID, m_parentNode, value);
}

TObjectID TpdTree::ConditionID() const
{
    return m_condition ? m_condition->GetID() : m_conditionID;
}

void TpdTree::SetConditionID(TObjectID value)
{
    SetRefIDValue(m_conditionID, m_condition, value);
}

TpdCondition *TpdTree::Condition()
{
    return GetRefObject(m_condition, m_conditionID);
}

QString TpdTree::ParentNum() const
{
    // A name of 12 characters gives its first 10, one of 9 gives an empty string.
    return m_name.size() >= 10 ? m_name.left(10) : QString();
}

TpdTree *TpdTree::GetParent()
{
    if (auto *list = dynamic_cast<TpdTreeList *>(Parent())) {
        if (TpdTree *owner = list->OwnerNode())
            return owner;
    }
    if (m_parentID.isNull() && !m_parentNode)
        return nullptr;
    return GetRefObject(m_parentNode, m_parentNode ? m_parentNode->GetID() : m_parentID);
}

QString TpdTree::GetAncestorIds()
{
    // The node's own identifier comes first: node 7 under 3 under 1 gives "7, 3, 1". A parent that
    // comes back null ends the list.
    QString ids = IDToStr(GetID());
    // A node's ancestors never include itself; a stored cycle ends the walk.
    QList<TObjectID> seen{GetID()};
    TpdTree *node = this;
    while (!node->ParentID().isNull()) {
        node = node->GetParent();
        if (!node || seen.contains(node->GetID()))
            break;
        seen << node->GetID();
        ids += QStringLiteral(", ") + IDToStr(node->GetID());
    }
    return ids;
}

void TpdTree::LoadSubtree()
{
    // One statement for every node, not one for each node's children: the
    // rows are handed out to their parents' lists in the order read.
    TFWPtr<TpdTreeList> every;
    QMultiHash<TObjectID, TpdTree *> byParent;
    QQueue<TpdTree *> level{{this}};
    QSet<TpdTree *> seen;
    while (!level.isEmpty()) {
        TpdTree *node = level.dequeue();
        if (seen.contains(node))
            continue;
        seen << node;
        if (!node->ChildrenLoaded()) {
            // The table is read only when the first node without a child list turns up; a branch
            // loaded in full costs no query.
            if (!every) {
                every.reset(TpdTreeList::CreateEvery(GetSession()));
                // Read back to front, so that values() gives each parent's rows in order.
                for (int i = every->GetCount() - 1; i >= 0; --i) {
                    TpdTree *row = every->GetItem(i);
                    // Keyed by the parent identifier as read from the row. With rows A, B, C of
                    // one parent, C goes in first and values() gives the latest first: A, B, C.
                    byParent.insert(row->m_parentID, row);
                }
            }
            TFWPtr<TpdTreeList> children(TFWObject::Create<TpdTreeList>(node));
            children->LoadItems(&TpdTree::Class(), nullptr);
            const QList<TpdTree *> rows = byParent.values(node->GetID());
            for (TpdTree *row : rows)
                row->SetParent(children.get());
            // Rows are handed out once; otherwise a second node object with the same identifier
            // would take them away from the first.
            byParent.remove(node->GetID());
            // Only now does the node hold the list; had a step above thrown, the pointer would
            // have freed it. OwnerNode recognises the list from here on.
            node->m_children = children.release();
        }
        // Branches loaded earlier are walked too, since lists deeper in them may be missing.
        TpdTreeList *children = node->Children();
        for (int i = 0; i < children->GetCount(); ++i)
            level.enqueue(children->GetItem(i));
    }
}

void TpdTree::DeleteDescendantRights()
{
    TpdTreeList *children = Children();
    // The node's own rights are left alone; only those of the nodes below it go.
    for (int i = children->GetCount() - 1; i >= 0; --i) {
        TpdTree *child = children->GetItem(i);
        DeleteNodeRights(child);
        child->DeleteDescendantRights();
    }
}

bool TpdTree::GetPropertyCaption(const QString &name, QString &caption) const
{
    static const QList<QPair<QString, QString>> captions{
        {QStringLiteral("name"), QStringLiteral("название")}, {QStringLiteral("dll"), QStringLiteral("модуль")},
        {QStringLiteral("form"), QStringLiteral("форма")},    {QStringLiteral("dat"), QStringLiteral("дата")},
        {QStringLiteral("owner"), QStringLiteral("владелец")}};
    for (const auto &pair : captions) {
        if (name.compare(pair.first, Qt::CaseInsensitive) == 0) {
            caption = pair.second;
            return true;
        }
    }
    return TPDObject::GetPropertyCaption(name, caption);
}

bool TpdTree::LoadByKeyValue(const QVariant &value)
{
    // The key value is the node's number, not its identifier. With no such row the object is not
    // filled and the result is false.
    auto *dm = SessionMapper<TSQLpdTree>(this, TpdTree::Class());
    dm->OpenByNum(value.toInt());
    return dm->NotEof() && dm->FetchObject(this);
}

void TpdTree::Delete()
{
    // Children go first, so that their rows do not outlive the parent they point to. The walk runs
    // from the end because a deletion may shorten the list. An exception leaves before Done is
    // reached.
    TSaveScope scope(GetSession());
    TpdTreeList *children = Children();
    for (int i = children->GetCount() - 1; i >= 0; --i)
        children->GetItem(i)->Delete();
    TPDObject::Delete();
    scope.Done();
}

TpdTree *FindTreeNodeById(TpdTree *node, TObjectID id)
{
    // Goes depth first and loads child lists on the way, so looking for an identifier that does
    // not exist loads the whole tree below the node.
    if (!node)
        return nullptr;
    if (node->GetID() == id)
        return node;
    TpdTreeList *children = node->Children();
    for (int i = 0; i < children->GetCount(); ++i) {
        if (TpdTree *found = FindTreeNodeById(children->GetItem(i), id))
            return found;
    }
    return nullptr;
}

// --- lists ---

TpdTreeList *TpdTreeList::CreateChildren(TpdTree *node)
{
    // The node, not the session, is passed as the list's owner; OwnerNode depends on that.
    return FillFromMapper<TpdTreeList, TSQLpdTree>(node, TpdTree::Class(),
                                                   [node](TSQLpdTree *dm) { dm->OpenChildren(node); });
}

TpdTreeList *TpdTreeList::CreateNumbered(TDMSession *session)
{
    return FillFromMapper<TpdTreeList, TSQLpdTree>(session, TpdTree::Class(),
                                                   [](TSQLpdTree *dm) { dm->OpenNumbered(); });
}

TpdTreeList *TpdTreeList::CreateEvery(TDMSession *session)
{
    return FillFromMapper<TpdTreeList, TSQLpdTree>(session, TpdTree::Class(), [](TSQLpdTree *dm) { dm->OpenEvery(); });
}

TpdTreeList *TpdTreeList::CreateByNum(TDMSession *session, int num)
{
    return FillFromMapper<TpdTreeList, TSQLpdTree>(session, TpdTree::Class(),
                                                   [num](TSQLpdTree *dm) { dm->OpenByNum(num); });
}

TpdTree *TpdTreeList::OwnerNode() const
{
    auto *owner = dynamic_cast<TpdTree *>(Parent());
    // ChildrenLoaded must be asked before Children(): while the list is still being filled the
    // node does not have it yet, and Children() would start loading another. The comparison leaves
    // out other lists that have the node as parent.
    return owner && owner->ChildrenLoaded() && owner->Children() == this ? owner : nullptr;
}

// --- mapper ---

TSQLpdTree::TSQLpdTree(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    const QMetaObject *pd = &TpdTree::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("IconID"), 0, 0, QString(), QStringLiteral("icon_id"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("Dll"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("Form"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("FormSettings"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("Dat"));
    CreateSyncedParam(pd, QStringLiteral("ParentID"), 0, 0, QString(), QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("Num"), 0, 18, QString(), QStringLiteral("num"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("FilterName"), 0, 2000, QString(), QStringLiteral("filter_name"));
    CreateSyncedParam(pd, QStringLiteral("FilterSQL"), 0, 2000, QString(), QStringLiteral("filter_sql"));
    CreateSyncedParam(pd, QStringLiteral("ConditionID"), 0, 0, QString(), QStringLiteral("condition_id"));
    // The property Order is stored in forder, the column the child lists sort by first.
    CreateSyncedParam(pd, QStringLiteral("Order"), 6, 18, QString(), QStringLiteral("forder"));
    CreateSyncedParam(pd, QStringLiteral("Description"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("ShowToolbar"), 0, 9, QString(), QStringLiteral("show_toolbar"));
    CreateSyncedParam(pd, QStringLiteral("IsClone"), 0, 1, QString(), QStringLiteral("is_clone"));
    CreateSyncedParam(pd, QStringLiteral("SyncURL"), 0, 250, QString(), QStringLiteral("sync_url"));
    CreateSyncedParam(pd, QStringLiteral("HelpURL"), 0, 250, QString(), QStringLiteral("help_url"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

void TSQLpdTree::OpenChildren(const TpdTree *node)
{
    OpenBound(GetSelectAllSQL() + QStringLiteral(" where parent_id=:id order by forder, name"),
              {{QStringLiteral("id"), QVariant::fromValue(node->GetID())}});
}

void TSQLpdTree::OpenEvery()
{
    // Must sort as OpenChildren does: LoadSubtree keeps this order within each parent, and
    // children would otherwise stand differently depending on how they were loaded.
    OpenBound(GetSelectAllSQL() + QStringLiteral(" order by forder, name"), {});
}

void TSQLpdTree::OpenNumbered()
{
    // Zero counts as having no number, like null.
    OpenWhereClause(QStringLiteral(" not num is null and num <> 0"));
}

void TSQLpdTree::OpenByNumExcept(int num, TObjectID id)
{
    OpenQuery(GetSelectAllSQL() + QStringLiteral(" where num = ") + QString::number(num)
                  + QStringLiteral(" and tree_id <> ") + IDToStr(id),
              QString());
}

bool TSQLpdTree::NumExists(int num, TObjectID id)
{
    // Looks for the number at other nodes: NumExists(5, 12) is false when only node 12 has number
    // 5, so a node does not clash with itself.
    OpenByNumExcept(num, id);
    return NotEof();
}

void TSQLpdTree::OpenByNum(int num)
{
    OpenQuery(GetSelectAllSQL() + QStringLiteral(" where num = ") + QString::number(num), QString());
}
