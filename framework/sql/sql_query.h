#pragma once

#include "dataset/fw_dataset.h"
#include "db/db_query.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

class TDBQuery;
class TDBTransaction;
class TSQLRowStore;

// A column name that compares and hashes without regard to case, so that
// finding a column makes no upper-case copy of the name asked for (mappers
// find every column of every result they read by name).
struct TColumnName
{
    QString Text;
};
bool operator==(const TColumnName &a, const TColumnName &b) noexcept;
size_t qHash(const TColumnName &key, size_t seed = 0) noexcept;

// The result of an SQL text as a dataset: a session runs the text (see
// TSDSession::ExecuteSQL) and the rows of a SELECT are read whole into the
// dataset, so that they outlive the commit that ends the engine's cursor.
// The rows are read-only and kept compactly: each column in its own type,
// equal texts of a column stored once. Mappers read the current row by column
// without the field conversions (RawValue); grids and reports use the fields.
//
// A forward-only query (a mapper's own) reads a SELECT row by row straight
// from the engine's cursor instead, keeping nothing: the dataset stays closed
// while the cursor is read. When its rows are asked for as a dataset
// (KeepRows), or before its transaction ends, the rows not read yet are kept
// and the dataset opens over them.
class TSQLQuery : public TDataSet
{
public:
    TSQLQuery();
    ~TSQLQuery() override;

    // The text last run (or about to run).
    const QString &SQL() const { return m_sql; }
    void SetSQL(const QString &sql);

    // Rows inserted, updated or deleted by the last statement run.
    qint64 RowsAffected() const { return m_rowsAffected; }

    // --- reading the current row by column ---
    int ColumnCount() const { return int(m_columns.size()); }
    QString ColumnName(int column) const { return m_columns.at(column).Name; }
    // What the engine told of a column of the last result (kind, scale, size).
    const TDBFieldInfo &ColumnInfo(int column) const { return m_columns.at(column).Info; }
    // Position of a column by name without regard to case; -1 when absent.
    int ColumnIndex(const QString &name) const;
    bool HasColumn(const QString &name) const { return ColumnIndex(name) >= 0; }
    // The value as the engine gave it (identifiers scale 0 as qint64,
    // NUMERIC with decimals as double, TIMESTAMP as TDateTime, texts as
    // QString, blobs as QByteArray); invalid for NULL, no row or no column.
    QVariant RawValue(int column) const;
    QVariant RawValue(const QString &name) const { return RawValue(ColumnIndex(name)); }
    // Typed reads of the current row for readers that fill typed fields, with
    // no QVariant on the way: each gives what RawValue would hold, and false
    // for NULL, no row, no column, or a column of another kind (which
    // RawValue then reads).
    bool RawIsNull(int column) const;
    // CHAR and VARCHAR columns; equal texts of a cursor come shared. utf8,
    // when given, receives the bytes the text was decoded from, valid until
    // the row moves.
    bool RawText(int column, QString &text, QByteArrayView *utf8 = nullptr) const;
    // Integer columns without decimals.
    bool RawInteger(int column, qint64 &value) const;
    // TIMESTAMP columns.
    bool RawDateTime(int column, TDateTime &value) const;

    // --- reading kept rows at any position ---
    // The column a field of this dataset reads; -1 when none.
    int ColumnOf(const TField *field) const;
    // The UTF-8 bytes a kept text is stored as, at any row and without
    // decoding (for readers that go through a whole column); valid while the
    // result is kept. False for NULL, for a row or column not kept (a cursor
    // being read included) and for columns kept as other values (octets,
    // very long texts), which the fields read.
    bool StoredText(int row, int column, QByteArrayView &utf8) const;

    // --- reading row by row (either way the rows come) ---
    void SetForwardOnly(bool value) { m_forwardOnly = value; }
    bool ForwardOnly() const { return m_forwardOnly; }
    // A cursor is being read (its rows are not kept).
    bool Streaming() const { return m_streaming; }
    // There is a current row: on the cursor, or in the open dataset.
    bool HasRow() const;
    // Moves to the next row of the cursor or of the dataset.
    void NextRow();
    // The rest of a cursor's rows are kept and the dataset opens over them
    // (nothing when no cursor is read).
    void KeepRows();
    // Ends the reading of the result: the dataset closes, a cursor is released.
    void CloseResult();
    // Rows of the whole result (those read from a cursor before the rest was
    // kept included); -1 while a cursor is read, since its end is not known.
    int ResultRowCount() const;
    // Changes with every new result, so that readers can keep what they
    // found out about its columns.
    quint64 ResultNumber() const { return m_resultNumber; }
    // Names the columns of the result: equal for results of one preparation
    // of one statement (in any dataset), so that a reader may keep what it
    // found out about them across results; 0 when there are none.
    quint64 ColumnsNumber() const { return m_columnsNumber; }

    // --- for the session that runs the text ---
    // The engine statement of this dataset in a transaction (kept prepared
    // while the text does not change).
    TDBQuery &Engine(TDBTransaction &transaction);
    // The engine statement of the text, closed and without parameter values.
    // The last few texts stay prepared: a mapper that reads, inserts and
    // updates by turns prepares each of its statements once.
    TDBQuery &Engine(TDBTransaction &transaction, const QString &sql);
    // Drops the rows and the columns of the last result (the dataset closes).
    void ClearResult();
    // Takes the result of the opened engine query: reads every row and opens
    // the dataset, or, forward-only, stands on the cursor's first row.
    void LoadResult(TDBQuery &query);
    void SetRowsAffected(qint64 rows) { m_rowsAffected = rows; }

    bool CanModify() const override { return false; }

protected:
    void InternalOpen() override;
    int InternalRecordCount() const override;
    QVariant InternalGetValue(int row, const TField *field) const override;
    void InternalSetValue(int row, TField *field, const QVariant &value) override;
    void InternalInsert(int position) override;
    void InternalPost(int row, bool inserting) override;
    void InternalCancel(int row, bool inserting) override;
    void InternalDelete(int row) override;

private:
    struct Column
    {
        QString Name;
        TFieldDef Def;
        TDBFieldInfo Info;
    };
    [[noreturn]] void ReadOnlyError() const;
    void TakeColumns(TDBQuery &query);
    void ReadRows(TDBQuery &query);
    // The current row of the kept rows when the column exists, else -1.
    int KeptRow(int column) const;

    QString m_sql;
    QVector<Column> m_columns;
    QHash<TColumnName, int> m_columnIndex; // name in any case -> first column of it
    quint64 m_columnsNumber = 0;
    // The columns of the last result, taken back by a next result of the
    // same preparation instead of being described again.
    QVector<Column> m_lastColumns;
    QHash<TColumnName, int> m_lastColumnIndex;
    quint64 m_lastColumnsNumber = 0;
    std::unique_ptr<TSQLRowStore> m_rows;
    std::unique_ptr<TSQLRowStore> m_cursorTexts; // shared texts of the cursor's rows
    qint64 m_rowsAffected = 0;
    int m_rowsBefore = 0;                         // rows read from the cursor before the rest was kept
    quint64 m_resultNumber = 0;
    bool m_forwardOnly = false;
    bool m_streaming = false;
    std::unique_ptr<TDBQuery> m_engine;
    // Statements run before the current one, the most recent first.
    std::vector<std::unique_ptr<TDBQuery>> m_prepared;
};
