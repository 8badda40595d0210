/*
 * Answers what the current user may open, add and see in the task tree, and builds the matching
 * SQL owner and group conditions. The installed services object supplies the tree, the loaded
 * rights and the user's names; while none is set, node lookups give null and the open check
 * refuses. The rights checks and the condition builders hold the tree-rights lock while they query
 * that object, so a reload under the same lock cannot change the rights halfway through. The node
 * lookups take no lock themselves.
 */
#include "fw_rights.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

ITreeRightsServices *g_services = nullptr;

const QString AdministratorsGroup = QStringLiteral("ADMINISTRATORS");

bool IsAdministrator(ITreeRightsServices *services)
{
    const QStringList groups = services->CurrentUserAllGroups();
    return groups.contains(AdministratorsGroup);
}

// Splits a text holding one name a line. A carriage return is cut before the test for emptiness,
// so "ANN\r\n\r\nBOB" gives ANN and BOB and blank lines add no name.
QStringList NamesOf(const QString &lines)
{
    QStringList names;
    for (QString name : lines.split(QLatin1Char('\n'))) {
        if (name.endsWith(QLatin1Char('\r')))
            name.chop(1);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

} // namespace

void SetTreeRightsServices(ITreeRightsServices *services)
{
    g_services = services;
}

ITreeRightsServices *TreeRightsServices()
{
    return g_services;
}

QRecursiveMutex &TreeRightsLock()
{
    // A local static is built on first use, whatever the initialization order of other files. It
    // is recursive so that a thread already holding it can call a rights check without blocking
    // itself.
    static QRecursiveMutex lock;
    return lock;
}

TTreeRightsNode *GetTreeRoot()
{
    return g_services ? g_services->TreeRoot() : nullptr;
}

TTreeRightsNode *FindTreeNode(TTreeRightsNode *node, int num, const QString &filterName)
{
    // The number alone decides here; the settings name is compared by the loop one level up. A
    // starting node with this number is therefore returned whatever its settings name.
    if (!node || node->Num() == num)
        return node;
    TTreeRightsNode *result = nullptr;
    for (TTreeRightsNode *child : node->Children()) {
        result = FindTreeNode(child, num, filterName);
        if (result && (filterName.isEmpty() || result->FilterName() == filterName))
            return result;
    }
    return result;
}

TTreeRightsNode *FindTreeNodeByNum(int num, const QString &filterName)
{
    TTreeRightsNode *root = GetTreeRoot();
    return root ? FindTreeNode(root, num, filterName) : nullptr;
}

namespace {
// Members of "ADMINISTRATORS" pass every check; others pass what their loaded
// rights say. Under the tree-rights lock.
template<class F>
bool AdministratorOr(F &&check)
{
    QMutexLocker locker(&TreeRightsLock());
    if (!g_services)
        return false;
    if (IsAdministrator(g_services))
        return true;
    ITreeRights *rights = g_services->TreeRights();
    return rights && check(rights);
}
} // namespace

bool CanOpenTreeNode(const TTreeRightsNode *node)
{
    return AdministratorOr([node](ITreeRights *rights) { return rights->IsNodeEnabled(node); });
}

bool HasTreeNodeAddRight(const TTreeRightsNode *node)
{
    // The lambda may use g_services without a test of its own: AdministratorOr calls it after its
    // null check and with the lock still held.
    return AdministratorOr(
        [node](ITreeRights *rights) { return rights->HasAddRight(node, g_services->CurrentUserName()); });
}

bool UserHasTreeNodeAddRight(const TTreeRightsNode *node, const QString &userName)
{
    QMutexLocker locker(&TreeRightsLock());
    if (userName.isEmpty())
        return true;
    if (!g_services)
        return false;
    // Tested before the rights are fetched, so the user's own name passes even when no rights are
    // loaded.
    if (userName.compare(g_services->CurrentUserName(), Qt::CaseInsensitive) == 0)
        return true;
    ITreeRights *rights = g_services->TreeRights();
    return rights && rights->HasAddRight(node, userName);
}

QString GetOwnerFilter(const TTreeRightsNode *node)
{
    QMutexLocker locker(&TreeRightsLock());
    const QString user = g_services ? g_services->CurrentUserName() : QString();
    ITreeRights *rights = g_services ? g_services->TreeRights() : nullptr;
    // Without services or loaded rights the list stays empty, which leads to the last branch: the
    // condition then names just the user.
    const QStringList allowed = rights ? NamesOf(rights->GetOwnerNames(node)) : QStringList();

    QString condition;
    // Tested before "%", so "&" wins when the rights give both.
    if (allowed.contains(QStringLiteral("&"))) {
        condition = QStringLiteral("owner in (") + SQLQuoted(user) + QLatin1Char(')');
    } else if (std::any_of(allowed.begin(), allowed.end(),
                           [](const QString &name) { return name.contains(QLatin1Char('%')); })) {
        // Only a name given by the rights opens everything; a "%" in the
        // user's own name is just a character of that name.
        condition = QStringLiteral("0=0");
    } else {
        QStringList names = allowed;
        names << user;
        // Equal strings must end up side by side for std::unique. The second, case-sensitive
        // comparison ensures it: "Ann", "ANN", "Ann" sorts to ANN, Ann, Ann and leaves ANN, Ann.
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            const int c = a.compare(b, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a < b;
        });
        // Owner columns compare with case: names differing only in case are
        // different owners and both stay.
        names.erase(std::unique(names.begin(), names.end()), names.end());
        QStringList literals;
        for (const QString &name : std::as_const(names))
            literals << SQLQuoted(name);
        condition = QStringLiteral("owner in (") + literals.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (node && !node->FilterSQL().isEmpty())
        condition += node->FilterSQL();
    return condition;
}

QString GetRightsAddInList(const QString &group)
{
    if (group.isEmpty())
        return QString();
    QStringList names;
    {
        // The block ends the lock as soon as the names are collected. Without services the list
        // holds the group alone.
        QMutexLocker locker(&TreeRightsLock());
        names = g_services ? g_services->CollectGroupNames(group) : QStringList{group};
    }
    if (names.isEmpty())
        return QString();
    QStringList literals;
    for (const QString &name : std::as_const(names))
        literals << SQLQuoted(name);
    return QStringLiteral(" in (") + literals.join(QLatin1Char(',')) + QLatin1Char(')');
}
