/*
 * Climbs folder chains through a parent lookup supplied by the caller, and builds the SQL
 * conditions that select rows by folder or kind. The walks remember the identifiers they have
 * passed, so they end even on cyclic data.
 */
#include "fw_hierarchy.h"

#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_pdobject.h"
#include "fw_ptr.h"

#include <QSet>

IPDHierarchy &HierarchyOf(TPDObject *object)
{
    auto *hierarchy = dynamic_cast<IPDHierarchy *>(object);
    if (!hierarchy)
        throw Exception(QStringLiteral("Класс %1 не является иерархическим")
                            .arg(object ? object->GetClass().ClassName() : QStringLiteral("(нет)")));
    return *hierarchy;
}

bool IsHierarchical(TPDObject *object)
{
    return dynamic_cast<IPDHierarchy *>(object) != nullptr;
}

QString HierarchyParentCondition(TObjectID parentId)
{
    if (parentId.isNull())
        return QStringLiteral(" (parent_id = 0 or parent_id is null) ");
    return QStringLiteral(" parent_id = ") + IDToStr(parentId);
}

QString HierarchyNotGroupText()
{
    return QStringLiteral("type_zap = 0 or type_zap is null");
}

TObjectID HierarchyTopFolder(TObjectID id, const THierarchyParentOf &parentOf)
{
    QSet<TObjectID> passed;
    TObjectID current = id;
    while (!current.isNull()) {
        passed.insert(current);
        const TObjectID parent = parentOf(current);
        // With parents 7 to 3 to root, 7 gives 3. In a cycle of 5 and 8, starting at 5 gives 8,
        // the last folder before the repeat.
        if (parent.isNull() || passed.contains(parent))
            break;
        current = parent;
    }
    return current;
}

bool HierarchyIsWithin(TObjectID folder, TObjectID ancestor, const THierarchyParentOf &parentOf)
{
    // The root is not reported as an ancestor, so a move to the root never looks like a cycle.
    if (ancestor.isNull())
        return false;
    QSet<TObjectID> passed;
    for (TObjectID current = folder; !current.isNull() && !passed.contains(current); current = parentOf(current)) {
        if (current == ancestor)
            return true;
        passed.insert(current);
    }
    return false;
}

THierarchyParentOf HierarchyParentLookup(TDMSession *session, const TPDClass *pdClass)
{
    // The lookup holds both pointers uncopied, so session and class must outlive it. Each step up
    // loads one object.
    return [session, pdClass](TObjectID id) -> TObjectID {
        if (id.isNull() || !session->GetDMObjectForClass(pdClass)->RecordExists(*pdClass, id))
            return TObjectID();
        TFWPtr<TPDObject> object(pdClass->CreateById(session, id));
        return HierarchyOf(object.get()).HierarchyParentId();
    };
}
