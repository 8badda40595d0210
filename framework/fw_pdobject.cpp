/*
 * Gives a persistent object its life cycle: creation, loading, change tracking, saving, deletion
 * and key-driven reloading. Storage is reached through a mapper, which GetDMObject takes from the
 * session and keeps until the session changes. That session comes from the ownership tree, so
 * SetParent looks it up again and hands it down to owned objects. Setters compare, store and call
 * SetModified, and Save writes only an object marked that way. A key setter on an auto-created
 * reference goes through AssignKeyValue instead, which loads another record into the same object.
 */
#include "fw_pdobject.h"
#include "fw_ptr.h"

#include "db/db_datetime.h"
#include "fw_dm.h"
#include "fw_pdlist.h"
#include "fw_words.h"

#include <QMap>

#include <algorithm>
#include <optional>

// --- class objects ---

TPDObject *TPDClass::CreateById(TFWObject *parent, TObjectID id) const
{
    TFWPtr<TPDObject> object(Create(parent));
    object->Load(id);
    // Load stores the identifier before reading, so a null one here means the read has reset it. A
    // null id asks for an empty object and does not raise.
    if (object->GetID().isNull() && !id.isNull())
        throw Exception(ClassName() + QStringLiteral(".CreateById(") + IDToStr(id)
                        + QStringLiteral(") object not found"));
    return object.release();
}

TPDObject *TPDClass::CreateByKeyValue(TFWObject *parent, const QVariant &value) const
{
    TFWPtr<TPDObject> object(Create(parent));
    // The result is not checked: unlike CreateById, a value that matches no record does not raise
    // here.
    object->LoadByKeyValue(value);
    return object.release();
}

QString GetRevisionNumber(const TPDClass &pdClass)
{
    return GetRevisionNumber(pdClass.GetRevision());
}

// --- live-object counting ---

namespace {
struct InstanceCounts
{
    bool enabled = false;
    // Starts at 1 while an object's own stamp starts at 0, so an object born with counting off
    // never matches.
    int generation = 1;
    int total = 0;
    QMap<QString, int> perClass;
};

InstanceCounts &Counts()
{
    static InstanceCounts counts;
    return counts;
}
} // namespace

void SetInstanceCounting(bool enabled)
{
    InstanceCounts &c = Counts();
    c.enabled = enabled;
    // Objects born before the switch are not counted when they die.
    ++c.generation;
    c.total = 0;
    c.perClass.clear();
}

bool InstanceCounting()
{
    return Counts().enabled;
}

int InstanceCountTotal()
{
    return Counts().total;
}

QStringList InstanceCountList()
{
    QStringList lines;
    const InstanceCounts &c = Counts();
    // QMap iterates in key order, so the lines come out sorted by class name.
    for (auto it = c.perClass.cbegin(); it != c.perClass.cend(); ++it)
        lines << it.key() + QLatin1Char('=') + QString::number(it.value());
    return lines;
}

// --- TPDObject ---

void TPDObject::AfterConstruction()
{
    InstanceCounts &c = Counts();
    if (c.enabled) {
        ++c.total;
        m_countGeneration = c.generation;
    }
    // GetRefObject sets this flag after Create has returned, so the reset here does not undo it.
    m_autoCreated = false;
    Notify(nkCreated);
    if (c.enabled)
        ++c.perClass[ClassName()];
}

void TPDObject::BeforeDestruction()
{
    InstanceCounts &c = Counts();
    // An object stamped 2 that dies after another switch has made the generation 3 is skipped;
    // subtracting it would push the new total below zero.
    if (c.enabled && m_countGeneration == c.generation) {
        --c.total;
        const QString name = ClassName();
        auto it = c.perClass.find(name);
        if (it != c.perClass.end() && --it.value() == 0)
            c.perClass.erase(it);
    }
}

// The object's own handler wins, and the list is then not told from here. The cast relies on
// m_inList being set only while the parent is a TPDList.
void TPDObject::Notify(int kind)
{
    if (OnNotify)
        OnNotify(this, this, kind);
    else if (m_inList)
        static_cast<TPDList *>(Parent())->ItemNotify(this, this, kind);
}

TDMSession *FindSession(TFWObject *start)
{
    TDMSession *session = nullptr;
    for (TFWObject *p = start; p; p = p->Parent()) {
        // A domain object answers true even when its session is null, so the walk ends at the
        // nearest one and may return null from there.
        if (p->SessionOfChildren(session))
            return session;
    }
    return nullptr;
}

void TPDObject::SetParent(TFWObject *newParent)
{
    TFWObject::SetParent(newParent);
    UpdateSession(FindSession(newParent));
}

void TPDObject::UpdateSession(TDMSession *session)
{
    // An unchanged session also ends the descent, so the subtree below is not visited.
    if (session == m_session)
        return;
    m_session = session;
    // The cached mapper belongs to the old session; GetDMObject fetches a new one on next use.
    m_dm = nullptr;
    // Owned objects and lists live in the session of their holder.
    for (TFWObject *child : Children()) {
        if (auto *object = dynamic_cast<TPDObject *>(child))
            object->UpdateSession(session);
        else if (auto *list = dynamic_cast<TPDList *>(child))
            list->SetParent(list->Parent());
    }
}

TDMSession *TPDObject::GetSession() const
{
    if (!m_session)
        throw Exception(ClassName() + QStringLiteral(".Session is nil"));
    return m_session;
}

TDMObject *TPDObject::GetDMObject() const
{
    if (!m_dm)
        m_dm = GetSession()->GetDMObject(this);
    return m_dm;
}

IDMInterface *TPDObject::GetDMInterface() const
{
    return GetDMObject();
}

void TPDObject::SetModified(bool value)
{
    // Values set while loading are not user changes, so the mark, owner and notification are all
    // left alone.
    if (m_loading)
        return;
    TFWObject::SetModified(value);
    if (!GetModified())
        return;
    m_changeTimeDue = true;
    // With KeepOwner false each change makes the current user the owner; with it true only an
    // empty owner is filled.
    if (m_owner.isEmpty() || !KeepOwner()) {
        if (m_session)
            m_owner = m_session->UserName;
    }
    Notify(nkChanged);
}

void TPDObject::StampChangeTime() const
{
    m_changeTime = RoundToMSecs(TDateTime::Now());
    m_changeTimeDue = false;
}

bool TPDObject::GetPropertyCaption(const QString &name, QString &caption) const
{
    if (name.compare(QStringLiteral("Owner"), Qt::CaseInsensitive) == 0) {
        caption = QStringLiteral("Владелец");
        return true;
    }
    if (name.compare(QStringLiteral("ChangeTime"), Qt::CaseInsensitive) == 0) {
        caption = QStringLiteral("Время изменения");
        return true;
    }
    return false;
}

TPDObject *TPDObject::Clone() const
{
    TFWPtr<TPDObject> copy(GetClass().Create(GetSession()));
    GetDMObject()->CopyObject(copy.get(), this, metaObject());
    return copy.release();
}

void TPDObject::Load(TObjectID id)
{
    if (!id.isNull()) {
        // Moving to another record drops the old change time, while reloading the same id keeps
        // it.
        if (id != m_id)
            SetChangeTime(TDateTime());
        // ReadObject receives only the object, so the identifier must be in place first.
        m_id = id;
        GetDMObject()->ReadObject(this);
    } else {
        Clear();
    }
    SetModified(false);
}

bool TPDObject::LoadByKeyValue(const QVariant &value)
{
    // A matching key returns at once without reading the record again.
    if (Variant::Equals(GetKeyValue(), value))
        return true;
    Load(StrToID(Variant::ToString(value)));
    return Variant::Equals(GetKeyValue(), value);
}

bool TPDObject::LoadByFilterValues(const QString &fieldNames, const QVariantList &values)
{
    IDMInterface *dm = GetDMInterface();
    dm->CreateByFilterValues(fieldNames, values);
    if (!dm->NotEof())
        return false;
    const bool found = dm->FetchObject(this);
    return found;
}

void TPDObject::Save()
{
    // Children are not examined here, so a changed child is saved through its holder only if the
    // holder is marked too, as AssignKeyValue does.
    if (!GetModified())
        return;
    // Copy the list: saving a child may not reorder the children, but a
    // referenced object created while saving must not break the walk.
    const QList<TFWObject *> children = Children();
    // An object with no objects or lists of its own writes one statement,
    // which stands or falls whole (a failed statement also ends the
    // transaction): it needs no save step, and so no save point.
    std::optional<TSaveScope> scope;
    if (std::any_of(children.cbegin(), children.cend(), [](TFWObject *child) {
            return dynamic_cast<TPDObject *>(child) || dynamic_cast<TPDList *>(child);
        }))
        scope.emplace(SessionOrNull());
    {
        // While this is set IsIdle is false, so a key setter called during the save stores its
        // field instead of loading another record.
        TFlagGuard saving(m_saving);
        // Referenced objects go first, since the record names them. A new
        // record goes before its lists, since their rows name it and it has
        // no identifier until it is written; a stored one keeps lists first.
        for (TFWObject *child : children) {
            if (auto *object = dynamic_cast<TPDObject *>(child))
                object->Save();
        }
        // Taken once before writing: WriteObject gives a new record its identifier, and asking
        // HasID again afterwards would write it twice.
        const bool isNew = !HasID();
        if (isNew)
            GetDMObject()->WriteObject(this, false);
        for (TFWObject *child : children) {
            if (auto *list = dynamic_cast<TPDList *>(child))
                list->SaveAll();
        }
        if (!isNew)
            GetDMObject()->WriteObject(this, false);
    }
    // An exception above skips both this and SetModified, so the object stays marked and can be
    // saved again.
    if (scope)
        scope->Done();
    SetModified(false);
}

void TPDObject::SaveKeepingModified()
{
    const bool wasModified = GetModified();
    Save();
    // Restoring true runs the whole of SetModified, so the change time becomes due again and
    // nkChanged is sent.
    SetModified(wasModified);
}

void TPDObject::Delete()
{
    // Listeners are told before the record goes, and also for an object that was never stored.
    Notify(nkDeleted);
    if (HasID())
        GetDMObject()->DeleteObject(this);
}

int TPDObject::Lock()
{
    // An object without an identifier has no record to lock, so it reports success without asking
    // the mapper.
    if (!HasID())
        return lrLocked;
    return GetDMObject()->LockObject(this);
}

void TPDObject::Assign(const TPDObject *source)
{
    AssignProperties(source, source->metaObject());
}

void TPDObject::AssignProperties(const TPDObject *source, const QMetaObject *typeInfo)
{
    // The mapper's copy may overwrite the identifier; putting it back keeps this object tied to
    // its own record.
    const TObjectID ownID = m_id;
    GetDMObject()->CopyObject(this, source, typeInfo);
    m_id = ownID;
}

void TPDObject::CopyFrom(TPDObject *source, bool import, bool assignNew)
{
    InternalCopyFrom(source, source->metaObject(), import, false, assignNew);
}

void TPDObject::Clear()
{
    // A new object of the same class supplies the default values, so this needs a session, as
    // GetSession raises without one.
    TFWPtr<TPDObject> fresh(GetClass().Create(GetSession()));
    GetDMObject()->CopyObject(this, fresh.get(), fresh->metaObject());
}

bool TPDObject::AssignKeyValue(const QVariant &value)
{
    // False tells the setter to store the value in its field as usual.
    if (!IsAutoReference())
        return false;
    // An empty string or a numeric zero means "no reference" and empties the object without a
    // lookup.
    if ((Variant::IsString(value) && value.toString().isEmpty()) || Variant::IsNumericZero(value)) {
        Clear();
        SetModified(false);
    } else if (!LoadByKeyValue(value)) {
        Abort();
    }
    // The holder now refers to another record, and without the mark its Save would return early.
    if (auto *holder = dynamic_cast<TPDObject *>(Parent()))
        holder->SetModified(true);
    if (OnKeyValueAssigned)
        OnKeyValueAssigned();
    return true;
}

TPDObject *TPDObject::GetRefObject(const TPDClass &refClass, TPDObject *&ref, TObjectID id)
{
    if (!ref) {
        ref = refClass.Create(this);
        ref->m_autoCreated = true;
        // A reference already held under another identifier is returned as it is: with 5 loaded,
        // id 5 reloads it but id 6 does not. A modified one is not reloaded either, which keeps
        // its unsaved edits.
        if (!id.isNull())
            ref->Load(id);
    } else if (!id.isNull() && !ref->GetModified() && ref->GetID() == id) {
        // Takes the mapper's cached copy when it is newer.
        ref->Load(id);
    }
    return ref;
}

template<class V>
bool TPDObject::SetPlainValue(V &field, const V &value, bool isKey, const QVariant &asVariant)
{
    if (field == value)
        return false;
    // When the reference was reloaded, its fields come from the record, so the value is not stored
    // here and the object is not marked modified.
    if (isKey && AssignKeyValue(asVariant))
        return true;
    field = value;
    SetModified(true);
    return true;
}

bool TPDObject::SetIntegerValue(int &field, int value, bool isKey)
{
    return SetPlainValue(field, value, isKey, QVariant(value));
}

bool TPDObject::SetFloatValue(double &field, double value, bool isKey)
{
    // Amounts, rates and quantities are kept to six decimals.
    const double rounded = double(fwRoundTo(value, 6));
    // Both sides are rounded, so noise is no change: against 2.5, the value 2.5000004 returns
    // false, while 2.5000006 is stored as 2.500001.
    const double old = double(fwRoundTo(field, 6));
    if (old == rounded)
        return false;
    if (isKey && AssignKeyValue(QVariant(rounded)))
        return true;
    field = rounded;
    SetModified(true);
    return true;
}

bool TPDObject::SetStringValue(QString &field, const QString &value, bool isKey)
{
    return SetPlainValue(field, value, isKey, QVariant(value));
}

bool TPDObject::SetStringValue(TCompactText &field, const QString &value, bool isKey)
{
    // As SetPlainValue, comparing without making a QString of the field.
    if (field == value)
        return false;
    if (isKey && AssignKeyValue(QVariant(value)))
        return true;
    field = value;
    SetModified(true);
    return true;
}

bool TPDObject::SetDateTimeValue(TDateTime &field, TDateTime value, bool isKey)
{
    return SetPlainValue(field, value, isKey, QVariant::fromValue(value));
}

bool TPDObject::SetBooleanValue(bool &field, bool value, bool isKey)
{
    return SetPlainValue(field, value, isKey, QVariant(value));
}

bool TPDObject::SetIDValue(TObjectID &field, TObjectID value)
{
    // Not treated as a key, so the empty variant is never read.
    return SetPlainValue(field, value, false, QVariant());
}
