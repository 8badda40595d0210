#pragma once

// Records kept in folders of one table: a row is a folder (kind 1) or an item
// (kind 0) and names the folder it lies in (0 at the root). The forms that
// navigate such lists reach the domain classes through this interface; the
// classes that keep a hierarchy implement it beside their published
// properties.

#include "fw_types.h"

#include <QString>

#include <functional>

class TDMSession;
class TFWObject;
class TPDClass;
class TPDList;
class TPDObject;

class IPDHierarchy
{
public:
    virtual ~IPDHierarchy() = default;

    virtual TObjectID HierarchyParentId() const = 0;
    virtual void SetHierarchyParentId(TObjectID parentId) = 0;
    // 1 for a folder, 0 for an item.
    virtual int HierarchyKind() const = 0;
    virtual void SetHierarchyKind(int kind) = 0;
    virtual QString HierarchyName() const = 0;
    // The property holding the record's code (new records may be numbered
    // through it); empty when the class keeps none.
    virtual QString HierarchyKodFieldName() const { return QString(); }
    // Whether a stored row names this one as its folder.
    virtual bool HierarchyHasChildren() = 0;

    // The condition of the rows under a folder (0: the root rows).
    virtual QString HierarchyTreeCondition(TObjectID parentId) = 0;
    // The condition of the items alone.
    virtual QString HierarchyNotGroupCondition() = 0;
    // The rows under a folder that satisfy the condition, in a new list of owner.
    virtual TPDList *CreateHierarchyChildren(TFWObject *owner, const QString &condition, TObjectID parentId) = 0;
    // The rows the folder tree is made of, in a new list of owner.
    virtual TPDList *CreateHierarchyList(TFWObject *owner, const QString &condition) = 0;
};

// The object's hierarchy; raises in the system's words when its class keeps none.
IPDHierarchy &HierarchyOf(TPDObject *object);
bool IsHierarchical(TPDObject *object);

// The texts the hierarchical mappers give.
QString HierarchyParentCondition(TObjectID parentId);
QString HierarchyNotGroupText();

// The parent of a folder by its identifier; 0 at the root and for a row that
// does not exist.
using THierarchyParentOf = std::function<TObjectID(TObjectID id)>;

// The outermost folder above id (id itself when it lies at the root). A
// chain that comes back to a folder already passed stops there: the data's
// own cycle must not hang the caller.
TObjectID HierarchyTopFolder(TObjectID id, const THierarchyParentOf &parentOf);
// Whether folder lies at or below ancestor (a row moved under it would make a cycle).
bool HierarchyIsWithin(TObjectID folder, TObjectID ancestor, const THierarchyParentOf &parentOf);
// The parent lookup by loading rows of the class in the session.
THierarchyParentOf HierarchyParentLookup(TDMSession *session, const TPDClass *pdClass);
