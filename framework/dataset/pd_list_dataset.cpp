/*
 * Makes a list of persistent objects usable as a dataset: a row is an object in the list, and a
 * field is a property reached by name or dotted path. Opening takes field definitions from the
 * declared fields or, if there are none, from the class's properties. Values are read from and
 * written to the objects themselves, so post only saves the object and cancel loads it again. The
 * list has a position of its own, which follows the dataset's cursor through m_cursorLink. Inserts
 * go to the end of the list, and deletes take effect on the record immediately.
 */
#include "pd_list_dataset.h"
#include "fw_ptr.h"

#include "fw_pdlist.h"

#include <QMetaProperty>

#include <cmath>

namespace {

bool IsDateKind(TFieldType type)
{
    return type == TFieldType::Date || type == TFieldType::Time || type == TFieldType::DateTime;
}

// The property a field path names, and the object that holds it; an invalid
// property when an object on the way is missing or the name is unknown.
QMetaProperty PropertyAt(TFWObject *object, const QString &path, TFWObject *&holder)
{
    QString name;
    // For a path such as "A.B", the holder is the object found under A and the name left to look
    // up is B. The holder can be set although that name is unknown, so callers test the property
    // and not the holder.
    holder = object ? ResolvePropPath(object, path, name) : nullptr;
    if (!holder)
        return QMetaProperty();
    const QMetaObject *meta = holder->metaObject();
    const int index = FindPropertyIndex(meta, name);
    return index >= 0 ? meta->property(index) : QMetaProperty();
}

// The day number a field value stands for; 0 for null or what is no date.
TDateTime ToDateTime(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().isValid() ? TDateTime::fromDate(value.toDate()) : TDateTime();
    case QMetaType::QTime:
        return value.toTime().isValid() ? TDateTime::fromTime(value.toTime()) : TDateTime();
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? TDateTime::fromQDateTime(value.toDateTime()) : TDateTime();
    default:
        break;
    }
    const QVariant converted = Variant::ToType(value, QMetaType::fromType<TDateTime>());
    return converted.isValid() ? converted.value<TDateTime>() : TDateTime();
}

// The field types a property of a given kind may be declared as.
bool FieldAgrees(TFieldType propertyKind, TFieldType fieldType)
{
    // Date, time and date-time are interchangeable here because values of all three travel as a
    // TDateTime. A Float property may also be shown as Currency; integer, boolean and string
    // properties need a field of the same type.
    switch (propertyKind) {
    case TFieldType::Integer:
        return fieldType == TFieldType::Integer;
    case TFieldType::Boolean:
        return fieldType == TFieldType::Boolean;
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return IsDateKind(fieldType);
    case TFieldType::Float:
        return fieldType == TFieldType::Float || fieldType == TFieldType::Currency;
    case TFieldType::String:
        return fieldType == TFieldType::String;
    default:
        // Memo, graphic and other kinds are not checked.
        return true;
    }
}

} // namespace

TPDListDataset::TPDListDataset()
{
    // Registers the link through which the dataset's cursor moves reach SyncListPosition.
    AddDataLink(&m_cursorLink);
}

TPDListDataset::~TPDListDataset()
{
    // Close while the list and the fields still exist, so the views let go.
    try {
        Close();
    } catch (...) {
    }
    // Removed after Close, so the link is still registered during closing but no longer when it is
    // destroyed as a member.
    RemoveDataLink(&m_cursorLink);
}

void TPDListDataset::CursorLink::DataSetScrolled(int row)
{
    m_owner->SyncListPosition(row);
}

void TPDListDataset::SyncListPosition(int row) const
{
    // A row outside the list, such as -1 for no record, leaves the list's position where it was.
    if (m_list && row >= 0 && row < m_list->GetCount())
        m_list->SetPosition(row);
}

void TPDListDataset::SetPDList(TPDList *list)
{
    // The state is remembered before Close changes it, and closing happens while the old list is
    // still assigned. A null list leaves the dataset closed.
    const bool wasActive = Active();
    Close();
    m_list = list;
    if (wasActive && m_list)
        Open();
}

TFieldType TPDListDataset::FieldTypeOf(const QMetaProperty &property)
{
    // Enumerations are settled first because their type ids match none of the cases below.
    if (property.isEnumType()) {
        // An enumeration named Boolean is a truth value, any other its ordinal.
        return qstricmp(property.metaType().name(), "Boolean") == 0 ? TFieldType::Boolean : TFieldType::Integer;
    }
    const int id = property.metaType().id();
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TFieldType::Integer;
    case QMetaType::Bool:
        return TFieldType::Boolean;
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldType::Float;
    case QMetaType::QString:
        return TFieldType::String;
    case QMetaType::QStringList:
        return TFieldType::Memo;
    default:
        break;
    }
    // Ids of custom types are given out at run time, so they cannot be case labels and are
    // compared one by one.
    if (id == qMetaTypeId<TDateTime>())
        return TFieldType::DateTime;
    if (id == qMetaTypeId<TDate>())
        return TFieldType::Date;
    if (id == qMetaTypeId<TTime>())
        return TFieldType::Time;
    // An object identifier is shown as a number; InternalGetValue and InternalSetValue convert it
    // in each direction.
    if (id == qMetaTypeId<TObjectID>())
        return TFieldType::Float;
    const QByteArray name(property.metaType().name());
    if (name == "QImage" || name == "QPixmap" || name == "QPicture")
        return TFieldType::Graphic;
    return TFieldType::Unknown;
}

void TPDListDataset::InternalOpen()
{
    if (!m_list)
        throw Exception(QStringLiteral("No PDLIST has been assigned to dataset"));
    ClearFieldDefs();
    // Declared fields take precedence, and then the class's other properties get no definition. A
    // declared string field is defined with m_stringWidth, not with its own size.
    if (FieldCount() > 0) {
        // Declared fields: their own definitions (string fields take the width).
        for (int i = 0; i < FieldCount(); ++i) {
            const TField *field = Field(i);
            TFieldDef def;
            def.Name = field->FieldName();
            def.DataType = field->DataType();
            def.Size = field->DataType() == TFieldType::String ? m_stringWidth : field->Size();
            def.ReadOnly = field->ReadOnly();
            AddFieldDef(def);
        }
    } else if (const QMetaObject *meta = m_list->PDClass() ? m_list->PDClass()->MetaObject() : nullptr) {
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const TFieldType type = FieldTypeOf(property);
            // Properties of a type that no field can show are left out.
            if (type == TFieldType::Unknown)
                continue;
            TFieldDef def;
            def.Name = QString::fromLatin1(property.name());
            def.DataType = type;
            def.Size = type == TFieldType::String ? m_stringWidth : 0;
            def.ReadOnly = !property.isWritable();
            AddFieldDef(def);
        }
    }
    // Starts the list before its first item; the position then follows the cursor.
    m_list->SetPosition(-1);
}

void TPDListDataset::InternalClose()
{
}

// Checks a field against the property it names, then decides whether it may be written. A type
// mismatch throws, while an unknown name is accepted and the field becomes read-only unless its
// Tag is set.
void TPDListDataset::InternalBindField(TField *field)
{
    const TPDClass *pdClass = m_list ? m_list->PDClass() : nullptr;
    QMetaProperty property;
    if (pdClass) {
        try {
            property = GetPropInfoByPath(pdClass->MetaObject(), field->FieldName());
        } catch (const Exception &) {
            // An inner name that does not exist: the field shows nothing.
        }
    }
    if (property.isValid()) {
        const TFieldType kind = FieldTypeOf(property);
        if (kind != TFieldType::Unknown && !FieldAgrees(kind, field->DataType()))
            throw Exception(QStringLiteral("Типы данных отличаются у Field ") + field->FieldName()
                            + QStringLiteral(" и Property ") + pdClass->ClassName() + QLatin1Char('.')
                            + field->FieldName());
    }
    // The type check above has already run, so a set Tag exempts a field from being made read-only
    // but not from agreeing with its property.
    if (field->ReadOnly() || field->Tag() != 0)
        return;
    // A path into a referenced object is for showing; a set Tag allows writing.
    if (field->FieldName().contains(QLatin1Char('.')) || !property.isValid() || !property.isWritable())
        field->SetReadOnly(true);
}

TPDObject *TPDListDataset::ObjectAt(int row) const
{
    // Row access goes through this range check, so callers get null for a bad row or a missing
    // list and have to test for it.
    if (!m_list || row < 0 || row >= m_list->GetCount())
        return nullptr;
    return m_list->GetItem(row);
}

int TPDListDataset::InternalRecordCount() const
{
    return m_list ? m_list->GetCount() : 0;
}

QVariant TPDListDataset::InternalGetValue(int row, const TField *field) const
{
    TFWObject *holder = nullptr;
    const QMetaProperty property = PropertyAt(ObjectAt(row), field->FieldName(), holder);
    // Without a property the value comes from OnCalcValue, if set. The object passed to it can be
    // null.
    if (!property.isValid())
        return OnCalcValue ? OnCalcValue(ObjectAt(row), field) : QVariant();
    switch (field->DataType()) {
    case TFieldType::String: {
        // readOnGadget takes an untyped pointer, so it must be given the very object whose
        // metaObject supplied the property.
        QString text = Variant::ToString(property.readOnGadget(holder));
        // With a width of 20, a text of 25 characters reads as its first 20. A width of 0 turns
        // cutting off.
        if (m_stringWidth > 0 && text.size() > m_stringWidth)
            text.truncate(m_stringWidth);
        return text;
    }
    case TFieldType::Integer:
        return property.readOnGadget(holder).toInt();
    case TFieldType::Boolean: {
        const QVariant value = property.readOnGadget(holder);
        // A property may also be an enumeration named Boolean, and there any nonzero ordinal
        // counts as true.
        return value.metaType().id() == QMetaType::Bool ? value.toBool() : value.toInt() != 0;
    }
    case TFieldType::Float:
    case TFieldType::Currency: {
        const QVariant value = property.readOnGadget(holder);
        if (value.metaType().id() == qMetaTypeId<TObjectID>()) {
            // A reference to nothing is no number: it reads empty, not 0.
            const TObjectID id = value.value<TObjectID>();
            return id.isNull() ? QVariant() : QVariant(id.toDouble());
        }
        return Variant::ToFloat(value);
    }
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime: {
        // Day 0 (and before) is "no date".
        const TDateTime value = ToDateTime(property.readOnGadget(holder));
        // A date that is not set reads as null, so it appears empty and not as the calendar's day
        // zero.
        return value.value() <= 0 ? QVariant() : QVariant::fromValue(value);
    }
    default:
        // Memo and graphic fields get no data from objects.
        return QVariant();
    }
}

// The property's type decides how the value is converted, except that a date field always goes
// through ToDateTime. The write changes the object in memory; InternalPost saves it.
void TPDListDataset::InternalSetValue(int row, TField *field, const QVariant &value)
{
    TFWObject *holder = nullptr;
    const QMetaProperty property = PropertyAt(ObjectAt(row), field->FieldName(), holder);
    // An unknown path, a missing object on the way or a property without a setter makes the write
    // do nothing, without an error.
    if (!property.isValid() || !property.isWritable())
        return;
    const int id = property.metaType().id();
    QVariant written;
    if (IsDateKind(field->DataType()) || id == qMetaTypeId<TDateTime>() || id == qMetaTypeId<TDate>()
        || id == qMetaTypeId<TTime>()) {
        // What does not convert to a date stores 0.
        const TDateTime dt = ToDateTime(value);
        if (id == qMetaTypeId<TDate>())
            written = QVariant::fromValue(TDate(dt));
        else if (id == qMetaTypeId<TTime>())
            written = QVariant::fromValue(TTime(dt));
        else if (id == qMetaTypeId<TDateTime>())
            written = QVariant::fromValue(dt);
        else
            written = Variant::ToType(dt.value(), property.metaType());
    } else if (id == qMetaTypeId<TObjectID>()) {
        // The identifier is kept as a scaled whole number. Rounding matters because a product such
        // as 1234.9999 must become 1235, while plain truncation would give 1234, a different
        // identifier.
        written = QVariant::fromValue(
            TObjectID::fromRaw(std::llround(Variant::ToFloat(value) * double(TObjectID::Scale))));
    } else if (property.isEnumType()) {
        // The ordinal is written first and then converted to the enumeration's own type; null
        // counts as ordinal 0.
        written = value.toInt();
        written.convert(property.metaType());
    } else if (id == QMetaType::QString) {
        written = value.isNull() ? QString() : Variant::ToString(value);
    } else if (id == QMetaType::Bool) {
        written = !value.isNull() && value.toBool();
    } else {
        // A null is written as the default value of the property's type, for example 0 for an int.
        // A value that cannot be converted leaves the property as it was.
        written = value.isNull() ? QVariant(property.metaType()) : Variant::ToType(value, property.metaType());
        if (!written.isValid())
            return;
    }
    property.writeOnGadget(holder, written);
}

int TPDListDataset::InternalInsertPosition(bool append) const
{
    // In a list of three items the new one is row 3. This must agree with InternalInsert, which
    // ignores the position it is given and appends.
    Q_UNUSED(append);
    // New items always go to the end of the list.
    return InternalRecordCount();
}

void TPDListDataset::InternalEdit(int row)
{
    // No lock is taken here: callers lock through the object.
    SyncListPosition(row);
}

void TPDListDataset::InternalInsert(int position)
{
    Q_UNUSED(position);
    TFWPtr<TPDObject> item(m_list->Append());
    // Writes nothing while the object is unchanged (a text object takes
    // its identifier here).
    item->Save();
    // Marked only after Save. Marking it earlier would make that Save write the still empty
    // object; marking it now lets the later post store it.
    item->SetModified(true);
    item.release();
    m_list->SetPosition(m_list->GetCount() - 1);
}

void TPDListDataset::InternalPost(int row, bool inserting)
{
    Q_UNUSED(inserting);
    // The field values are already in the object, put there by InternalSetValue, so only saving
    // remains.
    if (TPDObject *object = ObjectAt(row))
        object->Save();
}

void TPDListDataset::InternalCancel(int row, bool inserting)
{
    if (inserting) {
        // The insert has already appended an object to the list, so cancelling it means deleting
        // that object again.
        DeleteObjectAt(row);
        return;
    }
    TPDObject *object = ObjectAt(row);
    if (!object)
        return;
    // The stored state replaces the unsaved changes: the mapper's cached copy
    // or the record itself, never a copy kept here.
    object->SetChangeTime(TDateTime());
    object->Load(object->GetID());
}

void TPDListDataset::InternalDelete(int row)
{
    DeleteObjectAt(row);
}

void TPDListDataset::DeleteObjectAt(int row)
{
    TPDObject *object = ObjectAt(row);
    if (!object)
        return;
    // The record goes at once, not when the list is saved.
    object->Delete();
    object->Free();
    // Counted after the object is freed. If the position was 4 in a list of five and four items
    // remain, it moves to 3; an emptied list gets -1.
    const int count = m_list->GetCount();
    if (m_list->GetPosition() >= count)
        m_list->SetPosition(count - 1);
}

TPDObject *TPDListDataset::GetCurrentObject() const
{
    if (!Active())
        return nullptr;
    // A dataset without a current record gives null here, just as a closed one does.
    return ObjectAt(CurrentRow());
}

int TPDListDataset::GetListPosition() const
{
    return m_list ? m_list->GetPosition() : -1;
}

void TPDListDataset::SetListPosition(int index)
{
    CheckActive();
    if (index < 0 || index >= RecordCount())
        return;
    // List positions count from 0 and record numbers from 1. The list is then positioned
    // explicitly, which also covers a cursor that was already on this row.
    SetRecNo(index + 1);
    SyncListPosition(index);
}

bool TPDListDataset::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    // Only a search by ID alone uses the list's own lookup, and it ignores the options. Other keys
    // take the general search.
    if (keyFields.trimmed().compare(QStringLiteral("ID"), Qt::CaseInsensitive) != 0)
        return TDataSet::Locate(keyFields, keyValues, options);
    CheckActive();
    // Settles a pending edit before LocateByID moves the list's position.
    CheckBrowseMode();
    // A key given as an array of one element is unwrapped, so [7] searches like 7.
    const QVariant key = Variant::IsArray(keyValues) && keyValues.toList().size() == 1 ? keyValues.toList().first()
                                                                                      : keyValues;
    const QVariant asID = Variant::ToType(key, QMetaType::fromType<TObjectID>());
    if (!asID.isValid())
        return false;
    const TObjectID id = asID.value<TObjectID>();
    // A successful lookup leaves the list on the object found, and that position becomes the
    // dataset's row.
    if (!m_list->LocateByID(false, id))
        return false;
    const int row = m_list->GetPosition();
    SetRecNo(row + 1);
    SyncListPosition(row);
    return true;
}

void TPDListDataset::AppendObject(TPDObject *object)
{
    CheckActive();
    // An open edit is refused, because the full refresh at the end would run in the middle of it.
    if (IsEditing())
        throw Exception(QStringLiteral("Набор данных не в режиме просмотра"));
    // The object is appended to the list directly, not through the dataset's own insert, so the
    // event is raised by hand.
    if (BeforeScroll)
        BeforeScroll(this);
    // Whatever happens, the views read everything again and the cursor goes
    // to the last record.
    auto finish = [this] {
        // The list grew without any row notification, so the views must be told to read everything
        // before the cursor goes to the last record.
        DataChangedExternally();
        Last();
    };
    try {
        TPDObject *item = m_list->Append();
        item->CopyFrom(object, false, false);
        item->Save();
        item->SetModified(true);
    } catch (...) {
        try {
            // An error during the refresh is dropped so that the caller receives the one that made
            // the append fail.
            finish();
        } catch (...) {
        }
        throw;
    }
    finish();
}

void TPDListDataset::ReloadCurrent()
{
    TPDObject *object = GetCurrentObject();
    if (!object)
        return;
    // Loading by its own identifier replaces the object's values in memory, and the views are then
    // told to read them again.
    object->Load(object->GetID());
    DataChangedExternally();
}

void TPDListDataset::ReopenForEdit()
{
    // Opening again rebuilds the field definitions. Edit applies to whichever record is current
    // after Open; the earlier row is not remembered here.
    Close();
    Open();
    Edit();
}

// Writes each field's value back to itself, so the properties end up holding what the fields show.
// Read-only, memo and graphic fields are skipped.
void TPDListDataset::RewriteFields()
{
    for (int i = 0; i < FieldCount(); ++i) {
        TField *field = Field(i);
        if (field->ReadOnly() || field->DataType() == TFieldType::Memo || field->DataType() == TFieldType::Graphic)
            continue;
        if (field->DataType() == TFieldType::String) {
            // A text longer than the field would come back cut: leave it whole.
            TFWObject *holder = nullptr;
            const QMetaProperty property = PropertyAt(GetCurrentObject(), field->FieldName(), holder);
            // The smaller limit counts: size 50 with a string width of 30 gives 30, and a size of
            // 0 leaves the string width alone.
            const int width = field->Size() > 0 ? qMin(field->Size(), m_stringWidth) : m_stringWidth;
            // The length is taken from the property itself, because the field's own value has
            // already been cut to the width and would never look too long.
            if (property.isValid() && Variant::ToString(property.readOnGadget(holder)).size() > width)
                continue;
        }
        field->SetAsVariant(field->AsVariant());
    }
}
