/*
 * Loads, edits, searches, sorts and saves lists of domain objects, and reads and writes properties
 * by dotted path. A load opens a result in the session's mapper, then LoadItems empties the list
 * and makes one child per record. Removed items move to a holder owned by the session, and SaveAll
 * first saves the remaining items and then deletes the held ones. Most editing methods find their
 * target through the cursor: a locate or Append sets it and GetCurrent reads it. Searches and Sort
 * get their values from GetPropValueByPath, with field lists cut by SplitFieldList.
 */
#include "fw_pdlist.h"
#include "fw_ptr.h"

#include "fw_dm.h"

#include <QMetaEnum>
#include <QSet>

#include <algorithm>

namespace {
// Holds the items removed from a list until it is saved or cleared. It tells
// the list when its session frees it first.
class TDeletedHolder : public TFWObject
{
public:
    // The slot is the address of the list's own m_deleted, so the list must free its holder before
    // it goes away itself.
    explicit TDeletedHolder(TFWObject **slot) : m_slot(slot) {}

protected:
    friend class TFWObject;
    void BeforeDestruction() override
    {
        // Clears the list's pointer only while it still names this holder. When the list frees the
        // holder itself, it has nulled the pointer already and nothing is written.
        if (m_slot && *m_slot == this)
            *m_slot = nullptr;
    }

private:
    TFWObject **m_slot;
};
} // namespace

TPDList *TPDListClass::CreateAll(TFWObject *parent, const TPDClass *pdClass) const
{
    // Owns the new list until loading is done, so an exception from LoadAll frees it instead of
    // leaving a half-filled list with the parent.
    TFWPtr<TPDList> list(Create(parent, pdClass));
    list->LoadAll(pdClass);
    return list.release();
}

void TPDList::AfterConstruction()
{
    TFWObject::AfterConstruction();
    // The holder belongs to the session and not to the list, which keeps removed items out of
    // Children(). GetSession raises without a session, so m_session must be set by the time this
    // runs.
    m_deleted = TFWObject::Create<TDeletedHolder>(GetSession(), &m_deleted);
}

void TPDList::BeforeDestruction()
{
    if (m_deleted) {
        // The field is nulled before Free, so that nothing reached from the destruction sees a
        // holder that is going away.
        TFWObject *holder = m_deleted;
        m_deleted = nullptr;
        holder->Free();
    }
    TFWObject::BeforeDestruction();
}

void TPDList::SetParent(TFWObject *newParent)
{
    TFWObject::SetParent(newParent);
    TDMSession *session = FindSession(newParent);
    // With the session unchanged, the walk over all children is skipped.
    if (session == m_session)
        return;
    m_session = session;
    for (TFWObject *child : Children())
        static_cast<TPDObject *>(child)->UpdateSession(session);
}

// An item that enters the list loses the handler it had before and is flagged as listed;
// ChildRemoved undoes the flag when it leaves, also when DeleteAt moves it to the holder.
void TPDList::ChildAdded(TFWObject *child)
{
    if (auto *item = dynamic_cast<TPDObject *>(child)) {
        item->OnNotify = nullptr;
        item->m_inList = true;
    }
}

void TPDList::ChildRemoved(TFWObject *child)
{
    if (auto *item = dynamic_cast<TPDObject *>(child)) {
        item->OnNotify = nullptr;
        item->m_inList = false;
    }
}

void TPDList::ItemNotify(TFWObject *sender, TPDObject *item, int kind)
{
    // Only these three kinds mark the list as modified; other kinds are just passed on to the
    // handler below.
    if (kind == nkAppended || kind == nkChanged || kind == nkDeleted)
        SetModified(true);
    // Keeps the cursor inside the list: with two items left, a cursor at 2 goes to 1.
    if (GetPosition() >= GetCount())
        SetPosition(GetCount() - 1);
    if (OnNotify)
        OnNotify(sender, item, kind);
}

TPDObject *TPDList::GetItem(int index)
{
    auto *item = static_cast<TPDObject *>(GetChild(index));
    // A modified item is left alone, since a refresh would overwrite its unsaved edits, and one
    // without an identifier has no record to refresh from. ItemAt is the way to an item without
    // this refresh.
    if (!item->GetModified() && item->HasID())
        item->GetDMObject()->RefreshFromCache(item);
    return item;
}

TDMSession *TPDList::GetSession() const
{
    if (!m_session)
        throw Exception(ClassName() + QStringLiteral(".Session is nil"));
    return m_session;
}

IDMInterface *TPDList::GetDMInterface(const TPDClass *pdClass) const
{
    if (!pdClass)
        throw Exception(ClassName() + QStringLiteral(".PDClass is nil"));
    return GetSession()->GetDMObjectForClass(pdClass);
}

void TPDList::LoadItems(const TPDClass *pdClass, IDMInterface *dm)
{
    // Set before the checks, so that a list made with no mapper still knows its class and Append
    // can work on it.
    m_pdClass = pdClass;
    Clear();
    if (!dm)
        return;
    if (!pdClass)
        throw Exception(ClassName() + QStringLiteral(".PDClass is nil"));
    // The loop has no step of its own: fetching is what moves the result on to its end. Items are
    // not announced through Notify here, unlike those made by Append.
    while (dm->NotEof()) {
        TPDObject *item = pdClass->Create(this);
        dm->FetchObject(item);
    }
}

void TPDList::LoadAll(const TPDClass *pdClass)
{
    IDMInterface *dm = GetDMInterface(pdClass);
    // The opened result lives in the mapper, so LoadItems must follow before anything else opens a
    // result there.
    dm->OpenAllRecords();
    LoadItems(pdClass, dm);
}

void TPDList::LoadByFilter(const QString &condition, const TPDClass *pdClass)
{
    IDMInterface *dm = GetDMInterface(pdClass);
    // Opened before LoadItems clears the list, so a condition that raises here leaves the present
    // items in place.
    dm->OpenWhereClause(condition);
    LoadItems(pdClass, dm);
}

void TPDList::LoadByFilterValues(const QVariantList &values, const QString &fieldNames, const TPDClass *pdClass)
{
    IDMInterface *dm = GetDMInterface(pdClass);
    dm->CreateByFilterValues(fieldNames, values);
    LoadItems(pdClass, dm);
}

TPDObject *TPDList::GetCurrent()
{
    return static_cast<TPDObject *>(ChildIterator().CurrentItem());
}

TPDObject *TPDList::First()
{
    return static_cast<TPDObject *>(ChildIterator().First());
}

TPDObject *TPDList::Last()
{
    return static_cast<TPDObject *>(ChildIterator().Last());
}

TPDObject *TPDList::Next()
{
    return static_cast<TPDObject *>(ChildIterator().Next());
}

TPDObject *TPDList::Prior()
{
    return static_cast<TPDObject *>(ChildIterator().Prior());
}

TPDObject *TPDList::Append()
{
    if (!m_pdClass)
        throw Exception(ClassName() + QStringLiteral(".PDClass is nil"));
    TPDObject *item = m_pdClass->Create(this);
    // The handler runs while the cursor is still at its old place; only then does Last move it to
    // the new item, which callers rely on when they use GetCurrent after Append.
    Notify(item, nkAppended);
    Last();
    return item;
}

void TPDList::CheckSameClass(const TFWObject *other, const QString &verb, const QString &preposition) const
{
    // The names must be equal, so a list of a derived class is refused too. The verb and
    // preposition bring their own blanks for the message.
    if (other->ClassName() != ClassName())
        throw Exception(verb + other->ClassName() + preposition + ClassName());
}

void TPDList::AppendCopiesOf(TPDList *other, bool import, bool assignNew)
{
    // The other list must not be this one: the count is read on each turn and Append would raise
    // it without end.
    for (int i = 0; i < other->GetCount(); ++i) {
        TPDObject *source = other->GetItem(i);
        Append()->CopyFrom(source, import, assignNew);
    }
}

void TPDList::CopyFrom(TPDList *other, bool import, bool assignNew)
{
    CheckSameClass(other, QStringLiteral("Cannot assign "), QStringLiteral(" to "));
    // Must come before Clear, which would otherwise empty the source as well.
    if (other == this)
        return;
    // Clear, unlike DeleteAll, puts nothing in the holder, so a later SaveAll does not delete the
    // records of the items replaced here.
    Clear();
    AppendCopiesOf(other, import, assignNew);
}

void TPDList::AppendFrom(TPDList *other, bool import)
{
    CheckSameClass(other, QStringLiteral("Cannot append "), QStringLiteral(" to "));
    if (other == this)
        return;
    for (int i = 0; i < other->GetCount(); ++i) {
        TPDObject *source = other->GetItem(i);
        // Merges by identifier: with 1 and 2 here and 2 and 3 in the other list, 2 is overwritten
        // and 3 appended. Either way the cursor ends on the target, so GetCurrent below is the
        // right item.
        if (!LocateByID(false, source->GetID()))
            Append();
        GetCurrent()->CopyFrom(source, import, false);
    }
}

void TPDList::AppendObject(TPDObject *object)
{
    if (!LocateByID(false, object->GetID()))
        Append();
    GetCurrent()->CopyFrom(object, false, false);
}

void TPDList::DeleteAt(int index)
{
    TPDObject *item = static_cast<TPDObject *>(GetChild(index));
    // Sent before the move, so the handler still finds the item in the list.
    Notify(item, nkDeleted);
    // The holder is gone when the session has freed it, which nulled the field through the slot; a
    // new one is made then.
    if (!m_deleted)
        m_deleted = TFWObject::Create<TDeletedHolder>(GetSession(), &m_deleted);
    // Changing the parent is the removal itself: the item leaves the children but stays alive
    // until SaveAll or Clear.
    item->SetParent(m_deleted);
    // A removal is a change of the list: its owner must be saved for the
    // removed item to be deleted from the storage.
    SetModified(true);
    if (GetPosition() >= GetCount())
        SetPosition(GetCount() - 1);
}

void TPDList::DeleteCurrent()
{
    if (TPDObject *item = GetCurrent())
        DeleteAt(int(Children().indexOf(item)));
}

void TPDList::Remove(TPDObject *object)
{
    if (!m_pdClass || object->ClassName() != m_pdClass->ClassName())
        throw Exception(QStringLiteral("Cannot delete ") + object->ClassName() + QStringLiteral(" from ")
                        + ClassName());
    // The match is by identifier, so the object may be another instance than the one in the list.
    // Nothing happens when no item has that identifier.
    if (LocateByID(false, object->GetID()))
        DeleteCurrent();
}

void TPDList::RemoveList(TPDList *other)
{
    CheckSameClass(other, QStringLiteral("Cannot delete "), QStringLiteral(" from "));
    for (int i = 0; i < other->GetCount(); ++i) {
        // ItemAt is enough, as only the identifier is needed and no refresh has to be paid for.
        if (LocateByID(false, other->ItemAt(i)->GetID()))
            DeleteCurrent();
    }
}

void TPDList::DeleteAll()
{
    // Each removal shifts the rest down, so index 0 is the next item until none is left. Every
    // item gets its nkDeleted notice and waits in the holder.
    while (GetCount() > 0)
        DeleteAt(0);
    if (GetPosition() >= GetCount())
        SetPosition(GetCount() - 1);
}

void TPDList::DeleteAllAndSave()
{
    DeleteAll();
    SaveAll();
}

void TPDList::SaveCurrent()
{
    TPDObject *item = GetCurrent();
    if (!item)
        throw Exception(ClassName() + QStringLiteral("ChildIterator.CurrentItem=nil"));
    item->Save();
}

void TPDList::ReserveNewIDs(const QList<TFWObject *> &items)
{
    qint64 count = 0;
    TPDObject *first = nullptr;
    for (TFWObject *child : items) {
        auto *item = static_cast<TPDObject *>(child);
        // Counts just the items that will need an identifier: of five items, two stored and one
        // new but unmodified, the count is 2. The items share one class, so the mapper of the
        // first serves for all.
        if (!item->HasID() && item->GetModified() && item->SessionOrNull()) {
            first = first ? first : item;
            ++count;
        }
    }
    if (first)
        first->GetDMObject()->ReserveIDs(count);
}

void TPDList::SaveAll()
{
    TSaveScope scope(SessionOrNull());
    // A copy, so the loop stays valid even if a Save changes the children.
    const QList<TFWObject *> items = Children();
    // Must precede the saves, which are what use up the reserved identifiers.
    ReserveNewIDs(items);
    for (TFWObject *child : items)
        static_cast<TPDObject *>(child)->Save();
    if (m_deleted && m_deleted->GetChildCount() > 0) {
        // A removed item whose record an item of the list now holds (the same
        // record copied in again) must not take that record with it.
        QSet<qint64> liveIDs;
        // Read after the saves, when new items have received their identifiers. If record 7 was
        // removed and then copied in again, 7 is in this set and the removed item is only freed.
        for (TFWObject *child : Children())
            liveIDs.insert(static_cast<TPDObject *>(child)->GetID().raw());
        // The holder is tested on each turn, as its field can become null when it is freed.
        // Freeing the item takes it out of the holder, so child 0 is then the next one.
        while (m_deleted && m_deleted->GetChildCount() > 0) {
            auto *item = static_cast<TPDObject *>(m_deleted->GetChild(0));
            // An item without an identifier skips the lookup, because its raw value names no
            // record. If Delete raises, the item is still in the holder for the next SaveAll.
            if (!item->HasID() || !liveIDs.contains(item->GetID().raw()))
                item->Delete();
            item->Free();
        }
    }
    // Reached only when every save and delete went through; an exception earlier leaves the
    // modified flag as it was.
    scope.Done();
    SetModified(false);
}

void TPDList::Clear()
{
    // Sends no nkDeleted notices and does not set the modified flag, in contrast to DeleteAll.
    FreeChildren();
    if (m_deleted)
        m_deleted->FreeChildren();
    SetPosition(0);
}

int TPDList::DeletedCount() const
{
    return m_deleted ? m_deleted->GetChildCount() : 0;
}

bool TPDList::LocateByID(bool fromCurrent, TObjectID id)
{
    const int count = GetCount();
    // The search from the cursor includes the current item, and qMax covers a negative position.
    // When nothing is found the cursor stays where it was.
    for (int i = fromCurrent ? qMax(GetPosition(), 0) : 0; i < count; ++i) {
        if (ItemAt(i)->GetID() == id) {
            SetPosition(i);
            return true;
        }
    }
    return false;
}

namespace {
QVariantList KeyList(const QVariant &keyValues, int fieldCount)
{
    // A list gives one key per field, except that a single field with a list of any length but 1
    // takes the whole list as its key. So "A;B" with [1, 2] gives keys 1 and 2, "A" with [5] gives
    // 5, and "A" with [1, 2] gives one key, the list [1, 2].
    if (Variant::IsArray(keyValues) && !(fieldCount == 1 && keyValues.toList().size() != 1))
        return keyValues.toList();
    return QVariantList{keyValues};
}
} // namespace

// Returns the index of the first item whose fields all equal their keys and leaves the cursor to
// the caller. With no fields at all, the first item looked at matches.
int TPDList::FindMatch(const QStringList &fields, const QVariantList &keys, int from, bool noCase, bool refresh)
{
    const int count = GetCount();
    for (int i = qMax(from, 0); i < count; ++i) {
        TPDObject *item = refresh ? GetItem(i) : ItemAt(i);
        bool match = true;
        for (int f = 0; f < fields.size() && match; ++f) {
            QVariant value = GetPropValueByPath(item, fields.at(f));
            // A field beyond the last key is compared with an invalid value; keys beyond the last
            // field are ignored.
            QVariant key = f < keys.size() ? keys.at(f) : QVariant();
            // The item's value decides: only when it is a string are both sides put in upper case.
            if (noCase && Variant::IsString(value)) {
                value = Variant::UpperCase(value);
                key = Variant::UpperCase(key);
            }
            match = Variant::Equals(value, key);
        }
        if (match)
            return i;
    }
    return -1;
}

bool TPDList::DoLocate(const QString &keyFields, const QVariant &keyValues, bool fromCurrent, bool noCase)
{
    QStringList fields;
    SplitFieldList(keyFields, fields);
    // The current item is searched too, so repeating a search from a match finds that match again
    // unless the caller moves on first.
    const int index = FindMatch(fields, KeyList(keyValues, int(fields.size())), fromCurrent ? GetPosition() : 0,
                                noCase, true);
    if (index < 0)
        return false;
    SetPosition(index);
    return true;
}

bool TPDList::Locate(const QString &keyFields, const QVariant &keyValues, bool fromCurrent)
{
    return DoLocate(keyFields, keyValues, fromCurrent, false);
}

bool TPDList::LocateNoCase(const QString &keyFields, const QVariant &keyValues, bool fromCurrent)
{
    return DoLocate(keyFields, keyValues, fromCurrent, true);
}

bool TPDList::Lookup(const QString &keyFields, const QVariant &keyValues, QVariant &result,
                     const QString &resultFields)
{
    // Set before the search, so a failed lookup leaves an empty string. For the same reason the
    // caller must not pass one variable as both keyValues and result.
    result = QString();
    QStringList fields;
    SplitFieldList(keyFields, fields);
    const int index = FindMatch(fields, KeyList(keyValues, int(fields.size())), 0, false, true);
    if (index < 0)
        return false;
    // Checked only after a match, so a lookup that finds nothing returns false even with no result
    // fields.
    if (resultFields.isEmpty())
        throw Exception(QStringLiteral("TPDList.Lookup: ResultFields is null"));
    QStringList names;
    SplitFieldList(resultFields, names);
    // FindMatch has refreshed this item already, so it is taken as it is. The cursor does not
    // move.
    TPDObject *item = ItemAt(index);
    // One name gives the bare value, several give a list in the order of the names.
    if (names.size() == 1) {
        result = GetPropValueByPath(item, names.first());
    } else {
        QVariantList values;
        for (const QString &name : names)
            values << GetPropValueByPath(item, name);
        result = values;
    }
    return true;
}

void TPDList::Sort(const QString &fields, bool descending)
{
    QStringList keys;
    SplitFieldList(fields, keys);
    QList<TFWObject *> &items = ChildList();
    // Read every key once rather than on each comparison.
    struct Entry
    {
        TFWObject *object;
        QVariantList values;
    };
    std::vector<Entry> entries;
    entries.reserve(items.size());
    for (TFWObject *item : items) {
        Entry e{item, {}};
        for (const QString &key : keys)
            e.values << GetPropValueByPath(item, key);
        entries.push_back(std::move(e));
    }
    // Later keys count only when all earlier ones are equal. Items equal in every key may change
    // places, as std::sort is not stable.
    std::sort(entries.begin(), entries.end(), [descending](const Entry &a, const Entry &b) {
        for (int i = 0; i < a.values.size(); ++i) {
            const int c = Variant::Compare(a.values.at(i), b.values.at(i));
            if (c != 0)
                return descending ? c > 0 : c < 0;
        }
        // Equal entries must give false in both directions, or the comparison would break the
        // strict ordering std::sort requires.
        return false;
    });
    // The same pointers go back in a new order, so no item changes its parent and none is added or
    // lost.
    for (int i = 0; i < int(entries.size()); ++i)
        items[i] = entries[i].object;
}

// --- property paths ---

TFWObject *PropertyObject(const QVariant &value)
{
    const QMetaType type = value.metaType();
    // These type checks must pass before the cast at the end, which reads the variant's storage as
    // an object pointer.
    if (!(type.flags() & QMetaType::PointerToGadget))
        return nullptr;
    const QMetaObject *meta = type.metaObject();
    if (!meta || !meta->inherits(&TFWObject::staticMetaObject))
        return nullptr;
    // Framework classes derive from TFWObject alone, so the pointer is the same.
    return *static_cast<TFWObject *const *>(value.constData());
}

// Judges by the declared type alone, so it needs no object and holds for a property whose value is
// null.
bool IsPickProperty(const QMetaProperty &property)
{
    const QMetaType type = property.metaType();
    if (!(type.flags() & QMetaType::PointerToGadget))
        return false;
    const QMetaObject *meta = type.metaObject();
    return meta && meta->inherits(&TPickObject::staticMetaObject);
}

bool CopyPickValue(const QVariant &target, const QVariant &source)
{
    auto *to = dynamic_cast<TPickObject *>(PropertyObject(target));
    auto *from = dynamic_cast<TPickObject *>(PropertyObject(source));
    if (!to || !from)
        return false;
    // Changes the pick object that target points to; the variant itself and the property holding
    // it stay as they are.
    to->SetValueIndex(from->ValueIndex());
    return true;
}

// Property names match without regard to case, as field lists are written by hand.
int FindPropertyIndex(const QMetaObject *meta, const QString &name)
{
    const QByteArray latin = name.toLatin1();
    // The exact name goes first, so of two properties that differ only in case the one spelled as
    // asked wins.
    int index = meta->indexOfProperty(latin.constData());
    if (index >= 0)
        return index;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        if (qstricmp(meta->property(i).name(), latin.constData()) == 0)
            return i;
    }
    return -1;
}

namespace {
// When the property does not exist, found is left untouched and the value is invalid.
QVariant ReadProperty(TFWObject *object, const QString &name, QMetaProperty *found = nullptr)
{
    const QMetaObject *meta = object->metaObject();
    const int index = FindPropertyIndex(meta, name);
    if (index < 0)
        return QVariant();
    const QMetaProperty p = meta->property(index);
    if (found)
        *found = p;
    return p.readOnGadget(object);
}
} // namespace

TFWObject *ResolvePropPath(TFWObject *object, const QString &path, QString &lastName)
{
    const QStringList segments = path.split(QLatin1Char('.'));
    lastName = segments.last().trimmed();
    // For "A.B.C" this reads A from the object and B from the result, and returns B's object with
    // "C" as the last name. A path without dots returns the object itself, and a null on the way
    // ends the walk.
    for (int i = 0; i < segments.size() - 1 && object; ++i)
        object = PropertyObject(ReadProperty(object, segments.at(i).trimmed()));
    return object;
}

QVariant GetPropValueByPath(TFWObject *object, const QString &path)
{
    if (!object)
        return QVariant();
    QString name;
    // A plain name, the usual case in searches and sorting, skips the splitting; the name is then
    // still empty and is filled in below.
    TFWObject *holder = path.contains(QLatin1Char('.')) ? ResolvePropPath(object, path, name) : object;
    if (!holder)
        return QVariant();
    if (name.isEmpty())
        name = path.trimmed();
    QMetaProperty p;
    const QVariant value = ReadProperty(holder, name, &p);
    if (value.isValid() && p.isEnumType()) {
        // A number without a name becomes an empty string. As Sort and the compare functions read
        // values here, they order enumerations by name and not by number.
        const char *key = p.enumerator().valueToKey(value.toInt());
        return key ? QVariant(QString::fromLatin1(key)) : QVariant(QString());
    }
    return value;
}

bool SetPropValueByPath(TFWObject *object, const QString &path, const QVariant &value)
{
    if (!object)
        return false;
    QString name;
    TFWObject *holder = ResolvePropPath(object, path, name);
    if (!holder)
        return false;
    const QMetaObject *meta = holder->metaObject();
    const int index = FindPropertyIndex(meta, name);
    if (index < 0)
        return false;
    const QMetaProperty p = meta->property(index);
    if (!p.isWritable())
        return false;
    QVariant v = value;
    if (p.isEnumType() && Variant::IsString(v)) {
        bool ok = false;
        // Text must be the name of one of the enumeration's values; anything else is refused and
        // the property keeps its value.
        const int number = p.enumerator().keyToValue(v.toString().toLatin1().constData(), &ok);
        if (!ok)
            return false;
        v = number;
    } else if (v.metaType() != p.metaType()) {
        v = Variant::ToType(v, p.metaType());
        if (!v.isValid())
            return false;
    }
    return p.writeOnGadget(holder, v);
}

// Walks the declared types and not the values, so a path can be checked without an object and no
// null can stop it.
QMetaProperty GetPropInfoByPath(const QMetaObject *meta, const QString &path)
{
    const QStringList segments = path.split(QLatin1Char('.'));
    const QMetaObject *current = meta;
    const auto notFound = [&] {
        return Exception(QStringLiteral("Свойство ") + path + QStringLiteral(" для ")
                         + QString::fromLatin1(meta->className()) + QStringLiteral(" не найдено."));
    };
    for (int i = 0; i < segments.size() - 1; ++i) {
        const int index = FindPropertyIndex(current, segments.at(i).trimmed());
        if (index < 0)
            throw notFound();
        // A property of a plain type such as int has no meta-object, so a path that goes on
        // through it raises like one with a missing segment.
        current = current->property(index).metaType().metaObject();
        if (!current)
            throw notFound();
    }
    const int index = FindPropertyIndex(current, segments.last().trimmed());
    return index < 0 ? QMetaProperty() : current->property(index);
}

QString ExtractListItem(const QString &text, int &position)
{
    // Positions count from 1. For "A; B", position 1 gives "A" and moves to 3, and position 3
    // gives "B" and moves to 5, one past the text's length of 4, which ends the loop in
    // SplitFieldList.
    const int from = qMax(position - 1, 0);
    const int semicolon = int(text.indexOf(QLatin1Char(';'), from));
    QString item;
    if (semicolon < 0) {
        item = text.mid(from);
        position = int(text.size()) + 1;
    } else {
        item = text.mid(from, semicolon - from);
        position = semicolon + 2;
    }
    return item.trimmed();
}

void SplitFieldList(const QString &text, QStringList &list)
{
    int position = 1;
    // Appends to what the list already holds. An empty text adds nothing and a closing ";" adds no
    // empty name, but "A;;B" gives an empty name in the middle.
    while (position <= text.size())
        list << ExtractListItem(text, position);
}

int CompareObjectsAsc(TFWObject *a, TFWObject *b, const QStringList &fields)
{
    // The first field that differs decides; with no fields, any two objects are equal.
    for (const QString &field : fields) {
        const int c = Variant::Compare(GetPropValueByPath(a, field), GetPropValueByPath(b, field));
        if (c != 0)
            return c;
    }
    return 0;
}

int CompareObjectsDesc(TFWObject *a, TFWObject *b, const QStringList &fields)
{
    return -CompareObjectsAsc(a, b, fields);
}

int CompareObjectsByProps(TFWObject *a, TFWObject *b, const QString &fields)
{
    QStringList keys;
    SplitFieldList(fields, keys);
    return CompareObjectsAsc(a, b, keys);
}

TPDList *ExtractEqualGroup(TFWObject *owner, TPDList *list, const QString &fields, int &position,
                           const TPDClass *pdClass)
{
    TPDList *group = TPDList::CreateFromDM(owner, nullptr, pdClass);
    // An index outside the list gives an empty group and leaves position as it is.
    if (position < 0 || position >= list->GetCount())
        return group;
    QStringList keys;
    SplitFieldList(fields, keys);
    TPDObject *first = list->GetItem(position);
    // The group ends at the first item that differs from the one at position.
    while (position < list->GetCount() && CompareObjectsAsc(list->GetItem(position), first, keys) == 0) {
        group->Append()->Load(list->GetItem(position)->GetID());
        ++position;
    }
    return group;
}
