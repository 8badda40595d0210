/*
 * Moves domain objects to and from table rows by way of their published properties. Declarations
 * made through CreateParam tie a property path to a column and fill Params, which everything after
 * depends on. WriteFields loads the parameter values from an object. ReadFields goes the other
 * way, taking columns of the current row, or the parameter values when no result is being read.
 * Both go through a plan of property steps kept for one class at a time, and reading also keeps a
 * column index cache. The query builders at the end turn property paths into column names using
 * the same declarations.
 */
#include "sql_object3.h"

#include "db/db_datetime.h"
#include "fw_pdlist.h"
#include "sql_session.h"

#include <cmath>

// --- TSQLObject2 ---

TSQLObjectBase *TSQLObject2::FindDMByTableName(const QString &tableName)
{
    // The cast gives null for a mapper that is not a TSQLObjectBase, and such classes are skipped.
    // If two classes share a table, the first in list order wins.
    for (const TPDClass *pdClass : GetPDClassList()) {
        auto *dm = dynamic_cast<TSQLObjectBase *>(Session()->GetDMObjectForClass(pdClass, true));
        if (dm && dm->GetTableName().compare(tableName, Qt::CaseInsensitive) == 0)
            return dm;
    }
    throw Exception(QStringLiteral("Невозможно найти DM для таблицы ") + tableName);
}

TSQLParam *TSQLObject2::FindParam(const QString &propertyPath) const
{
    // A miss ends in the exception, never in a null result, so callers such as FilterExSQL use the
    // returned pointer without testing it.
    for (int i = 0; i < Params.Count(); ++i) {
        TSQLParam *param = Params.GetItem(i);
        if (param->PropertyName.compare(propertyPath, Qt::CaseInsensitive) == 0)
            return param;
    }
    throw Exception(QStringLiteral("Невозможно найти параметр ") + propertyPath + QStringLiteral(" для ") + ClassName());
}

void TSQLObject2::CopyProperties(TPDObject *target, const TPDObject *source, const QMetaObject *typeInfo)
{
    CopyPublishedProperties(target, source, typeInfo);
}

// --- TSQLObject3: declarations ---

namespace {

bool IsIntegerType(int id)
{
    // Long and 64-bit integer types are not listed, so CreateParam throws for a property of such a
    // type.
    return id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::Short || id == QMetaType::UShort
           || id == QMetaType::Bool || id == QMetaType::UChar || id == QMetaType::SChar;
}

bool IsTimeType(int id)
{
    return id == qMetaTypeId<TDateTime>() || id == qMetaTypeId<TDate>() || id == qMetaTypeId<TTime>();
}

} // namespace

TSQLParam *TSQLObject3::CreateParam(const QMetaObject *pdClass, const QString &propertyPath, int scale,
                                    int sizeOrPrecision, const QString &refTable, const QString &columnName)
{
    // A dotted path declared without columnName also becomes the column name, dots included.
    const QString name = columnName.isEmpty() ? propertyPath : columnName;
    const QMetaProperty property = GetPropInfoByPath(pdClass, propertyPath);
    if (!property.isValid())
        throw Exception(QStringLiteral("%1.CreateParam. %2 is not published!").arg(ClassName(), propertyPath));

    TFieldType type = TFieldType::Unknown;
    int precision = 0;
    int numericScale = 0;
    int size = 0;
    const QMetaType metaType = property.metaType();
    const int id = metaType.id();
    // Enums are tested by property, because an enum's type id is its own and matches none of the
    // ids below. Bool counts as an integer column here, which is why PropertyValue hands it over
    // as 1 or 0.
    if (property.isEnumType() || IsIntegerType(id)) {
        type = TFieldType::Integer;
        precision = sizeOrPrecision;
    } else if (id == qMetaTypeId<TDateTime>()) {
        type = TFieldType::DateTime;
    } else if (id == qMetaTypeId<TDate>()) {
        type = TFieldType::Date;
    } else if (id == qMetaTypeId<TTime>()) {
        type = TFieldType::Time;
    } else if (id == qMetaTypeId<TObjectID>()) {
        // Identifiers are declared as numbers of 18 digits with scale 0, whatever scale or
        // precision the caller passed.
        type = TFieldType::Float;
        precision = 18;
    } else if (id == QMetaType::Double || id == QMetaType::Float) {
        type = TFieldType::Float;
        // The scale counts only together with a precision: precision 10 and scale 2 give (10, 2),
        // while precision 0 and scale 2 give the default (18, 6).
        precision = sizeOrPrecision > 0 ? sizeOrPrecision : 18;
        numericScale = sizeOrPrecision > 0 ? scale : 6;
    } else if (id == QMetaType::QString) {
        type = TFieldType::String;
        // This size is also the limit PropertyValue cuts texts to on writing, so an undeclared
        // size means texts are cut at 250.
        size = sizeOrPrecision > 0 ? sizeOrPrecision : 250;
    } else if (id == QMetaType::QStringList) {
        type = TFieldType::Memo;
    } else if (id == QMetaType::QByteArray) {
        type = TFieldType::Blob;
    } else if (metaType.flags() & (QMetaType::PointerToGadget | QMetaType::PointerToQObject)) {
        type = TFieldType::Unknown; // an object the mapper does not store
    } else {
        throw Exception(QStringLiteral("%1.CreateParam. Ошибка создания параметра для %2").arg(ClassName(), propertyPath));
    }

    // The parameter is named after the column, while PropertyName keeps the path. Lookups by path
    // and SQL text by column therefore work from the same parameter.
    TSQLParam *param = Params.Ensure(type, name);
    param->DataType = type;
    param->Precision = precision;
    param->NumericScale = numericScale;
    param->Size = size;
    param->PropertyName = propertyPath;
    param->RefTable = refTable;
    param->PropInfo = property;
    return param;
}

TSQLParam *TSQLObject3::CreateSyncedParam(const QMetaObject *pdClass, const QString &propertyPath, int scale,
                                          int sizeOrPrecision, const QString &refTable, const QString &columnName)
{
    TSQLParam *param = CreateParam(pdClass, propertyPath, scale, sizeOrPrecision, refTable, columnName);
    param->DBCheck = true;
    // Declaring a synced parameter arms SyncStructure again, even if it has already run for this
    // mapper.
    m_syncPending = true;
    return param;
}

// --- TSQLObject3: reading and writing by properties ---

// For each declared parameter, the property it stands for on one class of
// objects: a plain name is looked up once per class; a dotted path goes
// through its sub-objects on every object, since they differ per object.
class TSQLObject3::TPropertyPlan
{
public:
    using Step = TPropertyStep;

    // Class and Params are the key that Fits compares. Steps runs parallel to Params, so one index
    // serves both, and the parameter pointers are not owned here.
    const QMetaObject *Class = nullptr;
    std::vector<const TSQLParam *> Params;
    std::vector<Step> Steps;

    bool Fits(const QMetaObject *meta, const TSQLParams &params) const
    {
        if (Class != meta || int(Params.size()) != params.Count())
            return false;
        // Parameters are compared by address and position, not by content. Adding or reordering
        // them rebuilds the plan, but changing the PropertyName or PropInfo of a parameter already
        // planned does not.
        for (std::size_t i = 0; i < Params.size(); ++i) {
            if (Params[i] != params.GetItem(int(i)))
                return false;
        }
        return true;
    }

    void Build(const QMetaObject *meta, const TSQLParams &params)
    {
        Class = meta;
        const int count = params.Count();
        Params.assign(std::size_t(count), nullptr);
        Steps.assign(std::size_t(count), Step());
        for (int i = 0; i < count; ++i) {
            const TSQLParam *param = params.GetItem(i);
            Params[std::size_t(i)] = param;
            // A skipped parameter keeps the default step: Direct is false and there is no setter
            // call. PropertyOwner then walks the dotted path on each object; parameters without a
            // valid PropInfo are passed over by both ReadFields and WriteFields.
            if (!param->PropInfo.isValid() || param->PropertyName.contains(QLatin1Char('.')))
                continue;
            Step &step = Steps[std::size_t(i)];
            // Set before the lookup on purpose of meaning: a plain name this class lacks stays
            // Direct with an invalid Property, which PropertyOwner reports as no owner instead of
            // trying the path.
            step.Direct = true;
            const int index = FindPropertyIndex(meta, param->PropertyName);
            if (index >= 0)
                step.Property = meta->property(index);
            PlanWrite(step, *param);
        }
    }

private:
    // The setter call of a writable plain property, and the kind of value it
    // takes when a column can be read into it directly.
    static void PlanWrite(Step &step, const TSQLParam &param)
    {
        const QMetaProperty &property = step.Property;
        if (!property.isValid() || !property.isWritable() || !param.PropInfo.isWritable())
            return;
        // The property may be inherited, and its relative index has meaning only for the call of
        // the class that declares it. If a base declares 3 properties and the derived class 2, the
        // derived class's second has index 4 overall but 1 here. Call and index must come from the
        // same class.
        const QMetaObject *declaring = property.enclosingMetaObject();
        if (!declaring || !declaring->d.static_metacall)
            return;
        step.Write = declaring->d.static_metacall;
        step.WriteIndex = property.relativePropertyIndex();
        // An enum keeps its setter call but stays TValueKind::Other, so its column goes through
        // SetPropertyValue. Without a setter call the kind is not set either, so any kind but
        // Other implies that Write is usable.
        if (property.isEnumType())
            return;
        const int id = property.metaType().id();
        if (id == QMetaType::QString)
            step.Kind = TValueKind::Text;
        else if (id == QMetaType::Int)
            step.Kind = TValueKind::Integer;
        else if (id == QMetaType::Bool)
            step.Kind = TValueKind::Boolean;
        else if (id == qMetaTypeId<TObjectID>())
            step.Kind = TValueKind::ID;
        else if (id == qMetaTypeId<TDateTime>())
            step.Kind = TValueKind::DateTime;
        else if (id == qMetaTypeId<TDate>())
            step.Kind = TValueKind::Date;
        else if (id == qMetaTypeId<TTime>())
            step.Kind = TValueKind::Time;
    }
};

TSQLObject3::TSQLObject3(TDMSession *session) : TSQLObject2(session) {}

// Defined here, after TPropertyPlan is complete, because the unique_ptr member needs the full type
// to delete it.
TSQLObject3::~TSQLObject3() = default;

TSQLObject3::TPropertyPlan &TSQLObject3::PlanFor(const TPDObject *object)
{
    if (!m_plan)
        m_plan = std::make_unique<TPropertyPlan>();
    const QMetaObject *meta = object->metaObject();
    // Only one plan is held. Objects of alternating classes rebuild it at each change, and a
    // reference returned earlier then sees the new contents.
    if (!m_plan->Fits(meta, Params))
        m_plan->Build(meta, Params);
    return *m_plan;
}

namespace {

// Gives a value of the property's type to the property's setter through the
// class's own property call.
void CallSetter(QMetaObject::Data::StaticMetacallFunction write, int index, TFWObject *owner, void *value)
{
    int status = -1;
    int flags = 0;
    // Qt's generated property call takes the address of the value from the first slot and casts it
    // to the property's type without a check. The caller must therefore pass a value of exactly
    // that type.
    void *argv[] = {value, nullptr, &status, &flags};
    // The signature wants a QObject, but for a gadget the generated code casts the pointer
    // straight back to the declaring class. This holds only while the TFWObject address is also
    // the address of that class's object.
    write(reinterpret_cast<QObject *>(owner), QMetaObject::WriteProperty, index, argv);
}

// The object holding the property of a parameter and that property: the
// object itself for a plain name, else the end of the dotted path.
TFWObject *PropertyOwner(TFWObject *object, const QString &path, bool direct, const QMetaProperty &planned,
                         QMetaProperty &property)
{
    // A null result tells both callers that there is nothing to reach: PropertyValue then yields a
    // null value and SetPropertyValue writes nothing.
    if (direct) {
        property = planned;
        return planned.isValid() ? object : nullptr;
    }
    QString last;
    TFWObject *owner = ResolvePropPath(object, path, last);
    if (!owner)
        return nullptr;
    // The last name is looked up on the class the sub-object really has, which can differ from one
    // object to the next.
    const QMetaObject *meta = owner->metaObject();
    const int index = FindPropertyIndex(meta, last);
    if (index < 0)
        return nullptr;
    property = meta->property(index);
    return owner;
}

} // namespace

QVariant TSQLObject3::PropertyValue(TPDObject *object, const TPropertyStep &step, const TSQLParam *param)
{
    QMetaProperty property;
    TFWObject *owner = PropertyOwner(object, param->PropertyName, step.Direct, step.Property, property);
    if (!owner)
        return QVariant();
    const QVariant value = property.readOnGadget(owner);
    const int id = property.metaType().id();
    if (property.isEnumType())
        return value.toInt();
    if (id == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    // A null identifier becomes an invalid variant, so the parameter carries a null and not a
    // number.
    if (id == qMetaTypeId<TObjectID>())
        return value.value<TObjectID>().isNull() ? QVariant() : value;
    if (id == QMetaType::QString) {
        const QString text = value.toString();
        // Size counts UTF-16 units, not bytes: with Size 5, "abcdef" is written as "abcde". A Size
        // of 0 means no limit.
        return param->Size > 0 && text.size() > param->Size ? text.left(param->Size) : text;
    }
    // The lines form one text separated by line feeds, which SetPropertyValue splits again on
    // reading.
    if (id == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char('\n'));
    return value;
}

void TSQLObject3::SetPropertyValue(TPDObject *object, const TPropertyStep &step, const TSQLParam *param,
                                   const QVariant &value)
{
    // PropInfo describes the class used in the declaration, while the test further down asks the
    // property of the object actually at hand. Both must be writable.
    if (!param->PropInfo.isWritable())
        return;
    QMetaProperty property;
    TFWObject *owner = PropertyOwner(object, param->PropertyName, step.Direct, step.Property, property);
    if (!owner || !property.isWritable())
        return;
    const bool isNull = !value.isValid() || value.isNull();
    const int id = property.metaType().id();
    QVariant converted;
    if (property.isEnumType() || IsIntegerType(id)) {
        // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. A null gives 0, or false
        // for a Bool, and 0.4 also reads as false.
        const qint64 number = isNull ? 0 : std::llround(value.toDouble());
        converted = id == QMetaType::Bool ? QVariant(number != 0) : QVariant(int(number));
    } else if (id == QMetaType::Double || id == QMetaType::Float) {
        converted = isNull ? 0.0
                   : value.userType() == qMetaTypeId<TObjectID>() ? value.value<TObjectID>().toDouble()
                                                                  : value.toDouble();
    } else if (id == qMetaTypeId<TObjectID>()) {
        converted = QVariant::fromValue(IDFromValue(value));
    } else if (IsTimeType(id)) {
        // All three time types start from one TDateTime, so a null column gives each of them the
        // value built from a default TDateTime.
        const TDateTime when = isNull ? TDateTime() : TDBDateTimeValue(value);
        if (id == qMetaTypeId<TDate>())
            converted = QVariant::fromValue(TDate(when));
        else if (id == qMetaTypeId<TTime>())
            converted = QVariant::fromValue(TTime(when));
        else
            converted = QVariant::fromValue(when);
    } else if (id == QMetaType::QString) {
        if (!isNull && value.userType() == QMetaType::QString) {
            // A text read for a text property goes in as it is.
            WriteProperty(owner, step, property, value);
            return;
        }
        // Bytes read into a text property are taken as UTF-8, and text read into a byte array
        // below is encoded the same way.
        converted = isNull ? QString()
                   : value.userType() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                                                               : value.toString();
    } else if (id == QMetaType::QStringList) {
        QString text = isNull ? QString() : value.toString();
        // Line ends are unified first so that no carriage return stays at the end of a line.
        // "a\r\nb\r\n" splits into "a", "b" and an empty last entry, which is dropped; an empty
        // text ends as an empty list.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QStringList lines = text.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        converted = lines;
    } else if (id == QMetaType::QByteArray) {
        converted = isNull ? QByteArray()
                   : value.userType() == QMetaType::QString ? value.toString().toUtf8()
                                                            : value.toByteArray();
    } else {
        // Properties of other types, such as the object pointers CreateParam declares as Unknown,
        // keep their present value.
        return;
    }
    WriteProperty(owner, step, property, converted);
}

// T must be exactly the property's type, since its address is passed on untyped. The step must
// have a kind other than Other, which guarantees both a setter call and a property on the object
// itself, not on a sub-object.
template<class T>
void TSQLObject3::PutValue(TFWObject *owner, const TPropertyStep &step, T value)
{
    CallSetter(step.Write, step.WriteIndex, owner, &value);
}

void TSQLObject3::WriteProperty(TFWObject *owner, const TPropertyStep &step, const QMetaProperty &property,
                                const QVariant &value)
{
    // Equal types are what make the untyped call valid. An int meant for an enum or a short fails
    // this test and is converted by writeOnGadget, as is the value for a dotted path, whose step
    // has no setter call.
    if (step.Write && value.metaType() == property.metaType()) {
        // Setters take their value by const reference: nothing writes to it.
        CallSetter(step.Write, step.WriteIndex, owner, const_cast<void *>(value.constData()));
        return;
    }
    property.writeOnGadget(owner, value);
}

bool TSQLObject3::ReadTypedColumn(TPDObject *object, const TPropertyStep &step, const TSQLQuery &query, int column)
{
    // Each kind gives the property what the generic conversion of the
    // column's value would give it.
    switch (step.Kind) {
    case TValueKind::Text: {
        QString text;
        QByteArrayView utf8;
        // Two failures are told apart here: a column that is not null but cannot be given as text
        // goes back to the generic route, while a null column is still written, so an object that
        // is reused does not keep an older text.
        if (!query.RawText(column, text, &utf8)) {
            if (!query.RawIsNull(column))
                return false;
            PutValue(object, step, text);
            return true;
        }
        // Compact text members copy the column's bytes rather than encode the text again.
        const TCompactText::TUtf8Source source(text, utf8);
        // The source object has to be alive while the setter runs, so this call must stay after it
        // in the same scope.
        PutValue(object, step, text);
        return true;
    }
    case TValueKind::Integer:
    case TValueKind::Boolean:
    case TValueKind::ID: {
        qint64 number = 0;
        // For a null column the initial 0 is what gets written, giving 0 or false as
        // SetPropertyValue would.
        if (!query.RawInteger(column, number) && !query.RawIsNull(column))
            return false;
        // An identifier is passed on as the full 64-bit integer. Through a double,
        // 9007199254740993 would turn into 9007199254740992.
        if (step.Kind == TValueKind::ID) {
            PutValue(object, step, TObjectID::fromInt(number));
        } else {
            // Through a double, as a number of any column kind goes.
            const qint64 rounded = std::llround(double(number));
            if (step.Kind == TValueKind::Boolean)
                PutValue(object, step, rounded != 0);
            else
                PutValue(object, step, int(rounded));
        }
        return true;
    }
    case TValueKind::DateTime:
    case TValueKind::Date:
    case TValueKind::Time: {
        TDateTime when;
        if (!query.RawDateTime(column, when) && !query.RawIsNull(column))
            return false;
        // Each call passes the exact type of its property, because PutValue takes T from the
        // argument. Passing the TDateTime itself for a TDate property would hand the setter the
        // wrong type.
        if (step.Kind == TValueKind::Date)
            PutValue(object, step, TDate(when));
        else if (step.Kind == TValueKind::Time)
            PutValue(object, step, TTime(when));
        else
            PutValue(object, step, when);
        return true;
    }
    case TValueKind::Other: break;
    }
    return false;
}

void TSQLObject3::ReadFields(TPDObject *object)
{
    const int count = Params.Count();
    TSQLQuery *query = ReadingQuery();
    const TPropertyPlan &plan = PlanFor(object);
    // A result of the statement read before has its columns where they were.
    const quint64 columns = Reading() ? query->ColumnsNumber() : 0;
    // NewResult clears the flag for each new statement. An unchanged, nonzero columns number
    // brings the cache back without name lookups; 0 is never taken as a match. The size test
    // rejects a cache made for a different number of parameters.
    if (Reading() && !m_cacheValid && columns != 0 && columns == m_cacheColumns &&
        m_columns.size() == std::size_t(count))
        m_cacheValid = true;
    if (Reading() && !m_cacheValid)
        m_columns.assign(std::size_t(count), -1);
    for (int i = 0; i < count; ++i) {
        const TSQLParam *param = Params.GetItem(i);
        if (!param->PropInfo.isValid())
            continue;
        // With no result being read, the values come from the parameters themselves, the same
        // place WriteFields puts them.
        if (!Reading()) {
            SetPropertyValue(object, plan.Steps[std::size_t(i)], param, param->Value);
            continue;
        }
        int column = -1;
        if (m_cacheValid) {
            column = std::size_t(i) < m_columns.size() ? m_columns[std::size_t(i)] : -1;
            // A remembered index beyond the current result counts as no column.
            if (column >= query->ColumnCount())
                column = -1;
        } else {
            // Names are looked up only while the cache is being filled: 20 parameters over 1000
            // rows cost 20 lookups, not 20000. A missing column is remembered too, as -1.
            column = query->ColumnIndex(param->Name());
            m_columns[std::size_t(i)] = column;
        }
        // A column the query did not select leaves its property untouched; it is not cleared.
        if (column < 0)
            continue;
        const TPropertyStep &step = plan.Steps[std::size_t(i)];
        // The direct read is tried first, and a QVariant is made only when it declines.
        if (!ReadTypedColumn(object, step, *query, column))
            SetPropertyValue(object, step, param, query->RawValue(column));
    }
    if (Reading()) {
        // Set after the whole loop, so an exception halfway through the first row does not mark a
        // partly filled m_columns as valid.
        m_cacheValid = true;
        m_cacheColumns = columns;
    }
}

void TSQLObject3::WriteFields(TPDObject *object)
{
    const TPropertyPlan &plan = PlanFor(object);
    for (int i = 0; i < Params.Count(); ++i) {
        TSQLParam *param = Params.GetItem(i);
        // Parameters without a property are left alone and keep whatever value was put in them
        // elsewhere.
        if (param->PropInfo.isValid())
            param->Value = PropertyValue(object, plan.Steps[std::size_t(i)], param);
    }
}

void TSQLObject3::SyncStructure(QStringList *ddl, QStringList *info)
{
    if (!m_syncPending)
        return;
    // Cleared before the call, so a nested call returns at once, and a comparison that throws is
    // not repeated until another synced parameter is declared.
    m_syncPending = false;
    SQLSession()->SyncTableStructure(this, ddl, info);
}

// --- query builders ---

QString TSQLObject3::FilterExSQL(const QString &condition, const QStringList &fieldList)
{
    const QString sessionClass = Session()->ClassName();
    // These two session classes get "left outer join" clauses. For the others the tables are
    // listed after "from" and matched in the "where" part with Oracle's (+) mark.
    const bool joinKind = sessionClass == QLatin1String("TSDIBSession") || sessionClass == QLatin1String("TDMDBISAMSession");
    QStringList selects;
    QStringList tables;
    QString joins;
    for (const QString &entry : fieldList) {
        const qsizetype split = entry.indexOf(QStringLiteral("___"));
        if (split < 0)
            throw Exception(QStringLiteral("Неверное поле для CreateByFilterEx ") + entry);
        // "Owner___Name" splits into "Owner", a path declared in this mapper, and "Name", a path
        // declared in the mapper of the referenced table. The first "___" decides, and the 3 skips
        // its length.
        const QString left = entry.left(split);
        const QString right = entry.mid(split + 3);
        const auto badParam = [&] {
            return Exception(QStringLiteral("Неверно заполнен DM параметр ") + left + QStringLiteral(" для ")
                             + ClassName());
        };
        const TSQLParam *param = FindParam(left);
        if (param->RefTable.isEmpty() || param->Name().isEmpty())
            throw badParam();
        TSQLObjectBase *dm = FindDMByTableName(param->RefTable);
        auto *refDM = dynamic_cast<TSQLObject3 *>(dm);
        if (!refDM)
            throw Exception(QStringLiteral("Dm ") + dm->ClassName() + QStringLiteral(" не является TSQLObject3"));
        const TSQLParam *refParam = refDM->FindParam(right);
        if (refParam->Name().isEmpty())
            throw badParam();
        const QString &refTable = param->RefTable;
        // The whole entry serves as the column alias. With a referenced table PERSONS and column
        // NAME, "Owner___Name" gives "PERSONS.NAME Owner___Name".
        selects << refTable + QLatin1Char('.') + refParam->Name() + QLatin1Char(' ') + entry + QLatin1Char(' ');
        // With column OWNER_ID and identifier field ID, the first form is "left outer join PERSONS
        // on ( a.OWNER_ID = PERSONS.ID )" and the second "and a.OWNER_ID = PERSONS.ID(+)". Both
        // keep rows that have no referenced record.
        if (joinKind) {
            joins += QStringLiteral(" left outer join ") + refTable + QStringLiteral(" on ( ") + QStringLiteral("a.")
                     + param->Name() + QStringLiteral(" = ") + refTable + QLatin1Char('.') + refDM->GetIDFieldName()
                     + QStringLiteral(" ) ");
        } else {
            tables << refTable;
            joins += QStringLiteral(" and a.") + param->Name() + QStringLiteral(" = ") + refTable + QLatin1Char('.')
                     + refDM->GetIDFieldName() + QStringLiteral("(+) ");
        }
    }
    const QString selectList = selects.isEmpty() ? QString() : QStringLiteral(", ") + selects.join(QStringLiteral(", "));
    const QString tableList = tables.isEmpty() ? QString() : QStringLiteral(", ") + tables.join(QStringLiteral(", "));
    // The condition goes in as it stands straight after "where" or "and", so it must not be empty.
    // The mapper's own table is known to it as "a".
    if (joinKind) {
        return QStringLiteral(" select a.* ") + selectList + QStringLiteral("from ") + GetTableName()
               + QStringLiteral(" a ") + joins + QStringLiteral(" where ") + condition;
    }
    // "0 = 0" gives the join parts, which each begin with "and", something to follow, also when
    // there are none. A condition with an outer "or" needs its own brackets, as it is attached
    // with "and".
    return QStringLiteral(" select a.* ") + selectList + QStringLiteral("from ") + GetTableName() + QStringLiteral(" a ")
           + tableList + QStringLiteral(" where 0 = 0 ") + joins + QStringLiteral(" and ") + condition;
}

void TSQLObject3::InternalCreateByFilterEx(const QString &condition, const QStringList &fieldList)
{
    // An empty condition opens all rows and ignores fieldList, so no joined columns are selected.
    // It also keeps FilterExSQL from ending in a bare "where".
    if (condition.isEmpty()) {
        OpenAll();
        return;
    }
    const QString sql = FilterExSQL(condition, fieldList);
    RunSQL(sql, nullptr, QString(), nullptr);
}

void TSQLObject3::InternalCreateByFilterValues(const QString &fieldNames, const QVariantList &values)
{
    QStringList paths;
    SplitFieldList(fieldNames, paths);
    QStringList parts;
    for (int i = 0; i < paths.size(); ++i) {
        TSQLParam *param = nullptr;
        for (int p = 0; p < Params.Count() && !param; ++p) {
            if (Params.GetItem(p)->PropertyName.compare(paths.at(i), Qt::CaseInsensitive) == 0)
                param = Params.GetItem(p);
        }
        if (!param) {
            throw Exception(QStringLiteral("%1.InternalCreateByFilterValues. Параметр для property %2 не найден!")
                                .arg(ClassName(), paths.at(i)));
        }
        // When there are fewer values than paths, value(i) gives an invalid variant, and the
        // column is then compared with null.
        QVariant value = values.value(i);
        const bool isID = param->PropInfo.metaType().id() == qMetaTypeId<TObjectID>();
        // Converted before the emptiness test below, which can then recognise a null identifier
        // whatever type the caller passed.
        if (isID && value.isValid() && !value.isNull())
            value = QVariant::fromValue(IDFromValue(value));
        // The value has to be in the parameter before OpenWhere, because the condition refers to
        // it only by name.
        param->Value = value;
        const bool empty = !value.isValid() || value.isNull()
                           || (value.userType() == QMetaType::QString && value.toString().isEmpty())
                           || (isID && value.value<TObjectID>().isNull());
        // An equality with null matches no row in SQL, so empty values need "is null". Values
        // "Ann" and "" for columns NAME and CITY give "NAME=:NAME and CITY is null".
        parts << (empty ? param->Name() + QStringLiteral(" is null ") : param->Name() + QStringLiteral("=:") + param->Name());
    }
    OpenWhere(parts.join(QStringLiteral(" and ")));
}
