#pragma once

#include "fwobject.h"
#include "fw_compact_text.h"
#include "fw_variant.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TDMSession;
class TDMObject;
class IDMInterface;
class TPDObject;

// Notification kinds of domain objects and lists.
enum TPDNotifyKind { nkCreated = 0, nkAppended = 1, nkChanged = 2, nkDeleted = 3 };

// The class of a domain class: one object per class, reached from the class
// (TpdFoo::Class()) and from an instance (GetClass()). It carries what other
// languages call class-level virtual operations: the virtual constructor, the
// revision text, the caption and the task-tree node.
class TPDClass
{
public:
    virtual ~TPDClass() = default;

    virtual const QMetaObject *MetaObject() const = 0;
    // Virtual constructor: a new, empty object of this class owned by parent.
    virtual TPDObject *Create(TFWObject *parent) const = 0;
    virtual QString GetRevision() const = 0;
    virtual QString GetClassCaption() const = 0;
    virtual int GetTreeNodeID() const = 0;

    QString ClassName() const { return QString::fromLatin1(MetaObject()->className()); }
    bool InheritsFrom(const TPDClass &other) const { return MetaObject()->inherits(other.MetaObject()); }

    // Create, then Load (id); a missing record raises and frees the object.
    TPDObject *CreateById(TFWObject *parent, TObjectID id) const;
    // Create, then LoadByKeyValue (value).
    TPDObject *CreateByKeyValue(TFWObject *parent, const QVariant &value) const;
};

// The class object of T, built from T's static class-level operations.
template<class T>
class TPDClassOf final : public TPDClass
{
public:
    const QMetaObject *MetaObject() const override { return &T::staticMetaObject; }
    TPDObject *Create(TFWObject *parent) const override { return TFWObject::Create<T>(parent); }
    QString GetRevision() const override { return T::GetRevision(); }
    QString GetClassCaption() const override
    {
        const QString caption = T::GetClassCaption();
        return caption.isEmpty() ? ClassName() : caption;
    }
    int GetTreeNodeID() const override { return T::GetTreeNodeID(); }
};

// Written after Q_GADGET in every domain class: publishes the properties
// (FW_META), gives the class object (Class(), GetClass()) and names the parent
// class as `inherited`. Class-level operations are static functions of the
// class: GetRevision (parent's text followed by its own), GetClassCaption and
// GetTreeNodeID; a class that does not declare one inherits its parent's.
#define FW_PD_CLASS(T, Parent)                                                                    \
    FW_META                                                                                        \
public:                                                                                            \
    using inherited = Parent;                                                                      \
    static const TPDClass &Class()                                                                 \
    {                                                                                              \
        static const TPDClassOf<T> instance;                                                       \
        return instance;                                                                           \
    }                                                                                              \
    const TPDClass &GetClass() const override { return T::Class(); }                               \
                                                                                                   \
private:                                                                                           \
    friend class TFWObject;

// The revision number of a class ("1.11" for "$Revision:1.11$").
QString GetRevisionNumber(const TPDClass &pdClass);

// Persistent domain object: identifier, owner and change time, reached in its
// storage only through the mapper of its class in its session.
class TPDObject : public TFWObject
{
    Q_GADGET
    FW_META
    Q_PROPERTY(TObjectID ID READ GetID)
    Q_PROPERTY(QString Owner READ GetOwner WRITE SetOwner)
    Q_PROPERTY(TDateTime ChangeTime READ GetChangeTime WRITE SetChangeTime)

public:
    using TNotifyEvent = std::function<void(TFWObject *sender, TPDObject *object, int kind)>;
    using TKeyAssignedEvent = std::function<void()>;

    static const TPDClass &Class()
    {
        static const TPDClassOf<TPDObject> instance;
        return instance;
    }
    virtual const TPDClass &GetClass() const { return TPDObject::Class(); }

    // Class-level operations (see FW_PD_CLASS).
    static QString GetRevision() { return QStringLiteral("$Revision:1.11$"); }
    // Empty means "the class name".
    static QString GetClassCaption() { return QString(); }
    static int GetTreeNodeID() { return 0; }

    // Constructors by identifier, key value and property values.
    template<class T>
    static T *CreateById(TFWObject *parent, TObjectID id)
    {
        return static_cast<T *>(T::Class().CreateById(parent, id));
    }
    template<class T>
    static T *CreateByKeyValue(TFWObject *parent, const QVariant &value)
    {
        return static_cast<T *>(T::Class().CreateByKeyValue(parent, value));
    }
    template<class T>
    static T *CreateByFilterValues(TFWObject *parent, const QString &fieldNames, const QVariantList &values)
    {
        TFWPtr<T> object(TFWObject::Create<T>(parent));
        object->LoadByFilterValues(fieldNames, values);
        return object.release();
    }

    // --- virtual operations ---
    virtual TObjectID GetID() const { return m_id; }
    virtual QVariant GetKeyValue() const { return IDToStr(GetID()); }
    virtual void SetKeyValue(const QVariant &value) { Q_UNUSED(value); }
    virtual void AfterSetID() {}
    virtual bool GetPropertyCaption(const QString &name, QString &caption) const;
    virtual QString GetListCaption() const { return QString(); }
    virtual TPDObject *Clone() const;
    virtual void Load(TObjectID id);
    virtual bool LoadByKeyValue(const QVariant &value);
    virtual void Save();
    virtual void SaveKeepingModified();
    virtual void Delete();
    virtual int Lock();
    virtual void Assign(const TPDObject *source);
    virtual void AssignProperties(const TPDObject *source, const QMetaObject *typeInfo);
    virtual void CopyFrom(TPDObject *source, bool import, bool assignNew);
    virtual void InternalCopyFrom(TPDObject *source, const QMetaObject *typeInfo, bool import, bool skipLists,
                                  bool assignNew);
    virtual void CopySubObjects(TPDObject *source, const QMetaObject *typeInfo, bool skipLists, bool assignNew);
    virtual bool CanEdit() const { return true; }
    virtual bool CanDelete() const { return true; }
    virtual void Clear();
    virtual void InitNew() {}
    virtual void BeforeSave() {}
    virtual void BeforeDelete() {}
    // An object just made by an import; param is the import's own value.
    virtual void BeforeImport(int param) { Q_UNUSED(param); }
    virtual void AfterImport() {}
    virtual void AfterOwnerChange() {}
    virtual bool KeepOwner() const { return false; }
    virtual QString GetDisplayText() const { return QString(); }

    void SetParent(TFWObject *newParent) override;
    void SetModified(bool value) override;
    bool SessionOfChildren(TDMSession *&session) const override
    {
        session = m_session;
        return true;
    }

    // --- non-virtual operations ---
    TDMSession *GetSession() const;
    TDMSession *SessionOrNull() const { return m_session; }
    TDMObject *GetDMObject() const;
    IDMInterface *GetDMInterface() const;
    bool HasID() const { return !GetID().isNull(); }
    // Stores the identifier: not modified, no AfterSetID.
    void SetID(TObjectID id) { m_id = id; }

    QString GetOwner() const { return m_owner; }
    void SetOwner(const QString &value) { m_owner = value; }
    // A change marks the time as due; it is read from the clock once, when
    // somebody first asks for it (the save that writes it, as a rule), and
    // kept to the millisecond, as the database keeps it.
    TDateTime GetChangeTime() const
    {
        if (m_changeTimeDue)
            StampChangeTime();
        return m_changeTime;
    }
    void SetChangeTime(TDateTime value)
    {
        m_changeTime = value;
        m_changeTimeDue = false;
    }

    bool AutoCreated() const { return m_autoCreated; }
    bool Loading() const { return m_loading; }
    bool Copying() const { return m_copying; }
    bool Saving() const { return m_saving; }
    bool Importing() const { return m_importing; }
    bool IsIdle() const { return !m_loading && !m_copying && !m_saving && !m_importing; }
    void SetLoading(bool value) { m_loading = value; }
    bool IsAutoReference() const { return IsIdle() && m_autoCreated; }

    // Tells the handler set in OnNotify; an item of a list without one tells its list.
    void Notify(int kind);

    bool LoadByFilterValues(const QString &fieldNames, const QVariantList &values);
    bool AssignKeyValue(const QVariant &value);

    // The referenced object held for a reference identifier: created on first
    // use as an AutoCreated child, reloaded when the identifier matches.
    TPDObject *GetRefObject(const TPDClass &refClass, TPDObject *&ref, TObjectID id);
    template<class T>
    T *GetRefObject(T *&ref, TObjectID id)
    {
        TPDObject *object = ref;
        object = GetRefObject(T::Class(), object, id);
        ref = static_cast<T *>(object);
        return ref;
    }

protected:
    TPDObject() = default;
    friend class TFWObject;
    friend class TDMObject;
    friend class TPDList;

    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Setter routines: store the value, mark the object modified and report
    // whether the value changed. A key setter first offers the value to
    // AssignKeyValue, which reloads an idle referenced object instead.
    bool SetIntegerValue(int &field, int value, bool isKey = false);
    bool SetFloatValue(double &field, double value, bool isKey = false);
    bool SetStringValue(QString &field, const QString &value, bool isKey = false);
    bool SetStringValue(TCompactText &field, const QString &value, bool isKey = false);
    bool SetDateTimeValue(TDateTime &field, TDateTime value, bool isKey = false);
    bool SetBooleanValue(bool &field, bool value, bool isKey = false);
    bool SetIDValue(TObjectID &field, TObjectID value);
    template<class T>
    bool SetObjectValue(T *&field, T *value)
    {
        if (field == value)
            return false;
        field = value;
        SetModified(true);
        return true;
    }
    template<class T>
    bool SetRefIDValue(TObjectID &field, T *&refObject, TObjectID value)
    {
        if (field == value)
            return false;
        field = value;
        if (refObject) {
            refObject->Free();
            refObject = nullptr;
        }
        SetModified(true);
        return true;
    }

private:
    template<class V>
    bool SetPlainValue(V &field, const V &value, bool isKey, const QVariant &asVariant);
    void UpdateSession(TDMSession *session);

    void StampChangeTime() const;

    // The small members are the first of the class: they fill the room
    // TFWObject leaves after its flags, eight bytes less in every object of a
    // loaded list (the events are declared after them for that reason).
    int m_countGeneration = 0;
    bool m_autoCreated = false;
    mutable bool m_changeTimeDue = false;
    bool m_loading = false;
    bool m_copying = false;
    bool m_saving = false;
    bool m_importing = false;
    bool m_inList = false; // an item of a TPDList, which hears its notifications
    TObjectID m_id;
    TDMSession *m_session = nullptr;
    mutable TDMObject *m_dm = nullptr;
    TCompactText m_owner;
    mutable TDateTime m_changeTime;

public:
    TLazyEvent<void(TFWObject *sender, TPDObject *object, int kind)> OnNotify;
    TLazyEvent<void()> OnKeyValueAssigned;
};

// The nearest session at or above start in the ownership tree, or null.
TDMSession *FindSession(TFWObject *start);

// Sets a flag for the duration of a scope and restores its previous value.
class TFlagGuard
{
public:
    explicit TFlagGuard(bool &flag, bool value = true) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~TFlagGuard() { m_flag = m_old; }
    TFlagGuard(const TFlagGuard &) = delete;
    TFlagGuard &operator=(const TFlagGuard &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

// Live-object counting, a diagnostic: switching it resets the counts.
void SetInstanceCounting(bool enabled);
bool InstanceCounting();
int InstanceCountTotal();
// "ClassName=count" lines, one per class with live objects.
QStringList InstanceCountList();

// Import hooks, installed by a form for the duration of one import.
// Decision codes: 0 ask, 1 skip, 2 overwrite the stored record, 3 store as new.
enum TImportDecision { idAsk = 0, idSkip = 1, idOverwrite = 2, idNewRecord = 3 };
using TImportConflictHandler = std::function<int(TPDObject *stored, TPDObject *incoming, bool &applyToAll)>;
using TFindExistingHandler = std::function<TObjectID(TPDObject *object, TPDObject *incoming)>;
void SetImportConflictHandler(TImportConflictHandler handler);
void SetFindExistingHandler(TFindExistingHandler handler);
// The import log: while a file name is set, import matching is written there.
void SetImportLog(const QString &fileName);
QString ImportLogFile();
