/*
 * Keeps a tree of items whose average-cost flag flows from folders to what lies beneath them.
 * Setting the flag on an idle folder copies it to the children and saves them, and each child's
 * own setter repeats the step one level down. Moving an item under another parent takes over that
 * parent's flag by the same route.
 */
#include "accounts/fin_tmc.h"

#include "shell_users.h"
#include "accounts/fin_tree_select.h"
#include "sql/sql_session.h"

namespace {

constexpr char AdministratorsGroup[] = "ADMINISTRATORS";

} // namespace

void TpdTmc::SetAverageCost(const QString &value)
{
    // An unchanged value stops here, which also ends the descent at a child that already has it.
    if (!SetStringValue(m_averageCost, value))
        return;
    if (IsIdle() && CanPropagateAverageCost())
        PropagateAverageCost();
}

void TpdTmc::SetParentId(TObjectID value)
{
    // Read before the base call, which replaces it.
    const TObjectID old = ParentId();
    TpdObjectParented::SetParentId(value);
    // Moving to the root (a null parent) keeps the present flag.
    if (!IsIdle() || value.isNull() || value == old)
        return;
    if (auto *parent = dynamic_cast<TpdTmc *>(GetParent()); parent && parent->HasID())
        SetAverageCost(parent->AverageCost());
}

bool TpdTmc::LoadByKeyValue(const QVariant &value)
{
    MapperInterface<IDMTmc>(this)->SelectByNum(Variant::ToString(value));
    return GetDMInterface()->FetchObject(this);
}

// Items that are not folders never propagate. A new or childless folder may, since no other row is
// affected; once there are children, the user must belong to the administrators group, and having
// no session user means no.
bool TpdTmc::CanPropagateAverageCost()
{
    if (TypeZap() < 1)
        return false;
    if (!HasID())
        return true;
    // Read afresh: rows may have been added under the folder since it was loaded.
    TFWPtr<TpdObjectParentedList> children(
        TpdObjectParentedList::CreateChildren(GetSession(), QString(), GetID(), &GetClass()));
    if (children->GetCount() == 0)
        return true;
    TpdUserGroup *user = SessionUser();
    return user && user->InGroup(QString::fromLatin1(AdministratorsGroup));
}

void TpdTmc::PropagateAverageCost()
{
    if (!HasID())
        return;
    TFWPtr<TpdObjectParentedList> children(
        TpdObjectParentedList::CreateChildren(GetSession(), QString(), GetID(), &GetClass()));
    for (int i = 0; i < children->GetCount(); ++i) {
        // The cast relies on the list having been created with this object's own class.
        auto *child = static_cast<TpdTmc *>(children->GetItem(i));
        // May recurse through SetAverageCost, so a subfolder's children are saved before the
        // subfolder itself.
        child->SetAverageCost(m_averageCost);
        child->Save();
    }
}

TdmTmc::TdmTmc(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdTmc::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Num"), 0, 50, QString(), QStringLiteral("num"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 50, QString(), QStringLiteral("short_name"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("TypeZap"), 0, 5, QString(), QStringLiteral("type_zap"));
    CreateSyncedParam(pd, QStringLiteral("EdizId"), 0, 0, QStringLiteral("EDIZ"), QStringLiteral("ediz_id"));
    CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QStringLiteral("TMC"), QStringLiteral("parent_id"));
    // The property and column names differ here: BalanceArticleID is stored in article_id.
    CreateSyncedParam(pd, QStringLiteral("BalanceArticleID"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"),
                      QStringLiteral("article_id"));
    CreateSyncedParam(pd, QStringLiteral("AverageCost"), 0, 1, QString(), QStringLiteral("average_cost"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
}

void TdmTmc::SelectChildren(const QString &condition, TObjectID parentId)
{
    SelectTreeChildren(this, condition, parentId);
}

void TdmTmc::SelectGroups(const QString &condition)
{
    SelectTreeGroups(this, condition);
}

// The match is exact, letter case included, and num is the key LoadByKeyValue searches by.
void TdmTmc::SelectByNum(const QString &num)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where num = :num"), {{QStringLiteral("num"), num}});
}

void RegisterTmc()
{
    RegisterPDClass(TpdTmc::Class(), TpdTmc::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdTmc::Class(), TdmTmc::Class());
}
