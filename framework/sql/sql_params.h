#pragma once

#include "dataset/fw_dataset.h"
#include "db/db_monitor.h"

#include <QHash>
#include <QMetaProperty>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// One named parameter of a statement, and one column of an SQL mapper: its
// name (the column name), data type, size, precision and scale, its value
// (an invalid QVariant is NULL) and, for a declared mapper column, the
// property path it holds, the table it refers to and whether the table
// structure check looks at it.
class TSQLParam
{
public:
    explicit TSQLParam(const QString &name) : m_name(name) {}

    const QString &Name() const { return m_name; }

    TFieldType DataType = TFieldType::Unknown;
    int Size = 0;
    int Precision = 0;
    int NumericScale = 0;
    QVariant Value;

    // Property path of the domain class (dotted through sub-objects); empty
    // for a hand-written parameter.
    QString PropertyName;
    // The table the column refers to; empty when none.
    QString RefTable;
    // The column takes part in the table-structure check.
    bool DBCheck = false;
    // The property of the last path segment, resolved when declared.
    QMetaProperty PropInfo;

    bool IsNull() const { return !Value.isValid() || Value.isNull(); }
    void Clear() { Value = QVariant(); }

private:
    QString m_name;
};

// An owning list of parameters; names compare without regard to case.
class TSQLParams
{
public:
    TSQLParams() = default;
    TSQLParams(const TSQLParams &) = delete;
    TSQLParams &operator=(const TSQLParams &) = delete;

    int Count() const { return int(m_items.size()); }
    TSQLParam *GetItem(int index) const { return m_items.at(std::size_t(index)).get(); }
    TSQLParam *FindParam(const QString &name) const;
    // As FindParam; a missing name raises "Parameter 'name' not found".
    TSQLParam *ParamByName(const QString &name) const;
    // Appends a parameter (the caller checks that the name is new).
    TSQLParam *CreateParam(TFieldType type, const QString &name);
    // The parameter of that name, created with the type when missing.
    TSQLParam *Ensure(TFieldType type, const QString &name);
    // Sets a value, creating the parameter (type from the value) when missing.
    void SetValue(const QString &name, const QVariant &value);
    void Clear();

    // The name=value pairs the SQL monitor shows.
    TSQLMonitorParams MonitorParams() const;

    // A name that hashes and compares without regard to case, so that a
    // look-up needs no upper-case copy of it (mappers look names up for
    // every column of every row they write).
    struct TNameKey
    {
        QString name;
        bool operator==(const TNameKey &other) const { return name.compare(other.name, Qt::CaseInsensitive) == 0; }
    };

private:
    std::vector<std::unique_ptr<TSQLParam>> m_items;
    QHash<TNameKey, int> m_index; // name -> position
};

size_t qHash(const TSQLParams::TNameKey &key, size_t seed = 0) noexcept;

// The field type that suits a value.
TFieldType FieldTypeOfValue(const QVariant &value);
