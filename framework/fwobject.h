#pragma once

#include "fw_errors.h"
#include "fw_object_pool.h"
#include "fw_ptr.h"
#include "fw_types.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Every class with published properties declares Q_GADGET followed by FW_META:
// the properties are read and written through the meta-object that this
// virtual accessor returns for the object's real class.
#define FW_META                                                                                    \
public:                                                                                            \
    const QMetaObject *metaObject() const override { return &staticMetaObject; }                  \
                                                                                                   \
private:

// Cursor over a list of object pointers. Positions run from -1 (before the
// first item) to the count (after the last).
template<class T>
class TListIteratorOf
{
public:
    enum Direction { Stay = 0, Forward = 1, Back = 2 };
    enum State { OnItem = 0, BeforeFirst = 1, AfterLast = 2, Empty = 3 };

    explicit TListIteratorOf(const QList<T *> *list = nullptr) : m_list(list) {}

    void SetList(const QList<T *> *list) { m_list = list; }
    int Position() const { return m_position; }
    void SetPosition(int position) { m_position = position; }

    int Move(int direction)
    {
        const int count = Count();
        if (count == 0)
            return Empty;
        if (direction == Forward && m_position < count)
            ++m_position;
        else if (direction == Back && m_position >= 0)
            --m_position;
        if (m_position >= count)
            return AfterLast;
        if (m_position < 0)
            return BeforeFirst;
        return OnItem;
    }

    int MoveAndGet(int direction, T *&item)
    {
        const int result = Move(direction);
        item = result == OnItem ? m_list->at(m_position) : nullptr;
        return result;
    }

    T *CurrentItem() const
    {
        const int count = Count();
        if (count == 0)
            return nullptr;
        if (m_position < 0)
            return m_list->first();
        if (m_position >= count)
            return m_list->last();
        return m_list->at(m_position);
    }

    T *First()
    {
        m_position = 0;
        return Count() ? m_list->first() : nullptr;
    }

    T *Last()
    {
        m_position = Count() - 1;
        return Count() ? m_list->last() : nullptr;
    }

    T *Next()
    {
        T *item = nullptr;
        MoveAndGet(Forward, item);
        return item;
    }

    T *Prior()
    {
        T *item = nullptr;
        MoveAndGet(Back, item);
        return item;
    }

    bool Eof() const { return Count() == 0 || m_position >= Count(); }

private:
    int Count() const { return m_list ? int(m_list->size()) : 0; }

    const QList<T *> *m_list = nullptr;
    int m_position = 0;
};

class TFWObject;
class TDMSession;
using TListIterator = TListIteratorOf<TFWObject>;

// An event handler that takes one pointer while no handler is set: most
// objects of a large list never get one. Used like the std::function it holds.
template<class Signature>
class TLazyEvent
{
public:
    using Function = std::function<Signature>;

    TLazyEvent() = default;
    TLazyEvent(const TLazyEvent &) = delete;
    TLazyEvent &operator=(const TLazyEvent &) = delete;

    TLazyEvent &operator=(std::nullptr_t)
    {
        m_function.reset();
        return *this;
    }
    template<class F>
    TLazyEvent &operator=(F &&function)
    {
        Function value(std::forward<F>(function));
        if (!value)
            m_function.reset();
        else if (m_function)
            *m_function = std::move(value);
        else
            m_function = std::make_unique<Function>(std::move(value));
        return *this;
    }
    explicit operator bool() const { return m_function != nullptr; }
    template<class... Args>
    decltype(auto) operator()(Args &&...args) const
    {
        return (*m_function)(std::forward<Args>(args)...);
    }

private:
    std::unique_ptr<Function> m_function;
};

// Root of the framework's objects: an ownership tree in which every object
// belongs to its parent and frees its children, plus a modified flag that
// propagates up to the root.
//
// Objects are made with Create<T>(parent) and ended with Free(): the hooks of
// the parent (ChildAdded, ChildRemoved) then always see a fully built object,
// which a C++ constructor or destructor could not give them.
class TFWObject
{
    Q_GADGET

public:
    using ChangeEvent = TLazyEvent<void(TFWObject *sender)>;

    virtual ~TFWObject();
    TFWObject(const TFWObject &) = delete;
    TFWObject &operator=(const TFWObject &) = delete;

    // Objects come from pools of their size (fw_object_pool.h); the virtual
    // destructor gives the deleting call the size of the real class.
    static void *operator new(std::size_t size) { return AllocatePooledObject(size); }
    static void operator delete(void *object, std::size_t size) { FreePooledObject(object, size); }

    template<class T, class... Args>
    static T *Create(TFWObject *parent, Args &&...args)
    {
        static_assert(std::is_base_of_v<TFWObject, T>);
        TFWPtr<T> object(new T(std::forward<Args>(args)...));
        object->SetParent(parent);
        object->AfterConstruction();
        return object.release();
    }

    // Leaves the parent (which is told through ChildRemoved), frees the
    // children first to last, then the object itself.
    void Free();

    virtual const QMetaObject *metaObject() const { return &staticMetaObject; }
    QString ClassName() const { return QString::fromLatin1(metaObject()->className()); }
    bool InheritsFrom(const QMetaObject &meta) const { return metaObject()->inherits(&meta); }

    TFWObject *Parent() const { return m_parent; }
    TListIterator &ChildIterator() { return Kids().iterator; }
    const QList<TFWObject *> &Children() const { return m_kids ? m_kids->list : NoChildren(); }
    bool Modified() const { return m_modified; }

    ChangeEvent OnChange;
    bool SkipCopy = false;

    virtual bool GetModified() const { return m_modified; }
    virtual void SetParent(TFWObject *newParent);
    virtual void ChildAdded(TFWObject *child) { Q_UNUSED(child); }
    virtual void ChildRemoved(TFWObject *child) { Q_UNUSED(child); }
    virtual TFWObject *AddChild(TFWObject *child);
    virtual TFWObject *RemoveChild(TFWObject *child);
    virtual void SetModified(bool value);
    // The session an object's children live in: true (and the session, which
    // may be null) for objects that decide it, false for those that leave it
    // to their parent. Asked up the parent chain once per object a list
    // adopts, so it is one virtual call instead of a cast per kind.
    virtual bool SessionOfChildren(TDMSession *&session) const
    {
        Q_UNUSED(session);
        return false;
    }

    int GetChildCount() const { return m_kids ? int(m_kids->list.size()) : 0; }
    TFWObject *GetChild(int index) const;
    void FreeChildren();

protected:
    TFWObject();
    // Runs once the object is fully built and has joined its parent.
    virtual void AfterConstruction() {}
    // Runs in Free() while the object is still whole, before it leaves its parent.
    virtual void BeforeDestruction() {}
    // Sets the flag without any propagation (for subclasses that refine it).
    void StoreModified(bool value) { m_modified = value; }
    // The children in order, for subclasses that reorder them (sorting a list).
    QList<TFWObject *> &ChildList() { return Kids().list; }

private:
    // The children and their cursor, made with the first child or the first
    // use of the cursor: the leaves of a tree (most objects) keep one pointer.
    struct TKids
    {
        TKids() : iterator(&list) {}
        TKids(const TKids &) = delete;
        TKids &operator=(const TKids &) = delete;
        QList<TFWObject *> list;
        TListIterator iterator;
    };
    TKids &Kids()
    {
        if (!m_kids)
            m_kids = std::make_unique<TKids>();
        return *m_kids;
    }
    static const QList<TFWObject *> &NoChildren();
    void FreeAllChildren();

    TFWObject *m_parent = nullptr;
    std::unique_ptr<TKids> m_kids;
    bool m_modified = false;
    bool m_freeing = false;
};

namespace fw_detail {
template<class T>
void Dispose(T *object)
{
    if constexpr (std::is_base_of_v<TFWObject, T>) {
        if (object)
            object->Free();
    } else {
        delete object;
    }
}

inline int CompareKeys(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseSensitive);
}
inline int CompareKeys(TObjectID a, TObjectID b)
{
    return a < b ? -1 : (a == b ? 0 : 1);
}
} // namespace fw_detail

// Sorted table with a last-hit shortcut: the layout shared by the framework's
// registries and caches. Owned values are freed when replaced or removed.
template<class Key, class Value, bool Owned>
class TSortedTable
{
public:
    enum Where { Insert = 0, Found = 1, Append = 2 };

    TSortedTable() = default;
    TSortedTable(const TSortedTable &) = delete;
    TSortedTable &operator=(const TSortedTable &) = delete;
    ~TSortedTable() { Clear(); }

    int IndexOf(const Key &key, int &where)
    {
        if (m_lastHit >= 0 && m_lastHit < int(m_entries.size())
            && fw_detail::CompareKeys(m_entries[m_lastHit].key, key) == 0) {
            where = Found;
            return m_lastHit;
        }
        m_lastHit = -1;
        if (m_entries.empty()) {
            where = Append;
            return 0;
        }
        int low = 0;
        int high = int(m_entries.size()) - 1;
        while (low <= high) {
            const int middle = (low + high) / 2;
            const int c = fw_detail::CompareKeys(m_entries[middle].key, key);
            if (c == 0) {
                m_lastHit = middle;
                where = Found;
                return middle;
            }
            if (c < 0)
                low = middle + 1;
            else
                high = middle - 1;
        }
        where = low >= int(m_entries.size()) ? Append : Insert;
        return low;
    }

    void Clear()
    {
        while (!m_entries.empty()) {
            Value value = m_entries.back().value;
            m_entries.pop_back();
            Release(value);
        }
        m_lastHit = -1;
    }

    int GetCount() const { return int(m_entries.size()); }

protected:
    struct Entry
    {
        Key key;
        Value value;
    };

    static void Release(Value value)
    {
        if constexpr (Owned && std::is_pointer_v<Value>)
            fw_detail::Dispose(value);
    }

    Value FindValue(const Key &key, Value missing)
    {
        int where = 0;
        const int index = IndexOf(key, where);
        return where == Found ? m_entries[index].value : missing;
    }

    void RemoveAt(int index)
    {
        Value value = m_entries[index].value;
        m_entries.erase(m_entries.begin() + index);
        m_lastHit = -1;
        Release(value);
    }

    void InsertAt(int index, const Key &key, Value value)
    {
        m_entries.insert(m_entries.begin() + index, Entry{key, value});
    }

    // Object tables: a non-null value replaces, a null value removes.
    void PutObject(const Key &key, Value value)
    {
        int where = 0;
        const int index = IndexOf(key, where);
        if (where == Found) {
            if (value) {
                Value old = m_entries[index].value;
                m_entries[index].value = value;
                if (old != value)
                    Release(old);
            } else {
                RemoveAt(index);
            }
            return;
        }
        InsertAt(index, key, value);
    }

    std::vector<Entry> m_entries;
    int m_lastHit = -1;
};

// Identifier -> owned object (a mapper's object cache).
template<class T = TFWObject>
class TSparseOIDArray : public TSortedTable<TObjectID, T *, true>
{
    using Base = TSortedTable<TObjectID, T *, true>;

public:
    T *Find(TObjectID id) { return Base::FindValue(id, nullptr); }
    void Put(TObjectID id, T *object) { Base::PutObject(id, object); }
    void Remove(TObjectID id)
    {
        int where = 0;
        const int index = Base::IndexOf(id, where);
        if (where == Base::Found)
            Base::RemoveAt(index);
    }
    T *GetItem(int index) const { return Base::m_entries.at(index).value; }
};

// Name -> owned object (a session's mappers). Case matters.
template<class T = TFWObject>
class TSparseStringArray : public TSortedTable<QString, T *, true>
{
    using Base = TSortedTable<QString, T *, true>;

public:
    T *Find(const QString &name) { return Base::FindValue(name, nullptr); }
    void Put(const QString &name, T *object) { Base::PutObject(name, object); }
    T *GetItem(int index) const { return Base::m_entries.at(index).value; }
};

// Name -> class reference, not owned (the factory's mapper classes). Case matters.
template<class C>
class TSparseStringCArray : public TSortedTable<QString, const C *, false>
{
    using Base = TSortedTable<QString, const C *, false>;

public:
    const C *Find(const QString &name) { return Base::FindValue(name, nullptr); }
    void Put(const QString &name, const C *classRef) { Base::PutObject(name, classRef); }
};

// Key -> text, values copied. Case matters.
class TStringHash : public TSortedTable<QString, QString, false>
{
public:
    QString GetValue(const QString &key) { return FindValue(key, QString()); }
    // An empty value removes an existing key; a new key is always added.
    void SetValue(const QString &key, const QString &value);
    QString KeyAt(int index) const { return m_entries.at(index).key; }
    QString ValueAt(int index) const { return m_entries.at(index).value; }
};

// A value chosen from a fixed list of names (a status, a kind), published as a
// sub-object of business classes.
class TPickObject : public TFWObject
{
    Q_GADGET
    FW_META
    Q_PROPERTY(QString Name READ GetName WRITE SetName)
    Q_PROPERTY(int ValueIndex READ ValueIndex WRITE SetValueIndex)

public:
    using TProcSetName = std::function<void(int oldIndex, int newIndex)>;

    static TPickObject *CreateWithNames(TFWObject *parent, const QStringList &names);

    QStringList Names() const { return m_names; }
    QString GetName() const;
    void SetName(const QString &value);
    int ValueIndex() const { return m_valueIndex; }
    void SetValueIndex(int value);

    TProcSetName OnSetName;

protected:
    friend class TFWObject;
    explicit TPickObject(QStringList names = {}) : m_names(std::move(names)) {}

private:
    QStringList m_names;
    int m_valueIndex = 0;
};
