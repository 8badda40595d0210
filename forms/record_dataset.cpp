/*
 * Presents the objects of a TPDList as dataset rows, where row N is the list's item N and the
 * fields come from the class's Qt meta-properties. InternalOpen builds the field definitions and
 * m_columns side by side; reads and writes then find their column by field name and go through the
 * property, with ToField and ToProperty converting between the two type systems. Edits change the
 * object at once, so InternalEdit saves the old values for InternalCancel, and InternalPost has
 * just to call Save.
 */
#include "record_dataset.h"

#include "fw_pdlist.h"

namespace {

// Unknown also serves as a sorting mark: InternalOpen treats such a property as a possible
// reference, and AddReferenceColumns skips it.
TFieldType FieldTypeOf(const QMetaProperty &p)
{
    const int id = p.metaType().id();
    if (id == qMetaTypeId<TObjectID>())
        return TFieldType::LargeInt;
    if (id == qMetaTypeId<TDate>())
        return TFieldType::Date;
    if (id == qMetaTypeId<TTime>())
        return TFieldType::Time;
    if (id == qMetaTypeId<TDateTime>())
        return TFieldType::DateTime;
    switch (id) {
    case QMetaType::QString:
        return TFieldType::String;
    case QMetaType::Int:
        return TFieldType::Integer;
    case QMetaType::LongLong:
        return TFieldType::LargeInt;
    case QMetaType::Bool:
        return TFieldType::Boolean;
    case QMetaType::Double:
        return TFieldType::Float;
    default:
        return TFieldType::Unknown;
    }
}

// A property value in the dataset's canonical type.
QVariant ToField(const QVariant &value, TFieldType type)
{
    const int id = value.metaType().id();
    if (id == qMetaTypeId<TObjectID>()) {
        const TObjectID oid = value.value<TObjectID>();
        // A null identifier becomes a null field, not the number 0.
        return oid.isNull() ? QVariant() : QVariant(oid.toInt());
    }
    // The three date types are brought to TDateTime first so that one emptiness test covers them;
    // the field type then picks the part returned.
    if (id == qMetaTypeId<TDateTime>() || id == qMetaTypeId<TDate>() || id == qMetaTypeId<TTime>()) {
        const TDateTime dt = id == qMetaTypeId<TDateTime>() ? value.value<TDateTime>()
                             : id == qMetaTypeId<TDate>()   ? TDateTime(value.value<TDate>())
                                                            : TDateTime(value.value<TTime>());
        if (dt.isEmpty())
            return QVariant();
        if (type == TFieldType::Date)
            return dt.date();
        if (type == TFieldType::Time)
            return dt.time();
        return dt.toQDateTime();
    }
    return value;
}

// A field value in the property's type.
QVariant ToProperty(const QVariant &value, const QMetaProperty &p)
{
    const int id = p.metaType().id();
    if (id == qMetaTypeId<TObjectID>())
        return QVariant::fromValue(value.isNull() ? TObjectID() : TObjectID::fromInt(value.toLongLong()));
    if (id == qMetaTypeId<TDateTime>() || id == qMetaTypeId<TDate>() || id == qMetaTypeId<TTime>()) {
        TDateTime dt;
        if (value.metaType().id() == QMetaType::QDate)
            dt = TDateTime::fromDate(value.toDate());
        else if (value.metaType().id() == QMetaType::QTime)
            dt = TDateTime::fromTime(value.toTime());
        else if (value.metaType().id() == QMetaType::QDateTime)
            dt = TDateTime::fromQDateTime(value.toDateTime());
        if (id == qMetaTypeId<TDate>())
            return QVariant::fromValue(TDate(dt));
        if (id == qMetaTypeId<TTime>())
            return QVariant::fromValue(TTime(dt));
        return QVariant::fromValue(dt);
    }
    // A null turns into the type's default, such as 0, false or an empty string, wrapped in the
    // property's own type.
    if (value.isNull())
        return QVariant(p.metaType());
    QVariant converted = value;
    converted.convert(p.metaType());
    return converted;
}

} // namespace

TRecordDataset::~TRecordDataset()
{
    // Closed here, while the overrides of this class still exist: virtual calls made from the base
    // destructor wouldn't reach them. An exception leaving the destructor would end the program,
    // so it is swallowed.
    try {
        Close();
    } catch (...) {
    }
}

void TRecordDataset::SetList(TPDList *list)
{
    // m_columns and m_writable describe the class of the list seen at opening; another list under
    // an open dataset could hold objects they don't fit.
    if (Active())
        throw Exception(QStringLiteral("Нельзя сменить список открытого набора данных"));
    m_list = list;
}

TPDObject *TRecordDataset::ObjectAt(int row) const
{
    return m_list && row >= 0 && row < m_list->GetCount() ? static_cast<TPDObject *>(m_list->GetChild(row)) : nullptr;
}

TPDObject *TRecordDataset::CurrentObject() const
{
    return Active() ? ObjectAt(CurrentRow()) : nullptr;
}

const TRecordDataset::TColumn &TRecordDataset::ColumnOf(const TField *field) const
{
    // m_columns has the same indexes as FieldDefs, so a position found by name in one is valid in
    // the other.
    for (int i = 0; i < FieldDefs().size(); ++i) {
        if (FieldDefs().at(i).Name.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            return m_columns.at(i);
    }
    throw Exception(QStringLiteral("Поле ") + field->FieldName() + QStringLiteral(" не найдено"));
}

void TRecordDataset::AddColumn(const QString &name, const QMetaProperty &property, const QMetaProperty &reference)
{
    const TFieldType type = FieldTypeOf(property);
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = type == TFieldType::String ? StringWidth : 0;
    def.ReadOnly = reference.isValid() || !property.isWritable();
    // Both lists grow by one here, which keeps their indexes equal; a definition added elsewhere
    // would shift ColumnOf.
    AddFieldDef(def);
    m_columns.append({property, reference});
}

void TRecordDataset::AddReferenceColumns(const QMetaProperty &reference)
{
    const QMetaType type = reference.metaType();
    const QMetaObject *target = type.flags() & QMetaType::PointerToGadget ? type.metaObject() : nullptr;
    // Lists are the object's own rows, not a value it refers to.
    if (!target || !target->inherits(&TFWObject::staticMetaObject) || target->inherits(&TPDList::staticMetaObject))
        return;
    const QString prefix = QString::fromLatin1(reference.name()) + QLatin1Char('.');
    for (int i = 0; i < target->propertyCount(); ++i) {
        const QMetaProperty p = target->property(i);
        // Nested references are Unknown and stop here: Org gives "Org.Name" but no
        // "Org.City.Name", so classes that refer to each other don't loop.
        if (FieldTypeOf(p) != TFieldType::Unknown)
            AddColumn(prefix + QString::fromLatin1(p.name()), p, reference);
    }
}

void TRecordDataset::InternalOpen()
{
    if (!m_list || !m_list->PDClass())
        throw Exception(QStringLiteral("Набору данных не задан список объектов"));
    ClearFieldDefs();
    m_columns.clear();
    m_writable.clear();
    // The fields come from the class, not from an item, so an empty list opens with its full set
    // of columns.
    const QMetaObject *meta = m_list->PDClass()->MetaObject();
    QVector<QMetaProperty> references;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (FieldTypeOf(p) == TFieldType::Unknown) {
            references.append(p);
            continue;
        }
        AddColumn(QString::fromLatin1(p.name()), p, QMetaProperty());
        if (p.isWritable())
            m_writable.append(p);
    }
    // The object's own fields come first: a name is never taken by a path.
    for (const QMetaProperty &reference : std::as_const(references))
        AddReferenceColumns(reference);
}

int TRecordDataset::InternalRecordCount() const
{
    return m_list ? m_list->GetCount() : 0;
}

QVariant TRecordDataset::InternalGetValue(int row, const TField *field) const
{
    TPDObject *object = ObjectAt(row);
    if (!object)
        return QVariant();
    const TColumn &column = ColumnOf(field);
    const void *holder = object;
    if (column.Reference.isValid()) {
        // The referenced object as the reference gives it now: another
        // identifier gives another object.
        holder = PropertyObject(column.Reference.readOnGadget(object));
        // With no object behind the reference, "Org.Name" reads as null rather than raising.
        if (!holder)
            return QVariant();
    }
    return ToField(column.Property.readOnGadget(holder), field->DataType());
}

void TRecordDataset::InternalSetValue(int row, TField *field, const QVariant &value)
{
    TPDObject *object = ObjectAt(row);
    const TColumn &column = ColumnOf(field);
    const QMetaProperty &p = column.Property;
    if (column.Reference.isValid() || !p.writeOnGadget(object, ToProperty(value, p)))
        throw Exception(QStringLiteral("Поле ") + field->FieldName() + QStringLiteral(" не изменяется"));
}

void TRecordDataset::InternalEdit(int row)
{
    // Path fields aren't saved because they can't be written; InternalCancel relies on the values
    // being in the order of m_writable.
    m_backup.clear();
    TPDObject *object = ObjectAt(row);
    for (const QMetaProperty &p : std::as_const(m_writable))
        m_backup << p.readOnGadget(object);
}

// New rows go to the end whether inserted or appended, since InternalInsert adds the object with
// Append; the position reported has to agree with that. With 3 rows the answer is 3.
int TRecordDataset::InternalInsertPosition(bool append) const
{
    Q_UNUSED(append);
    return InternalRecordCount();
}

void TRecordDataset::InternalInsert(int position)
{
    Q_UNUSED(position);
    m_list->Append();
    m_backup.clear();
}

void TRecordDataset::InternalPost(int row, bool inserting)
{
    Q_UNUSED(inserting);
    ObjectAt(row)->Save();
}

void TRecordDataset::InternalCancel(int row, bool inserting)
{
    TPDObject *object = ObjectAt(row);
    // A new object has no earlier values to put back, so it is freed instead.
    if (inserting) {
        object->Free();
        return;
    }
    // The sizes differ when no snapshot of the edit exists; the loop below would then read past
    // the end of m_backup.
    if (m_backup.size() != m_writable.size())
        return;
    for (int i = 0; i < m_writable.size(); ++i)
        m_writable.at(i).writeOnGadget(object, m_backup.at(i));
}

void TRecordDataset::InternalDelete(int row)
{
    m_list->DeleteAt(row);
}
