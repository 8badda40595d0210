#pragma once

#include "fw_dataset.h"

#include <QHash>
#include <QVector>

// A dataset that keeps its rows in memory: query results, lists built by code
// and tests. Fields are defined up front (AddFieldDef) or by whoever fills it;
// rows are loaded in one go (SetRows) or added through the dataset's own
// Append/Post. Rows keep a stable key, so bookmarks survive inserts and
// deletes of other rows. The rows outlive Close: reopening shows them again.
class TMemDataset : public TDataSet
{
public:
    TMemDataset() = default;
    ~TMemDataset() override;

    // Definitions may change only while the dataset is closed.
    void AddFieldDef(const QString &name, TFieldType type, int size = 0, bool required = false);
    void AddFieldDef(const TFieldDef &def);
    void ClearFieldDefs();

    // Replaces all rows; values in the order of the field definitions (a
    // short row is filled with nulls). Values are taken as they are and
    // converted to the field types when read. An open dataset goes to its
    // first row and its views read everything again.
    void SetRows(const QList<QVariantList> &rows);
    void EmptyDataSet() { SetRows({}); }
    // A row's values in definition order (for exports and tests).
    QVariantList RowValues(int row) const;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool CanModify() const override { return !m_readOnly; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override { return int(m_rows.size()); }
    QVariant InternalGetValue(int row, const TField *field) const override;
    void InternalSetValue(int row, TField *field, const QVariant &value) override;
    void InternalEdit(int row) override;
    void InternalInsert(int position) override;
    void InternalPost(int row, bool inserting) override;
    void InternalCancel(int row, bool inserting) override;
    void InternalDelete(int row) override;
    qint64 InternalBookmarkKey(int row) const override { return m_rows.at(row).Key; }
    int InternalBookmarkRow(const TBookmark &bookmark) const override;
    void InternalBindField(TField *field) override;

private:
    struct Row
    {
        qint64 Key = 0;
        QVector<QVariant> Values;
    };

    int Column(const TField *field) const;
    void CheckClosed() const;

    QList<TFieldDef> m_defs;
    QVector<Row> m_rows;
    QVector<QVariant> m_backup;
    mutable QHash<const TField *, int> m_columns;
    qint64 m_nextKey = 0;
    bool m_readOnly = false;
};
