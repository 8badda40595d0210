#pragma once

#include "fw_pdobject.h"

#include <QMetaProperty>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class TPDList;
class TSQLParams;

// The class of a list class: its virtual constructors.
class TPDListClass
{
public:
    virtual ~TPDListClass() = default;
    virtual const QMetaObject *MetaObject() const = 0;
    // An empty list of pdClass.
    virtual TPDList *Create(TFWObject *parent, const TPDClass *pdClass) const = 0;
    // A list of all records of pdClass.
    TPDList *CreateAll(TFWObject *parent, const TPDClass *pdClass) const;
    QString ClassName() const { return QString::fromLatin1(MetaObject()->className()); }
};

template<class L>
class TPDListClassOf final : public TPDListClass
{
public:
    const QMetaObject *MetaObject() const override { return &L::staticMetaObject; }
    TPDList *Create(TFWObject *parent, const TPDClass *pdClass) const override;
};

// Written after Q_GADGET in every list class.
#define FW_PD_LIST_CLASS(L, Parent)                                                                \
    FW_META                                                                                        \
public:                                                                                            \
    using inherited = Parent;                                                                      \
    static const TPDListClass &Class()                                                             \
    {                                                                                              \
        static const TPDListClassOf<L> instance;                                                   \
        return instance;                                                                           \
    }                                                                                              \
    const TPDListClass &GetListClass() const override { return L::Class(); }                      \
                                                                                                   \
private:                                                                                           \
    friend class TFWObject;

// An owning list of domain objects of one class. The items are the list's
// children in list order and the child iterator is its cursor. Removed items
// wait in a holder until SaveAll deletes them from the storage.
class TPDList : public TFWObject
{
    Q_GADGET
    FW_META

public:
    using TNotifyEvent = TPDObject::TNotifyEvent;

    static const TPDListClass &Class()
    {
        static const TPDListClassOf<TPDList> instance;
        return instance;
    }
    virtual const TPDListClass &GetListClass() const { return TPDList::Class(); }

    // --- constructors (L is the list class) ---
    // An empty list of pdClass; filled from an opened mapper when dm is given.
    template<class L = TPDList>
    static L *CreateFromDM(TFWObject *parent, IDMInterface *dm, const TPDClass *pdClass)
    {
        L *list = TFWObject::Create<L>(parent);
        Fill(list, [&] { list->LoadItems(pdClass, dm); });
        return list;
    }
    template<class L = TPDList>
    static L *CreateOfClass(TFWObject *parent, IDMInterface *dm, const TPDClass *pdClass)
    {
        return CreateFromDM<L>(parent, dm, pdClass);
    }
    template<class L = TPDList>
    static L *CreateAll(TFWObject *parent, const TPDClass *pdClass)
    {
        L *list = TFWObject::Create<L>(parent);
        Fill(list, [&] { list->LoadAll(pdClass); });
        return list;
    }
    template<class L = TPDList>
    static L *CreateByFilter(TFWObject *parent, const QString &condition, const TPDClass *pdClass)
    {
        L *list = TFWObject::Create<L>(parent);
        Fill(list, [&] { list->LoadByFilter(condition, pdClass); });
        return list;
    }
    template<class L = TPDList>
    static L *CreateByFilterValues(TFWObject *parent, const QVariantList &values, const QString &fieldNames,
                                   const TPDClass *pdClass)
    {
        L *list = TFWObject::Create<L>(parent);
        Fill(list, [&] { list->LoadByFilterValues(values, fieldNames, pdClass); });
        return list;
    }

    // Lists of the rows of a named query file of pdClass (see sql_files.h,
    // also for params): the query must return the columns the mapper reads
    // for the class.
    template<class L = TPDList>
    static L *CreateBySQLFile(TFWObject *owner, const TPDClass *pdClass, const QVariant &values, const QVariant &names,
                              const QString &queryName, const TSQLParams *params = nullptr)
    {
        L *list = TFWObject::Create<L>(owner);
        Fill(list, [&] { list->LoadBySQLFile(pdClass, values, names, queryName, params); });
        return list;
    }
    template<class L = TPDList>
    static L *CreateBySQLFileName(TFWObject *owner, const TPDClass *pdClass, const QVariant &values,
                                  const QVariant &names, const QString &filePath)
    {
        L *list = TFWObject::Create<L>(owner);
        Fill(list, [&] { list->LoadBySQLFileName(pdClass, values, names, filePath); });
        return list;
    }
    void LoadBySQLFile(const TPDClass *pdClass, const QVariant &values, const QVariant &names, const QString &queryName,
                       const TSQLParams *params);
    void LoadBySQLFileName(const TPDClass *pdClass, const QVariant &values, const QVariant &names,
                           const QString &filePath);

    void SetParent(TFWObject *newParent) override;
    bool SessionOfChildren(TDMSession *&session) const override
    {
        session = m_session;
        return true;
    }
    void ChildAdded(TFWObject *child) override;
    void ChildRemoved(TFWObject *child) override;

    // The item at index, refreshed from the mapper's cache when it is clean
    // and stored.
    virtual TPDObject *GetItem(int index);

    const TPDClass *PDClass() const { return m_pdClass; }
    TDMSession *GetSession() const;
    TDMSession *SessionOrNull() const { return m_session; }
    IDMInterface *GetDMInterface(const TPDClass *pdClass) const;
    // Clears the list, then creates one item per record of the opened result.
    void LoadItems(const TPDClass *pdClass, IDMInterface *dm);
    void LoadAll(const TPDClass *pdClass);
    void LoadByFilter(const QString &condition, const TPDClass *pdClass);
    void LoadByFilterValues(const QVariantList &values, const QString &fieldNames, const TPDClass *pdClass);

    // --- navigation ---
    int GetCount() const { return GetChildCount(); }
    TPDObject *GetCurrent();
    TPDObject *First();
    TPDObject *Last();
    TPDObject *Next();
    TPDObject *Prior();
    bool Eof() { return ChildIterator().Eof(); }
    int GetPosition() { return ChildIterator().Position(); }
    void SetPosition(int index) { ChildIterator().SetPosition(index); }

    // --- editing ---
    TPDObject *Append();
    void AppendFrom(TPDList *other, bool import);
    void AppendObject(TPDObject *object);
    void CopyFrom(TPDList *other, bool import, bool assignNew);
    void DeleteCurrent();
    void DeleteAt(int index);
    void Remove(TPDObject *object);
    void RemoveList(TPDList *other);
    void DeleteAll();
    void DeleteAllAndSave();
    void SaveCurrent();
    void SaveAll();
    // Frees every item and every removed item without storage work.
    void Clear();
    int DeletedCount() const;

    // --- searching and ordering ---
    bool LocateByID(bool fromCurrent, TObjectID id);
    bool Locate(const QString &keyFields, const QVariant &keyValues, bool fromCurrent = false);
    bool LocateNoCase(const QString &keyFields, const QVariant &keyValues, bool fromCurrent = false);
    bool Lookup(const QString &keyFields, const QVariant &keyValues, QVariant &result,
                const QString &resultFields);
    void Sort(const QString &fields, bool descending = false);

    void Notify(TPDObject *item, int kind)
    {
        if (OnNotify)
            OnNotify(this, item, kind);
    }
    void ItemNotify(TFWObject *sender, TPDObject *item, int kind);

    TNotifyEvent OnNotify;

protected:
    TPDList() = default;
    friend class TFWObject;
    friend class TPDObject;

    void AfterConstruction() override;
    void BeforeDestruction() override;
    // Appends copies of other's items without clearing first.
    void AppendCopiesOf(TPDList *other, bool import, bool assignNew);

private:
    // The identifiers of the new items about to be saved, in one sequence call.
    static void ReserveNewIDs(const QList<TFWObject *> &items);
    template<class L, class F>
    static void Fill(L *list, F &&load)
    {
        TFWPtr<L> owned(list);
        load();
        owned.release();
    }
    TPDObject *ItemAt(int index) const { return static_cast<TPDObject *>(Children().at(index)); }
    bool DoLocate(const QString &keyFields, const QVariant &keyValues, bool fromCurrent, bool noCase);
    int FindMatch(const QStringList &fields, const QVariantList &keys, int from, bool noCase, bool refresh);
    void CheckSameClass(const TFWObject *other, const QString &verb, const QString &preposition) const;

    TFWObject *m_deleted = nullptr;
    const TPDClass *m_pdClass = nullptr;
    TDMSession *m_session = nullptr;
};

template<class L>
TPDList *TPDListClassOf<L>::Create(TFWObject *parent, const TPDClass *pdClass) const
{
    return TPDList::CreateFromDM<L>(parent, nullptr, pdClass);
}

// --- property paths ---
// A path is a chain of published property names joined by dots, followed
// through object-valued (sub-object) properties.

// Index of the published property name of meta, matched without regard to
// case when no name matches exactly; -1 when there is none.
int FindPropertyIndex(const QMetaObject *meta, const QString &name);
// The object holding the last property of path, and that property's name;
// null when an object on the way is null.
TFWObject *ResolvePropPath(TFWObject *object, const QString &path, QString &lastName);
// The value at path: enumerations as their names; an invalid QVariant when an
// object on the way is null or the property does not exist.
QVariant GetPropValueByPath(TFWObject *object, const QString &path);
// Sets the value at path, converted to the property's type; false when the
// property cannot be written.
bool SetPropValueByPath(TFWObject *object, const QString &path, const QVariant &value);
// The property at path for a class; raises for a missing inner segment; an
// invalid property when only the last segment is missing.
QMetaProperty GetPropInfoByPath(const QMetaObject *meta, const QString &path);
// The object held by a published property value (a pointer to a framework
// object), or null.
TFWObject *PropertyObject(const QVariant &value);
// Whether a published property holds a pick value (TPickObject or a descendant).
bool IsPickProperty(const QMetaProperty &property);
// A pick value is an owned value of its object, not a reference: the target
// pick takes the source's chosen index. False when either value is no pick.
bool CopyPickValue(const QVariant &target, const QVariant &source);

// The text from position (counting from 1) up to the next ";" without
// surrounding blanks; position moves past the ";".
QString ExtractListItem(const QString &text, int &position);
void SplitFieldList(const QString &text, QStringList &list);

// Compare two objects by ";"-separated property paths: -1, 0 or 1.
int CompareObjectsByProps(TFWObject *a, TFWObject *b, const QString &fields);
int CompareObjectsAsc(TFWObject *a, TFWObject *b, const QStringList &fields);
int CompareObjectsDesc(TFWObject *a, TFWObject *b, const QStringList &fields);

// A new list of pdClass owned by owner with the items of list from position on
// that equal the item at position in fields, each loaded by identifier;
// position moves past them.
TPDList *ExtractEqualGroup(TFWObject *owner, TPDList *list, const QString &fields, int &position,
                           const TPDClass *pdClass);
