#pragma once

// The common base of every reference book: the record's code and its
// uniqueness, its condition (a visibility or blocking mark) and its link to
// a duplicate; the mapper base with the look-ups by code; the generic table
// BASE_NSI in which many small books of fixed kinds live side by side; and
// the two parent/child bases of tree-shaped books.

#include "fw_dm.h"
#include "fw_hierarchy.h"
#include "fw_ptr.h"
#include "fw_typed_pdlist.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_object3.h"

#include <QVariantMap>

#include <functional>
#include <memory>

class TSQLQuery;

// The mapper operations of a reference book beyond IDMInterface.
class IDMBaseNsi
{
public:
    virtual ~IDMBaseNsi() = default;
    // Whether a row other than id has the code (letter case ignored).
    virtual bool KodExists(const QString &kod, TObjectID id) = 0;
    // Opens the rows having the code (letter case ignored), for fetching.
    virtual void SelectByKod(const QString &kod) = 0;
};

// The mapper interface of an object as another interface of the mapper;
// raises the interface-cast error when the mapper does not offer it.
template<class I>
I *MapperInterface(const TPDObject *object)
{
    auto *result = dynamic_cast<I *>(object->GetDMObject());
    if (!result)
        throw Exception(QStringLiteral("Interface not supported"));
    return result;
}

// A new list of class L owned by parent and filled by load(list); freed
// when loading raises.
template<class L, class F>
L *CreateFilledList(TFWObject *parent, F &&load)
{
    auto list = MakeOwned(TFWObject::Create<L>(parent));
    load(list.get());
    return list.release();
}

// A list of pdClass filled from the rows that select(mapper interface I)
// opens in the mapper of the list's session.
template<class I, class L, class Select>
L *CreateListFromMapper(TFWObject *parent, const TPDClass *pdClass, Select &&select)
{
    return CreateFilledList<L>(parent, [&](L *list) {
        IDMInterface *dm = list->GetDMInterface(pdClass);
        auto *own = dynamic_cast<I *>(dm);
        if (!own)
            throw Exception(QStringLiteral("Interface not supported"));
        select(own);
        list->LoadItems(pdClass, dm);
    });
}

// The identifier field of a reference property brought in line with the
// referenced object it holds (which may have been re-pointed by its key), so
// that a setter compares the new identifier with the effective one.
template<class T>
TObjectID &SyncRefID(TObjectID &field, T *ref)
{
    field = ObjectIDDef(ref, field);
    return field;
}

// The base domain class of every reference book.
class TpdBaseNsi : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBaseNsi, TPDObject)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString GUID READ GUID WRITE SetGUID)
    Q_PROPERTY(TObjectID ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TpdCondition *Condition READ Condition)
    Q_PROPERTY(QString ConditionName READ ConditionName)
    Q_PROPERTY(int ConditionIconIndex READ ConditionIconIndex)
    Q_PROPERTY(TObjectID LinkID READ LinkID WRITE SetLinkID)

public:
    // The first letter is a Latin "C": the caption is stored so.
    static QString GetClassCaption() { return QStringLiteral("Cправочник"); }

    QString Kod() const { return m_kod; }
    // A new code is first offered to the referenced-object rule: a reference
    // held by another object loads the record of that code instead.
    virtual void SetKod(const QString &value);
    QString GUID() const { return m_guid; }
    void SetGUID(const QString &value) { SetStringValue(m_guid, value); }
    TObjectID ConditionID() const { return ObjectIDDef(m_condition, m_conditionID); }
    void SetConditionID(TObjectID value) { SetRefIDValue(SyncRefID(m_conditionID, m_condition), m_condition, value); }
    TpdCondition *Condition() { return GetRefObject(m_condition, m_conditionID); }
    QString ConditionName();
    int ConditionIconIndex();
    TObjectID LinkID() const { return m_linkID; }
    void SetLinkID(TObjectID value) { SetIDValue(m_linkID, value); }

    QVariant GetKeyValue() const override { return Kod(); }
    void SetKeyValue(const QVariant &value) override { SetKod(Variant::ToString(value)); }
    bool LoadByKeyValue(const QVariant &value) override;
    // Deletes only when the import links allow it.
    void Delete() override;

    // Gives a new record its identifier as code when the code is empty and
    // warns (tray hint) about a code another record has; never refuses.
    virtual void CheckKodUnique();
    // The BASE_NSI kind the named object property refers to; empty for none.
    virtual QString GetPropertyNsiKind(const QString &propertyName) const;

protected:
    TpdBaseNsi() = default;
    // Stores a code derived by the object itself (no referenced-object rule).
    void StoreKod(const QString &value) { SetStringValue(m_kod, value); }

private:
    TCompactText m_kod;
    TCompactText m_guid;
    TObjectID m_conditionID;
    TpdCondition *m_condition = nullptr;
    TObjectID m_linkID;
};

// Runs a select with bound values in a dataset of its own (the mapper's
// current selection stays as it is). The caller owns the result.
std::unique_ptr<TSQLQuery> SelectApart(TSQLObjectBase *mapper, const QString &sql, const QVariantMap &values);
// Opens a select with bound values into the mapper's own dataset, for
// fetching into objects or lists.
void OpenSelect(TSQLObjectBase *mapper, const QString &sql, const QVariantMap &values);
// The first column of the first row of a select with bound values; invalid
// when there is no row.
QVariant SelectValue(TSQLObjectBase *mapper, const QString &sql, const QVariantMap &values = {});
// An identifier as a bound value: 0 stays 0 (an identifier parameter would
// bind it as NULL, which compares with nothing).
QVariant IDValue(TObjectID id);

// The mapper base of every reference book: the common columns (owner,
// changetime, kod, fguid, condition_id, link_id) before those of the
// concrete mapper, and the look-ups by code.
class TdmBaseNsi : public TSQLObject3, public IDMBaseNsi
{
    Q_GADGET
    FW_META

public:
    QString GetTableName() override { return m_tableName; }
    QString GetIDFieldName() override { return m_keyName; }

    bool KodExists(const QString &kod, TObjectID id) override;
    void SelectByKod(const QString &kod) override;
    // The tail that leaves out records whose condition hides them from the
    // reference books (condition type 1, object type 2).
    static QString GetConditionFilter();

protected:
    TdmBaseNsi(TDMSession *session, const QString &tableName, const QString &keyName,
               const QMetaObject *pdClass = &TpdBaseNsi::staticMetaObject);

private:
    QString m_tableName;
    QString m_keyName;
};

// One record of the generic reference-book table BASE_NSI; TableName names
// the kind it belongs to.
class TpdFormBaseNsi : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFormBaseNsi, TPDObject)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString GUID READ GUID WRITE SetGUID)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(QString NsiName READ NsiName WRITE SetNsiName)
    Q_PROPERTY(QString NsiFilter1 READ NsiFilter1 WRITE SetNsiFilter1)
    Q_PROPERTY(QString NsiFilter2 READ NsiFilter2 WRITE SetNsiFilter2)
    Q_PROPERTY(QString NsiFilter3 READ NsiFilter3 WRITE SetNsiFilter3)
    Q_PROPERTY(QString NsiFilter4 READ NsiFilter4 WRITE SetNsiFilter4)
    Q_PROPERTY(QString NsiFilter5 READ NsiFilter5 WRITE SetNsiFilter5)
    Q_PROPERTY(TObjectID NsiID READ NsiID WRITE SetNsiID)
    Q_PROPERTY(int IconIndex READ IconIndex WRITE SetIconIndex)

public:
    static QString GetClassCaption() { return QStringLiteral("Базовый справочник"); }

    QString Kod() const { return m_kod; }
    void SetKod(const QString &value);
    QString GUID() const { return m_guid; }
    void SetGUID(const QString &value) { SetStringValue(m_guid, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &value) { SetStringValue(m_tableName, value); }
    QString NsiName() const { return m_nsiName; }
    void SetNsiName(const QString &value) { SetStringValue(m_nsiName, value); }
    QString NsiFilter1() const { return m_filter[0]; }
    void SetNsiFilter1(const QString &value) { SetStringValue(m_filter[0], value); }
    QString NsiFilter2() const { return m_filter[1]; }
    void SetNsiFilter2(const QString &value) { SetStringValue(m_filter[1], value); }
    QString NsiFilter3() const { return m_filter[2]; }
    void SetNsiFilter3(const QString &value) { SetStringValue(m_filter[2], value); }
    QString NsiFilter4() const { return m_filter[3]; }
    void SetNsiFilter4(const QString &value) { SetStringValue(m_filter[3], value); }
    QString NsiFilter5() const { return m_filter[4]; }
    void SetNsiFilter5(const QString &value) { SetStringValue(m_filter[4], value); }
    TObjectID NsiID() const { return m_nsiID; }
    void SetNsiID(TObjectID value) { SetIDValue(m_nsiID, value); }
    int IconIndex() const { return m_iconIndex; }
    void SetIconIndex(int value) { SetIntegerValue(m_iconIndex, value); }

    // [TableName, Kod].
    QVariant GetKeyValue() const override;
    void SetKeyValue(const QVariant &value) override;
    // The query file "LoadByKodValue" of BASE_NSI with the key in "KodValue".
    bool LoadByKeyValue(const QVariant &value) override;
    // Called by the generic list form before a record is posted.
    virtual void CheckBeforePost() {}

protected:
    TpdFormBaseNsi() = default;

private:
    QString m_kod;
    QString m_guid;
    QString m_name;
    QString m_info;
    QString m_tableName;
    QString m_nsiName;
    QString m_filter[5];
    TObjectID m_nsiID;
    int m_iconIndex = -1;
};

class TpdFormBaseNsiList : public TTypedPDList<TpdFormBaseNsi>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFormBaseNsiList, TPDList)

protected:
    TpdFormBaseNsiList() = default;
};

class TdmBaseBaseNsi : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmBaseBaseNsi)

public:
    QString GetTableName() override { return QStringLiteral("BASE_NSI"); }
    QString GetIDFieldName() override { return QStringLiteral("BASE_NSI_ID"); }

protected:
    explicit TdmBaseBaseNsi(TDMSession *session);
};

// --- trees kept in one table by a parent column ---

// " parent_id = <id>", or for 0 the condition that also takes NULL parents.
QString ParentCondition(TObjectID parentId);

// What the lists of TpdObjectParented classes ask of their mappers.
class IDMObjectParented
{
public:
    virtual ~IDMObjectParented() = default;
    // The rows under the parent (0: the root rows) satisfying the condition.
    virtual void SelectChildren(const QString &condition, TObjectID parentId) = 0;
    // The group rows (type_zap = 1) satisfying the condition.
    virtual void SelectGroups(const QString &condition) = 0;
};

class TpdObjectParentedList;

// A tree node with a name, whose parent is an object of its own class.
class TpdObjectParented : public TPDObject, public IPDHierarchy
{
    Q_GADGET
    FW_PD_CLASS(TpdObjectParented, TPDObject)
    Q_PROPERTY(TpdObjectParented *Parent READ GetParent)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int TypeZap READ TypeZap WRITE SetTypeZap)
    Q_PROPERTY(TObjectID ParentId READ ParentId WRITE SetParentId)
    Q_PROPERTY(QString ParentName READ ParentName)
    Q_PROPERTY(int IsFolder READ IsFolder)

public:
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    int TypeZap() const { return m_typeZap; }
    void SetTypeZap(int value) { SetIntegerValue(m_typeZap, value); }
    TObjectID ParentId() const { return ObjectIDDef(m_parent, m_parentId); }
    virtual void SetParentId(TObjectID value);
    virtual TpdObjectParented *GetParent();
    QString ParentName();
    int IsFolder() const { return m_typeZap > 0 ? 1 : 0; }
    // The property holding the code; the base has none and raises.
    virtual QString GetKodFieldName() const;

    // The objects of the class whose parent is this one, on first use.
    TpdObjectParentedList *GetChildren();
    // Deletes the whole subtree first.
    void Delete() override;

    // --- the hierarchy the folder forms navigate ---
    TObjectID HierarchyParentId() const override { return ParentId(); }
    void SetHierarchyParentId(TObjectID parentId) override { SetParentId(parentId); }
    int HierarchyKind() const override { return TypeZap(); }
    void SetHierarchyKind(int kind) override { SetTypeZap(kind); }
    QString HierarchyName() const override { return Name(); }
    QString HierarchyKodFieldName() const override { return GetKodFieldName(); }
    bool HierarchyHasChildren() override;
    QString HierarchyTreeCondition(TObjectID parentId) override { return ParentCondition(parentId); }
    QString HierarchyNotGroupCondition() override { return HierarchyNotGroupText(); }
    TPDList *CreateHierarchyChildren(TFWObject *owner, const QString &condition, TObjectID parentId) override;
    TPDList *CreateHierarchyList(TFWObject *owner, const QString &condition) override;

protected:
    TpdObjectParented() = default;

private:
    QString m_name;
    int m_typeZap = 0;
    TObjectID m_parentId;
    TPDObject *m_parent = nullptr;
    TpdObjectParentedList *m_children = nullptr;
};

class TpdObjectParentedList : public TTypedPDList<TpdObjectParented>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdObjectParentedList, TPDList)

public:
    static TpdObjectParentedList *CreateChildren(TFWObject *owner, const QString &condition, TObjectID parentId,
                                                 const TPDClass *pdClass);
    static TpdObjectParentedList *CreateWhere(TFWObject *owner, const QString &condition, const TPDClass *pdClass);

protected:
    TpdObjectParentedList() = default;
};

// What TdmObjectParent offers beyond IDMInterface.
class IDMObjectParent
{
public:
    virtual ~IDMObjectParent() = default;
    virtual void SelectChildren(const QString &condition, TObjectID parentId) = 0;
    virtual void GetParentCondition(QString &condition, TObjectID parentId) = 0;
    virtual void GetNotGroupCondition(QString &condition) = 0;
};

class TpdObjectParentList;

// A tree node without a name of its own; groups are kept marked as the
// children come and go.
class TpdObjectParent : public TPDObject, public IPDHierarchy
{
    Q_GADGET
    FW_PD_CLASS(TpdObjectParent, TPDObject)
    Q_PROPERTY(TpdObjectParent *Parent READ GetParent)
    Q_PROPERTY(int TypeZap READ TypeZap WRITE SetTypeZap)
    Q_PROPERTY(TObjectID ParentId READ ParentId WRITE SetParentId)

public:
    virtual TpdObjectParent *GetParent();
    virtual void SetParentId(TObjectID value);
    int TypeZap() const { return m_typeZap; }
    void SetTypeZap(int value) { SetIntegerValue(m_typeZap, value); }
    TObjectID ParentId() const { return ObjectIDDef(m_parent, m_parentId); }

    TpdObjectParentList *GetChildren();
    void Delete() override;
    // The stored parent becomes a group.
    void BeforeSave() override;
    // The stored parent stays a group only while it has other children.
    void BeforeDelete() override;

    // Condition texts of the mapper the session holds for TpdObjectParent.
    static void GetTreeFilter(TDMSession *session, QString &condition, TObjectID parentId);
    static void GetTreeNotFilter(TDMSession *session, QString &condition);

    // --- the hierarchy the folder forms navigate ---
    TObjectID HierarchyParentId() const override { return ParentId(); }
    void SetHierarchyParentId(TObjectID parentId) override { SetParentId(parentId); }
    int HierarchyKind() const override { return TypeZap(); }
    void SetHierarchyKind(int kind) override { SetTypeZap(kind); }
    // Names are the books' own: the published "Name" when the class has one.
    QString HierarchyName() const override;
    bool HierarchyHasChildren() override;
    QString HierarchyTreeCondition(TObjectID parentId) override;
    QString HierarchyNotGroupCondition() override;
    TPDList *CreateHierarchyChildren(TFWObject *owner, const QString &condition, TObjectID parentId) override;
    TPDList *CreateHierarchyList(TFWObject *owner, const QString &condition) override;

protected:
    TpdObjectParent() = default;

private:
    // The parent, when it exists in the database.
    TpdObjectParent *StoredParent();

    int m_typeZap = 0;
    TObjectID m_parentId;
    TPDObject *m_parent = nullptr;
    TpdObjectParentList *m_children = nullptr;
};

class TpdObjectParentList : public TPDList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdObjectParentList, TPDList)

public:
    static TpdObjectParentList *CreateChildren(TFWObject *owner, const QString &condition, TObjectID parentId,
                                               const TPDClass *pdClass);

protected:
    TpdObjectParentList() = default;
};

// The mapper base of TpdObjectParent classes: the two tree columns.
class TdmObjectParent : public TSQLObject3, public IDMObjectParent
{
    Q_GADGET
    FW_DM_CLASS(TdmObjectParent)

public:
    // Registered for TpdObjectParent itself, the base has no table (an empty
    // name): each tree book's mapper names its own when it constructs the base.
    QString GetTableName() override { return m_tableName; }
    void SyncStructure(QStringList *ddl, QStringList *info) override
    {
        if (!m_tableName.isEmpty())
            TSQLObject3::SyncStructure(ddl, info);
    }
    QString GetIDFieldName() override { return m_keyName.isEmpty() ? TSQLObject3::GetIDFieldName() : m_keyName; }

    void SelectChildren(const QString &condition, TObjectID parentId) override;
    void GetParentCondition(QString &condition, TObjectID parentId) override;
    void GetNotGroupCondition(QString &condition) override;

protected:
    explicit TdmObjectParent(TDMSession *session, const QString &tableName = QString(),
                             const QString &keyName = QString(),
                             const QMetaObject *pdClass = &TpdObjectParent::staticMetaObject);

private:
    QString m_tableName;
    QString m_keyName;
};

// Registration of the base classes and their mappers.
void RegisterNsiBase();
