#pragma once

#include "grid_types.h"

#include <QAbstractProxyModel>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

class TSQLQuery;

// The grid's model over any flat table model (a TDataSetModel as a rule):
// its columns are the grid's columns, bound to source columns by field name;
// its rows are the source rows filtered, sorted and grouped, with a group row
// before each group. Collapsed groups hide their rows.
//
// It stays cheap for 10^5 rows: the rows are a vector of source row numbers
// (group rows are negative entries), sorting reads each sort column once into
// a key vector, and nothing is done per row beyond that. The keys of the
// columns sorted last are kept until the source's rows or the columns change,
// so sorting again by them reads and folds nothing.
class TGridModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    struct SortKey
    {
        int Column = -1;
        Qt::SortOrder Order = Qt::AscendingOrder;
        bool operator==(const SortKey &o) const { return Column == o.Column && Order == o.Order; }
    };

    explicit TGridModel(QObject *parent = nullptr);
    ~TGridModel() override;

    void setSourceModel(QAbstractItemModel *model) override;

    // --- Columns -------------------------------------------------------------
    int ColumnCount() const { return int(m_columns.size()); }
    const TGridColumn &Column(int column) const { return m_columns.at(column); }
    const QList<TGridColumn> &Columns() const { return m_columns; }
    void SetColumns(const QList<TGridColumn> &columns);
    // Appends a column; answers its index.
    int AddColumn(const TGridColumn &column);
    // Appends columns in one insertion.
    void AddColumns(const QList<TGridColumn> &columns);
    void RemoveColumn(int column);
    // Removes columns in one reset; indexes out of range are ignored.
    void RemoveColumns(const QList<int> &columns);
    // Changes a column in place (captions, formats, kinds, flags); the
    // sorting and grouping are kept.
    void UpdateColumn(int column, const TGridColumn &value);
    // By name, else by field name, without case; -1 when none.
    int FindColumn(const QString &name) const;
    // The source column a grid column reads (-1: unbound or the row number).
    int SourceColumn(int column) const;
    // One column per source column, captions from the source's header, kinds
    // from the dataset's field types.
    static QList<TGridColumn> DefaultColumns(const QAbstractItemModel *source);

    // True from the source's announcement of removed rows until they are
    // gone: the rows and the source's cursor are in motion then, and views
    // must not move the cursor themselves.
    bool RemovingSourceRows() const { return m_removingSourceRows; }

    // Sorting, grouping and filters at once, arranged once (layouts).
    void SetArrangement(const QList<SortKey> &keys, const QList<int> &groups, const QHash<int, QVariant> &filters);

    // --- Sorting ---------------------------------------------------------------
    QList<SortKey> SortKeys() const { return m_sortKeys; }
    void SetSortKeys(const QList<SortKey> &keys);
    // Sorts by one column; with add the column joins the present keys
    // (or changes its order there).
    void SortBy(int column, Qt::SortOrder order, bool add = false);
    void ClearSort() { SetSortKeys({}); }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Sort order of a column: -1 when not sorted, else its place among the keys.
    int SortIndex(int column) const;

    // --- Grouping --------------------------------------------------------------
    QList<int> GroupColumns() const { return m_groupColumns; }
    void SetGroupColumns(const QList<int> &columns);
    // Groups by one more column (grouped last).
    void GroupBy(int column);
    void Ungroup(int column);
    int GroupIndex(int column) const { return int(m_groupColumns.indexOf(column)); }
    // New groups open expanded (false: collapsed, as a list grid shows them).
    void SetExpandGroupsByDefault(bool expanded) { m_expandByDefault = expanded; }

    QList<TGridGroupSummary> GroupSummaries() const { return m_groupSummaries; }
    void SetGroupSummaries(const QList<TGridGroupSummary> &items);
    void AddGroupSummary(const TGridGroupSummary &item);
    // Group rows carry their summaries (the grid's group footers); off, they
    // show the group value alone.
    bool ShowGroupSummaries() const { return m_showGroupSummaries; }
    void SetShowGroupSummaries(bool show);

    bool IsGroupRow(int row) const;
    int GroupLevel(int row) const;
    bool IsExpanded(int row) const;
    void SetExpanded(int row, bool expanded);
    void ExpandAll();
    void CollapseAll();
    // Data rows under a group row (all levels, expanded or not).
    int GroupDataRowCount(int row) const;
    // "Caption: value" followed by the group's summaries in brackets.
    QString GroupText(int row) const;
    // Value of group summary item i for a group row (null when not linked).
    QVariant GroupSummaryValue(int row, int item) const;

    // --- Filtering -------------------------------------------------------------
    // Rows whose text in the column equals the value (without case); a null
    // value removes the column's filter.
    void SetColumnFilter(int column, const QVariant &value);
    QVariant ColumnFilter(int column) const { return m_filters.value(column); }
    QHash<int, QVariant> ColumnFilters() const { return m_filters; }
    void ClearFilters();
    // An extra test of source rows (null: none).
    void SetRowFilter(std::function<bool(int sourceRow)> accept);
    bool FilterActive() const { return (m_filtersEnabled && !m_filters.isEmpty()) || bool(m_rowFilter); }
    // The column filters switched off and on as a whole; their values are kept.
    void SetFiltersEnabled(bool enabled);
    bool FiltersEnabled() const { return m_filtersEnabled; }

    // Values of columns bound to no field (a frame's mark column): asked per
    // source row and column; null leaves them empty.
    void SetUnboundValues(std::function<QVariant(int sourceRow, int column)> values)
    {
        m_unboundValues = std::move(values);
    }

    // --- Preview ---------------------------------------------------------------
    int PreviewColumn() const { return m_previewColumn; }
    int PreviewLines() const { return m_previewLines; }
    void SetPreviewColumn(int column, int lines = 2);

    // --- Rows --------------------------------------------------------------------
    // Source row of a data row; -1 for a group row or a row out of range.
    int SourceRowOf(int row) const;
    // Row showing a source row; -1 when filtered out or in a collapsed group.
    int RowOfSource(int sourceRow) const;
    // Makes the source row visible (expanding its groups); answers its row.
    int RevealSourceRow(int sourceRow);
    // Source rows passing the filter, in display order.
    const std::vector<int> &OrderedSourceRows() const { return m_order; }
    int DataRowCount() const { return int(m_order.size()); }

    // --- Summaries ---------------------------------------------------------------
    QVariant Summary(TGridSummaryKind kind, int column) const;
    // The footer value of a column by its FooterSummary (null for None).
    QVariant FooterValue(int column) const;
    QString FooterText(int column) const;
    void SetFooterSummary(int column, TGridSummaryKind kind);
    // Whether a summary kind applies to a column's values (numbers; dates for
    // minimum and maximum; count always).
    bool SummaryAllowed(int column, TGridSummaryKind kind) const;

    // --- QAbstractProxyModel -------------------------------------------------------
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    QItemSelection mapSelectionFromSource(const QItemSelection &selection) const override;
    QItemSelection mapSelectionToSource(const QItemSelection &selection) const override;

    // The text a data row shows in a column (formats, lookups, row numbers).
    QString DisplayText(int sourceRow, int column) const;
    QVariant SourceValue(int sourceRow, int column) const;

signals:
    // Footer or group summaries may have changed.
    void summariesChanged();
    // Sorting, grouping or filtering changed.
    void arrangementChanged();
    // Rows the source removed are gone from it and from this model.
    void sourceRowsRemoved();

private:
    struct Group
    {
        int Level = 0;
        int First = 0;  // range in m_order
        int Count = 0;
        int End = 0;    // index past the group's subtree in m_groups
        QString Key;    // path of group values, for the expanded set
        bool Expanded = false;
    };
    struct ColumnKeys;
    struct KeyOrder;

    void BindColumns();
    int BindColumn(const TGridColumn &column) const;
    void Rebuild();            // filter, sort, group, flatten
    // The sort keys of a column for every source row, read when first asked
    // for and kept until the source's data or the columns change.
    std::shared_ptr<ColumnKeys> CachedKeys(int column) const;
    // The value a column sorts a source row by.
    QVariant SortValue(int sourceRow, int column) const;
    // A source row's key in a column's keys.
    // The values a column sorts by, row by row (SortValue, read the quickest way).
    std::function<QVariant(int sourceRow)> SortValueReader(int column) const;
    void ReadKey(int sourceRow, const std::function<QVariant(int)> &values, ColumnKeys &keys) const;
    // Gives every row a folded text once the first row holds a text.
    void StartTexts(const std::function<QVariant(int)> &values, ColumnKeys &keys) const;
    // Where a column's texts are kept as UTF-8 by the query it shows.
    struct StoredTexts
    {
        const TSQLQuery *Query = nullptr;
        int Column = -1;
        int Limit = 0; // the field's size, which cuts its texts; 0 for none
    };
    StoredTexts StoredTextsOf(int column) const;
    // A source row's key folded from its stored bytes; false when the row is
    // to be read by ReadKey (NULL, a text the table does not fold alone).
    bool ReadStoredKey(int sourceRow, const StoredTexts &stored, const std::function<QVariant(int)> &values,
                       ColumnKeys &keys) const;
    // How a column's keys order the rows in m_order: as texts when any of
    // those rows holds a text.
    KeyOrder OrderOf(int column) const;
    // Forgets the kept keys (one column, or all of them with -1).
    void DropKeys(int column = -1);
    // Reads the keys of changed source rows again.
    void RefreshKeys(int firstRow, int lastRow);
    // Orders m_order by one column when nothing is grouped.
    void SortBySingleKey(const SortKey &key);
    void Arrange(bool reset);  // Rebuild announced to views
    void Flatten();
    void AppendGroupRows(int group, std::vector<qint32> &out) const;
    int VisibleRowsOf(int group) const;
    bool Accepts(int sourceRow) const;
    int GroupOfRow(int row) const { return -m_flat.at(size_t(row)) - 1; }
    void EnsureSourceMap() const;
    QVariant SummaryOver(TGridSummaryKind kind, int column, int first, int count) const;
    QString SummaryText(const QVariant &value, TGridSummaryKind kind, int column, const QString &format) const;
    void InvalidateSummaries();
    QString GroupValueText(int sourceRow, int column) const;

    // Source rows from `from` on moved by delta (rows inserted or removed above them).
    void ShiftSourceRows(int from, int delta);
    void SourceReset();
    void SourceAboutToReset();
    void SourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void SourceRowsAboutToBeInserted(const QModelIndex &parent, int first, int last);
    void SourceRowsInserted(const QModelIndex &parent, int first, int last);
    void SourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void SourceRowsRemoved(const QModelIndex &parent, int first, int last);
    void SourceHeaderChanged(Qt::Orientation orientation, int first, int last);

    QList<TGridColumn> m_columns;
    std::vector<int> m_sourceColumns;
    QList<SortKey> m_sortKeys;
    QList<int> m_groupColumns;
    QList<TGridGroupSummary> m_groupSummaries;
    bool m_showGroupSummaries = true;
    QHash<int, QVariant> m_filters;
    bool m_filtersEnabled = true;
    std::function<bool(int)> m_rowFilter;
    std::function<QVariant(int, int)> m_unboundValues;
    int m_previewColumn = -1;
    int m_previewLines = 2;
    bool m_expandByDefault = false;
    QSet<QString> m_expandToggled; // keys whose state differs from the default

    std::vector<int> m_order;      // filtered, sorted source rows
    std::vector<Group> m_groups;   // depth-first
    std::vector<qint32> m_flat;    // rows: source row >= 0, group -(g+1)
    mutable std::vector<int> m_rowOfSource;
    mutable bool m_rowOfSourceValid = false;
    mutable QHash<int, QVariant> m_footerCache;
    // Kept sort keys, the column sorted last at the back.
    mutable std::vector<std::pair<int, std::shared_ptr<ColumnKeys>>> m_keyCache;
    bool m_resetting = false;      // a source change is being taken as a reset
    bool m_removingSourceRows = false;
    QList<QMetaObject::Connection> m_connections;
};

// The source column of a flat model named by a field name (a dataset field,
// else a header's user role or text, without case); -1 when none.
int GridFindSourceColumn(const QAbstractItemModel *model, const QString &fieldName);
