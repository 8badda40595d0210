#pragma once

#include "dataset/fw_dataset.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class TDBQuery;
class TDBTransaction;

// The result of an SQL text as a dataset: a session runs the text (see
// TSDSession::ExecuteSQL) and the rows of a SELECT are read whole into the
// dataset, so that they outlive the commit that ends the engine's cursor.
// The rows are read-only. Mappers read the current row by column without
// the field conversions (RawValue); grids and reports use the fields.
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
    // Position of a column by name without regard to case; -1 when absent.
    int ColumnIndex(const QString &name) const;
    bool HasColumn(const QString &name) const { return ColumnIndex(name) >= 0; }
    // The value as the engine gave it (identifiers scale 0 as qint64,
    // NUMERIC with decimals as double, TIMESTAMP as TDateTime, texts as
    // QString, blobs as QByteArray); invalid for NULL, no row or no column.
    QVariant RawValue(int column) const;
    QVariant RawValue(const QString &name) const { return RawValue(ColumnIndex(name)); }

    // --- for the session that runs the text ---
    // The engine statement of this dataset in a transaction (kept prepared
    // while the text does not change).
    TDBQuery &Engine(TDBTransaction &transaction);
    // Drops the rows and the columns of the last result (the dataset closes).
    void ClearResult();
    // Reads every row of the opened engine query and opens the dataset.
    void LoadResult(TDBQuery &query);
    void SetRowsAffected(qint64 rows) { m_rowsAffected = rows; }

    bool CanModify() const override { return false; }

protected:
    void InternalOpen() override;
    int InternalRecordCount() const override { return int(m_rows.size()); }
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
    };
    [[noreturn]] void ReadOnlyError() const;

    QString m_sql;
    QVector<Column> m_columns;
    QHash<QString, int> m_columnIndex; // upper-case name -> first column of it
    QVector<QVector<QVariant>> m_rows;
    qint64 m_rowsAffected = 0;
    std::unique_ptr<TDBQuery> m_engine;
};
