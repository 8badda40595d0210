#pragma once

// The pivot analysis "Анализ" of the report runner: a model of row, column,
// filter and data fields over main dataset 0 with sums, shown as a tree
// (rows expand and collapse), printed, exported to Excel and, with the chart
// page on, drawn as a chart below it.

#include "report/flow_report_grid_page.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QListWidget>
#include <QSet>
#include <QWidget>

#include <functional>

class QChartView;
class QComboBox;
class QPrinter;
class QSplitter;
class QTextEdit;
class QTreeView;
class TDataSet;
class IReportPageHost;
class TpdReportColumnList;
struct TXlsxCell;

enum class TPivotArea
{
    Column = 1,
    Row = 2,
    Filter = 3,
    Data = 4
};

struct TPivotField
{
    QString FieldName;
    QString Caption;
    bool Visible = false;
    TPivotArea Area = TPivotArea::Filter;
    QString DisplayFormat;

    bool operator==(const TPivotField &) const = default;
};

// One field per column with AddToPivot: visible when ShowInPivot is 1, the
// area by PivotColumnType (other values keep the filter area), ",0.######"
// for numeric columns.
QList<TPivotField> BuildPivotFields(TpdReportColumnList *columns);
// A number by a display format of the kind ",0.###" (grouping, up to that
// many decimals).
QString FormatPivotNumber(double value, const QString &format);

class TPivotModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TPivotModel(QObject *parent = nullptr);

    void SetDataSet(TDataSet *dataSet) { m_dataSet = dataSet; }
    TDataSet *DataSet() const { return m_dataSet; }
    void SetFields(const QList<TPivotField> &fields);
    const QList<TPivotField> &Fields() const { return m_fields; }
    // The field put into an area at a position among that area's shown
    // fields (past the end: last), and shown. A field that leaves the filter
    // area, or is hidden, lets every row through again. False when the model
    // has no such field.
    bool MoveField(const QString &fieldName, TPivotArea area, int position);
    bool SetFieldVisible(const QString &fieldName, bool visible);
    // The shown fields of an area in their order.
    QList<TPivotField> AreaFields(TPivotArea area) const;

    // The fields' areas, order and visibility as a small text of our own;
    // a text naming fields the model lacks applies to the rest. Raises a
    // clear error on a text that is no pivot layout.
    QByteArray LayoutText() const;
    void ApplyLayoutText(const QByteArray &text);
    // Only rows whose value of the filter field is one of these (none: all).
    void SetFilterValues(const QString &fieldName, const QStringList &values);
    // Reads the dataset again.
    void Rebuild();
    // The values a field has in the dataset, sorted, each once.
    QStringList FieldValues(const QString &fieldName) const;
    QStringList FilterValues(const QString &fieldName) const;

    // The column keys (one text per combination of the column fields) and the
    // data field captions under them.
    QStringList ColumnKeys() const { return m_columnKeys; }
    int DataFieldCount() const { return int(m_data.size()); }
    // The sum of data field d for a row path (values of the row fields from
    // the top, empty for the grand total) and a column key (empty for all).
    double Sum(const QStringList &rowPath, const QString &columnKey, int dataField) const;

    // The whole table, every row expanded: the row field values in their own
    // columns, then the sums; a header row first.
    QList<QStringList> TableRows() const;
    QList<TXlsxCell> XlsxCells() const;
    QString Html(const QString &title) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TNode
    {
        QString Key;
        int Parent = -1;
        int Level = -1;
        QList<int> Children;
        // Sums per (column key, data field); the last block is the row total.
        QVector<double> Sums;
    };
    int DataColumnCount() const;
    double CellSum(const TNode &node, int column) const;
    QString CellText(const TNode &node, int column) const;
    QString ColumnCaption(int column) const;
    void AppendRows(int node, QList<QStringList> &rows) const;

    TDataSet *m_dataSet = nullptr;
    QList<TPivotField> m_fields;
    QList<TPivotField> m_rows, m_columns, m_data;
    QHash<QString, QSet<QString>> m_filters;
    QStringList m_columnKeys;
    std::vector<TNode> m_nodes; // 0 is the root (the grand total)
};

// A list of pivot fields the user drags fields from and drops them on: an
// area (the drop position is the field's place there) or the field list
// (the field is hidden).
class TPivotFieldDropList : public QListWidget
{
    Q_OBJECT

public:
    using TDropped = std::function<void(const QString &fieldName, int row, TPivotFieldDropList *source)>;
    TPivotFieldDropList(TDropped dropped, QWidget *parent);
    // The row a drop at that point lands on.
    int DropRow(const QPoint &point) const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TDropped m_dropped;
};

class TReportPivotPage : public QWidget
{
    Q_OBJECT

public:
    TReportPivotPage(IReportPageHost *host, QWidget *parent);

    TPivotModel *Model() const { return m_model; }
    QTreeView *View() const { return m_view; }
    QTextEdit *Memo() const { return m_memo; }
    QWidget *TitlePanel() const { return m_titlePanel; }
    QChartView *Chart() const { return m_chart; }
    // The choice of a shown filter field: "(Все)" and the field's values.
    QComboBox *FilterBox(const QString &fieldName) const;

    void BuildPivotFields();
    // Rows and sums from another dataset (the SQL editor page's run shares
    // it with the grid); the report's main dataset 0 until then.
    void BindDataSet(TDataSet *dataSet);

    // The field list: every field, a tick for the shown ones; and the four
    // areas with their shown fields in order.
    QListWidget *FieldList() const { return m_fieldList; }
    TPivotFieldDropList *AreaList(TPivotArea area) const;
    // What a drag ends in: the pivot computed again.
    void MoveField(const QString &fieldName, TPivotArea area, int position);
    void SetFieldVisible(const QString &fieldName, bool visible);

    // The layout kept per sheet beside the sheet's grid layout. Loading a
    // sheet without one shows the designed fields; errors leave the layout
    // shown. Saving writes only the sheet whose layout is shown.
    static QString LayoutFileOf(const QString &gridLayoutFile);
    void LoadLayout(const QString &sheet);
    void SaveLayout(const QString &sheet);
    void SheetRenamed(const QString &old, const QString &now);
    QString LayoutSheet() const { return m_layoutSheet; }
    // The chart view under the pivot shows its sums.
    void ConnectChart();
    void Refresh();
    void Enter();
    void ExpandAll();
    void CollapseAll();
    void BestFit();

    void SaveToFile();
    void ExportTo(const QString &fileName);
    void Print(QPrinter *printer);
    void Preview();
    void PrintWithDialog();
    void PageSetup();

    // A4 with 12.7 mm margins by design.
    TReportPageSettings PageSettings{QPageSize::A4};

private:
    void UpdateChart();
    void UpdateFilterBar();
    void UpdateFieldLists();
    // The sums, the filter choices, the chart and the field lists again.
    void Recompute();
    QString CurrentSheet() const;

    IReportPageHost *m_host;
    QWidget *m_titlePanel;
    QTextEdit *m_memo;
    QSplitter *m_splitter;
    QTreeView *m_view;
    QWidget *m_filterBar;
    QChartView *m_chart = nullptr;
    TPivotModel *m_model;
    QListWidget *m_fieldList;
    QList<TPivotFieldDropList *> m_areas; // by area - 1
    QList<TPivotField> m_designed;
    TDataSet *m_bound = nullptr;
    QString m_layoutSheet;
    bool m_filling = false;
};
