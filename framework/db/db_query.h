#pragma once

#include "db_connection.h"
#include "fw_types.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
}

// Kind of a column or parameter as the engine describes it.
enum class TDBFieldType {
    Unknown,
    Boolean,
    SmallInt,
    Integer,
    BigInt,   // integers; with a negative scale they are NUMERIC/DECIMAL
    Float,
    Double,
    Char,
    VarChar,
    Date,
    Time,
    Timestamp,
    TextBlob,
    BinaryBlob,
    Null,     // a parameter whose type the statement does not fix ("? IS NULL")
};

struct TDBFieldInfo
{
    QString name;           // the column alias (or the parameter name)
    QString relation;       // the table the column comes from, empty for expressions
    TDBFieldType type = TDBFieldType::Unknown;
    int scale = 0;          // 0 or negative: digits after the point
    int size = 0;           // characters for texts, bytes otherwise
    bool nullable = true;
};

// A statement of one transaction. Parameters are written ":name" in the text
// (outside quotes and comments; a name may stand several times); the value
// given to a name goes to every place it stands. Values are converted to the
// type the engine expects:
//  - an empty QVariant, a TObjectID of 0 and an empty TDateTime bind NULL;
//  - a TObjectID binds the identifier itself (scaled exactly to the column);
//  - texts longer than a CHAR/VARCHAR parameter are cut to its size when they
//    are written into a column; a text compared in a condition (WHERE, ...)
//    is bound whole, so a longer value matches nothing;
//  - date-times are kept to the millisecond.
class TDBQuery
{
public:
    explicit TDBQuery(TDBTransaction &transaction);
    ~TDBQuery();
    TDBQuery(const TDBQuery &) = delete;
    TDBQuery &operator=(const TDBQuery &) = delete;

    TDBTransaction &Transaction() const { return *m_transaction; }

    // Closes the query and takes a new text; the parameter values are cleared.
    void SetSQL(const QString &sql);
    const QString &SQL() const { return m_sql; }

    // Prepares the statement (done on first need anyway); raises EDBError.
    void Prepare();
    bool IsPrepared() const { return m_statement != nullptr; }
    // Names the preparation the statement stands in, unique in the program
    // (0 while unprepared): what a reader found out about the columns of one
    // result holds for every result of the same preparation.
    quint64 PreparationNumber() const { return m_statement ? m_preparation : 0; }
    // True when the statement returns a result set to open.
    bool IsSelect();

    // Names of the statement's parameters in upper case, each once, in order.
    QStringList ParamNames() const { return m_paramNames; }
    bool HasParam(const QString &name) const;
    // Sets the value of a parameter (the name without its colon, any case).
    // Raises an error for a name the statement does not have.
    void SetParam(const QString &name, const QVariant &value);
    QVariant Param(const QString &name) const;
    // Every parameter becomes NULL.
    void ClearParams();
    // What the engine expects for a parameter.
    TDBFieldInfo ParamInfo(const QString &name);

    // Opens the result set of a SELECT and stands on its first row (Eof when
    // there is none). Starts the transaction when it is not active.
    void Open();
    // Runs a statement that returns no result set (DML, DDL, EXECUTE BLOCK,
    // EXECUTE PROCEDURE); a singleton output row ("RETURNING", procedure
    // outputs) becomes the current row. A SELECT is opened instead.
    void Execute();
    void Close();
    bool IsOpen() const { return m_resultSet != nullptr || m_hasSingletonRow; }
    bool Eof() const { return !m_onRow; }
    // Moves to the next row; false at the end.
    bool Next();
    // Rows inserted, updated or deleted by the last Execute.
    qint64 RowsAffected() const { return m_rowsAffected; }
    // Rows read so far from the open result set.
    qint64 RowsFetched() const { return m_rowsFetched; }

    // Columns of the result (valid once prepared).
    int FieldCount();
    TDBFieldInfo FieldInfo(int index);
    // Index of the column by alias without regard to case; -1 when absent
    // (and before the statement is prepared).
    int FieldIndex(const QString &name) const;
    bool HasField(const QString &name) const { return FieldIndex(name) >= 0; }

    // Typed reads of the current row by column index or name. A NULL (or an
    // absent column read by name) gives the empty value: 0, empty text, 0 date.
    bool IsNull(int index) const;
    bool IsNull(const QString &name) const;
    QVariant Value(int index) const;
    QVariant Value(const QString &name) const;
    int AsInteger(int index) const;
    int AsInteger(const QString &name) const;
    qint64 AsInt64(int index) const;
    qint64 AsInt64(const QString &name) const;
    double AsFloat(int index) const;
    double AsFloat(const QString &name) const;
    QString AsString(int index) const;
    QString AsString(const QString &name) const;
    TDateTime AsDateTime(int index) const;
    TDateTime AsDateTime(const QString &name) const;
    // An identifier column: the value as TObjectID (NULL gives 0).
    TObjectID AsID(int index) const;
    TObjectID AsID(const QString &name) const;
    // A blob (or any column) as bytes; text comes as UTF-8.
    QByteArray AsBytes(int index) const;
    QByteArray AsBytes(const QString &name) const;
    // The UTF-8 bytes of a text column (CHAR without its padding, VARCHAR) in
    // the current row as the engine holds them, valid until the next row;
    // false for NULL, for octets and for columns of other kinds.
    bool TextBytes(int index, const char *&data, qsizetype &size) const;
    // The stored integer of a SMALLINT, INTEGER or BIGINT column (NUMERIC and
    // DECIMAL before scaling) and its scale (0 or negative) in the current
    // row; false for NULL and for columns of other kinds.
    bool IntegerCell(int index, qint64 &value, int &scale) const;
    // A TIMESTAMP column of the current row as Value gives it; false for NULL
    // and for columns of other kinds.
    bool TimestampCell(int index, TDateTime &value) const;

private:
    friend class TDBTransaction;
    struct Column;
    void Unprepare();
    void ReleaseCursor();
    void EnsurePrepared();
    void EnsureRunnable();
    void BindAll();
    void BindBlob(const QVariant &value, char *data);
    void WidenComparedTexts();
    const Column &Col(int index) const;
    bool FetchNext();

    TDBTransaction *m_transaction;
    QString m_sql;
    QString m_parsedSQL;                 // the text with every ":name" made "?"
    QString m_engineSQL;                 // the same with compared markers widened when needed
    QStringList m_positions;             // parameter name of each "?"
    QList<bool> m_compared;              // each "?" stands in a condition
    QList<qsizetype> m_offsets;          // where each "?" stands in m_parsedSQL
    QList<int> m_widths;                 // characters a compared "?" was widened to, 0 when not
    QStringList m_paramNames;            // distinct names in order
    QHash<QString, QVariant> m_values;   // upper-case name -> value

    Firebird::IStatement *m_statement = nullptr;
    Firebird::IMessageMetadata *m_inMeta = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    Firebird::IResultSet *m_resultSet = nullptr;
    unsigned m_statementType = 0;
    quint64 m_preparation = 0;
    std::vector<Column> m_columns;
    std::vector<Column> m_slots;
    QByteArray m_inBuffer;
    QByteArray m_outBuffer;
    bool m_onRow = false;
    bool m_hasSingletonRow = false;
    qint64 m_rowsAffected = 0;
    qint64 m_rowsFetched = 0;
};
