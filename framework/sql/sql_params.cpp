/*
 * Keeps the named values of a statement in the order they were added and finds them by name
 * through a hash that ignores case. Look-ups go through FindParam; Ensure and SetValue create what
 * it does not find. The list and its index must change together, since the index holds positions
 * in the list.
 */
#include "sql_params.h"

#include "fw_errors.h"
#include "fw_types.h"

size_t qHash(const TSQLParams::TNameKey &key, size_t seed) noexcept
{
    // Folded as the case-insensitive compare folds: equal keys hash alike.
    size_t hash = seed;
    for (const QChar c : key.name) {
        const char16_t u = c.unicode();
        // With seed 0, "ID" and "id" both fold to 105 and 100 and hash to 105 * 31 + 100 = 3355.
        const char16_t folded =
            u < 0x80 ? ((u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u) : c.toCaseFolded().unicode();
        hash = hash * 31 + folded;
    }
    return hash;
}

TSQLParam *TSQLParams::FindParam(const QString &name) const
{
    const auto it = m_index.constFind(TNameKey{name});
    return it == m_index.constEnd() ? nullptr : m_items.at(std::size_t(*it)).get();
}

TSQLParam *TSQLParams::ParamByName(const QString &name) const
{
    if (TSQLParam *param = FindParam(name))
        return param;
    throw Exception(QStringLiteral("Parameter '%1' not found").arg(name));
}

TSQLParam *TSQLParams::CreateParam(TFieldType type, const QString &name)
{
    m_items.push_back(std::make_unique<TSQLParam>(name));
    TSQLParam *param = m_items.back().get();
    param->DataType = type;
    // A name inserted twice would leave both items in the list, with the index leading to the
    // later one only.
    m_index.insert(TNameKey{name}, int(m_items.size()) - 1);
    return param;
}

TSQLParam *TSQLParams::Ensure(TFieldType type, const QString &name)
{
    if (TSQLParam *param = FindParam(name))
        return param;
    return CreateParam(type, name);
}

void TSQLParams::SetValue(const QString &name, const QVariant &value)
{
    // The type taken from the value counts only on creation; an existing parameter keeps its
    // DataType.
    Ensure(FieldTypeOfValue(value), name)->Value = value;
}

void TSQLParams::Clear()
{
    m_items.clear();
    m_index.clear();
}

TSQLMonitorParams TSQLParams::MonitorParams() const
{
    TSQLMonitorParams pairs;
    pairs.reserve(Count());
    for (const auto &param : m_items)
        pairs.append({param->Name(), param->Value});
    return pairs;
}

TFieldType FieldTypeOfValue(const QVariant &value)
{
    const int type = value.userType();
    // The framework's own types get their ids at run time, so they cannot be case labels and are
    // tested before the switch.
    if (type == qMetaTypeId<TObjectID>())
        return TFieldType::Float;
    if (type == qMetaTypeId<TDate>() || type == QMetaType::QDate)
        return TFieldType::Date;
    if (type == qMetaTypeId<TTime>() || type == QMetaType::QTime)
        return TFieldType::Time;
    if (type == qMetaTypeId<TDateTime>() || type == QMetaType::QDateTime)
        return TFieldType::DateTime;
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TFieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TFieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldType::Float;
    case QMetaType::QByteArray:
        return TFieldType::Blob;
    case QMetaType::QString:
        return TFieldType::String;
    // An invalid value (NULL) ends here too, so a parameter first set to NULL has type Unknown.
    default:
        return TFieldType::Unknown;
    }
}
