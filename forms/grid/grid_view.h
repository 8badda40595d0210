#pragma once

#include "dataset/fw_dataset_model.h"
#include "grid_layout.h"
#include "grid_model.h"

#include <QHeaderView>
#include <QIcon>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <functional>

class QDialog;
class QLabel;
class QSplitter;
class TGridDelegate;
class TGridRecordCard;
class TGridView;
class TrsStorage;

// The hint of the group panel strip.
extern const char *const GridGroupPanelHint;

// The column header of a grid: band captions painted over the column
// captions, sort marks for several columns at once.
class TGridHeader : public QHeaderView
{
    Q_OBJECT

public:
    TGridHeader(TGridView *grid, QWidget *parent);
    int BandHeight() const;
    QSize sizeHint() const override;
    // The filter button of a section, in viewport coordinates; empty when the
    // grid shows none for the column.
    QRect FilterButtonRect(int logicalIndex) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TGridView *m_grid;
};

// One table of a grid: the scrolling one, or a pane of fixed columns laid
// over its left or right edge. Group rows and preview lines are painted
// across the table after the cells.
class TGridTable : public QTableView
{
    Q_OBJECT

public:
    enum PaneKind { Main, LeftPane, RightPane };
    TGridTable(TGridView *grid, PaneKind kind, QWidget *parent);
    PaneKind Kind() const { return m_kind; }
    TGridHeader *BandedHeader() const { return m_header; }
    // A cell editor is open.
    bool IsEditing() const { return state() == EditingState; }
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // The rectangle of the expand sign of a group row, in viewport coordinates.
    QRect ExpandSignRect(int row) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    TGridView *m_grid;
    PaneKind m_kind;
    TGridHeader *m_header;
};

// The grid component of every list form, frame and journal: bands over
// columns, fixed bands, a row-number column, footer and group summaries,
// grouping, a preview line, sorting, the column kinds of the settings files,
// a record card beside the rows, multi-selection and saved layouts.
//
// Rows are virtual: nothing is created per row, rows have one height, and
// sorting or grouping 10^5 rows reads each key column once.
class TGridView : public QWidget
{
    Q_OBJECT

public:
    explicit TGridView(QWidget *parent = nullptr);
    ~TGridView() override;

    // --- Data ------------------------------------------------------------------
    // Any flat table model (not owned).
    void SetSourceModel(QAbstractItemModel *model);
    // Shows a dataset through a model of its own and keeps the dataset's
    // cursor on the grid's current row (and back).
    void SetDataSet(TDataSet *dataSet);
    TDataSet *DataSet() const;
    TDataSetModel *DataSetModel() const { return m_dataSetModel; }
    TGridModel *Model() const { return m_model; }
    TGridTable *Table() const { return m_table; }
    TGridTable *LeftPane() const { return m_left; }
    TGridTable *RightPane() const { return m_right; }

    // --- Bands -----------------------------------------------------------------
    int BandCount() const { return int(m_bands.size()); }
    const TGridBand &Band(int band) const { return m_bands.at(band); }
    const QList<TGridBand> &Bands() const { return m_bands; }
    int AddBand(const TGridBand &band);
    void SetBand(int band, const TGridBand &value);
    void SetBands(const QList<TGridBand> &bands);
    // First band with the caption, -1 when none.
    int FindBand(const QString &caption) const;
    bool ShowBands() const { return m_showBands; }
    void SetShowBands(bool show);
    // The group-by box: a strip above the rows onto which a column header is
    // dragged to group by that column.
    bool ShowGroupPanel() const { return m_showGroupPanel; }
    void SetShowGroupPanel(bool show);
    QLabel *GroupPanel() const { return m_groupPanel; }
    // A column header dropped onto the group panel: the column is grouped
    // last. Answers whether it was grouped.
    bool DropColumnOnGroupPanel(int column);

    // --- Columns ---------------------------------------------------------------
    // Column 0 is always the row number ("№ пп", shown by SetShowRowNumbers).
    int ColumnCount() const { return m_model->ColumnCount(); }
    const TGridColumn &Column(int column) const { return m_model->Column(column); }
    int AddColumn(const TGridColumn &column);
    void UpdateColumn(int column, const TGridColumn &value);
    void RemoveColumn(int column);
    // Several columns added or removed with the grid laid out once, where
    // AddColumn and RemoveColumn lay it out for each (the row number stays).
    void AddColumns(const QList<TGridColumn> &columns);
    void RemoveColumns(QList<int> columns);
    // Removes all columns but the row number.
    void ClearColumns();
    // One column per column of the source (dataset fields: kinds by type).
    void CreateDefaultColumns();
    int FindColumn(const QString &name) const { return m_model->FindColumn(name); }
    void SetColumnVisible(int column, bool visible);
    bool IsColumnShown(int column) const;
    // The column customising window: every column with a check box that
    // shows or hides it. The list grid keeps a window of its own.
    virtual void ShowCustomizing(bool show);
    virtual bool CustomizingShown() const;
    void SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const;
    void SetColumnReadOnly(int column, bool readOnly, bool readOnlyLook = true);
    bool HasReadOnlyLook(int column) const { return m_readOnlyLook.contains(column); }
    // Moves a column into a band, at a position among the band's columns
    // (-1: last).
    void MoveColumn(int column, int band, int position = -1);
    // Columns in the order they show (hidden ones included).
    QList<int> VisualColumns() const;
    bool ShowRowNumbers() const { return m_showRowNumbers; }
    void SetShowRowNumbers(bool show);
    // Fits widths to the captions and the rows in view (never all rows).
    void BestFit(int column = -1);
    // What a grid without a saved layout does: fits now and once more when
    // the first rows arrive (a layout restored meanwhile keeps its widths).
    void BestFitWhenFilled();
    // A saved layout applied: the widths stay as it says.
    void KeepColumnWidths() { m_fitWhenFilled = false; }

    // --- Sorting, grouping, summaries, preview ---------------------------------------
    void SortBy(int column, Qt::SortOrder order, bool add = false) { m_model->SortBy(column, order, add); }
    void GroupBy(int column) { m_model->GroupBy(column); }
    void Ungroup(int column) { m_model->Ungroup(column); }
    void AddGroupSummary(const TGridGroupSummary &item) { m_model->AddGroupSummary(item); }
    void ClearGroupSummaries() { m_model->SetGroupSummaries({}); }
    bool ShowGroupFooters() const { return m_model->ShowGroupSummaries(); }
    void SetShowGroupFooters(bool show) { m_model->SetShowGroupSummaries(show); }
    bool ShowFooter() const { return m_showFooter; }
    void SetShowFooter(bool show);
    void SetFooterSummary(int column, TGridSummaryKind kind, const QString &format = QString());
    void SetPreviewColumn(int column, int lines = 2);
    int RowHeight() const;
    int PreviewHeight() const;

    // --- Look ------------------------------------------------------------------------
    void SetImages(const QList<QIcon> &images);
    QIcon Image(int index) const { return m_images.value(index); }
    int ImageCount() const { return int(m_images.size()); }
    // The picture a cell of an image, currency or lookup column shows: its
    // item's image (an image column without items: the value is the index);
    // null for an empty value or one no item has.
    QIcon CellImage(const QModelIndex &index) const;
    // Colours of a row (background, text); invalid colours keep the default.
    using RowColors = std::function<QPair<QColor, QColor>(int sourceRow)>;
    void SetRowColors(RowColors hook) { m_rowColors = std::move(hook); }
    const RowColors &RowColorsHook() const { return m_rowColors; }
    // The background of the column and band headers; an invalid colour
    // gives back the style's own.
    void SetHeaderColor(const QColor &color);
    QColor HeaderColor() const;
    // Every column read only (with the read-only look) or editable again.
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }

    // --- Rows and selection ------------------------------------------------------------
    int CurrentSourceRow() const;
    // Moves to the row of a source row (opening its groups); false when filtered out.
    bool SetCurrentSourceRow(int sourceRow);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool multi);
    // Selected data rows as source rows, in display order; without a
    // selection, the current row.
    virtual QList<int> SelectedSourceRows() const;
    int SelectedCount() const;
    // The selected rows (else the current one) as text: the shown columns'
    // texts in their order, separated by tabs, one line per row.
    QString SelectedRowsText() const;
    void SelectAll();
    virtual void ClearSelection();
    // How a click, a key or a move of the current row by code (event null)
    // changes the selection; the standard flags unless a grid keeps its own.
    virtual QItemSelectionModel::SelectionFlags SelectionCommand(const QModelIndex &index, const QEvent *event,
                                                                 QItemSelectionModel::SelectionFlags standard) const
    {
        Q_UNUSED(index);
        Q_UNUSED(event);
        return standard;
    }
    // Whether a data row (a source row) may join the selection; a refused
    // row is passed over by clicks and keys, and leaving it stays allowed.
    // None: every row may.
    using CanSelectHook = std::function<bool(int sourceRow)>;
    // Gives the previous hook, which the new one may call.
    CanSelectHook SetCanSelectRow(CanSelectHook hook);
    bool CanSelectRow(int sourceRow) const { return !m_canSelect || m_canSelect(sourceRow); }
    // The selection change a click or key asks for, with the refused rows left out.
    QItemSelectionModel::SelectionFlags AllowedSelection(const QModelIndex &index,
                                                         QItemSelectionModel::SelectionFlags command) const;
    // The ellipsis buttons of button columns show on every row, not only the current one.
    bool ButtonsAlwaysShown() const { return m_buttonsAlwaysShown; }
    void SetButtonsAlwaysShown(bool shown);

    // --- Record card ----------------------------------------------------------------------
    TGridRecordCard *RecordCard() const { return m_card; }
    void SetRecordCardRows(const QList<TGridCardRow> &rows);
    void SetRecordCardVisible(bool visible);
    bool RecordCardVisible() const;
    // The card follows the current row this long after the last move (0: at once).
    void SetRecordCardDelay(int msec);
    QTimer *RecordCardTimer() { return &m_cardTimer; }
    QSplitter *Splitter() const { return m_splitter; }

    // --- Layout ------------------------------------------------------------------------------
    TGridLayout SaveLayout() const;
    void RestoreLayout(const TGridLayout &layout);
    void SaveLayoutToStorage(TrsStorage &storage, const QString &section) const;
    bool LoadLayoutFromStorage(TrsStorage &storage, const QString &section);
    void SaveLayoutToFile(const QString &path) const;
    // Restores a layout file. A missing file gives best-fit widths; a file
    // that cannot be read or applied gives best-fit widths, clears the group
    // summaries and is deleted. Answers whether the file was applied.
    bool LoadLayoutFile(const QString &path);

    // --- For the parts of the grid ------------------------------------------------------------
    int LeftPaneWidth() const;
    int RightPaneWidth() const;
    int BandOfColumn(int column) const;
    bool ColumnInPane(int column, TGridTable::PaneKind pane) const;
    void HeaderClicked(int column, Qt::KeyboardModifiers modifiers);
    virtual void ShowHeaderMenu(int column, const QPoint &globalPos);
    // Whether the column's header shows a filter button (none here).
    virtual bool HeaderFilterButton(int column) const
    {
        Q_UNUSED(column);
        return false;
    }
    virtual void ShowFooterMenu(int column, const QPoint &globalPos);
    void ToggleGroup(int row);
    void EmitButtonClicked(const QModelIndex &index);
    // Where a column shows in the footer bar, in the bar's coordinates.
    QRect FooterCellRect(int column) const;
    QWidget *FooterBar() const { return m_footer; }
    // The column whose footer cell holds a point of the footer bar; -1 when none.
    int FooterColumnAt(const QPoint &pos) const;

signals:
    void currentSourceRowChanged(int sourceRow);
    void rowDoubleClicked(int sourceRow, int column);
    void selectionChanged();
    // The ellipsis button of a button column was pressed.
    void columnButtonClicked(int column, int sourceRow);
    // The record card is about to show this row (the owner may load its own
    // data for it first).
    void recordCardRequested(int sourceRow);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A column header dragged out of the header and released at a point of
    // the screen: whether something there takes the column, and the drop.
    virtual bool AcceptsHeaderDrop(const QPoint &globalPos) const;
    virtual void DropHeader(int column, const QPoint &globalPos);

private:
    bool HeaderDragEvent(TGridTable *table, QEvent *event);
    void FitFirstRows();
    void SetupTable(TGridTable *table);
    void ApplyColumns();
    // RemoveColumns without the layout: forgets the columns' widths and looks
    // and removes them at once; false when only the row number or none named.
    bool DropColumns(QList<int> columns);
    void ArrangeColumns();
    void UpdatePanes();
    void UpdateRowHeight();
    void SyncSectionsTo(TGridTable *pane);
    void SectionMoved(int logical, int oldVisual, int newVisual);
    void SectionResized(int logical, int oldSize, int newSize);
    void CurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void DataSetScrolled(int row);
    void CardTimerFired();
    void RememberSelection();
    void RestoreSelection();
    void InsertRowNumberColumn();
    void FillColumnChooser();

    TGridModel *m_model;
    TGridDelegate *m_delegate;
    TGridTable *m_table;
    TGridTable *m_left;
    TGridTable *m_right;
    QWidget *m_footer;
    TGridRecordCard *m_card;
    QSplitter *m_splitter;
    QLabel *m_groupPanel;
    QPointer<TDataSetModel> m_dataSetModel;
    QList<TGridBand> m_bands;
    QList<QIcon> m_images;
    QHash<int, int> m_widths; // column -> last shown width
    QSet<int> m_readOnlyLook;
    RowColors m_rowColors;
    CanSelectHook m_canSelect;
    QTimer m_cardTimer;
    bool m_showBands = true;
    bool m_showGroupPanel = false;
    bool m_showFooter = false;
    bool m_showRowNumbers = true;
    bool m_multiSelect = false;
    bool m_buttonsAlwaysShown = false;
    bool m_readOnly = false;
    bool m_arranging = false;
    bool m_syncingCursor = false;
    bool m_fitWhenFilled = false;
    bool m_currentMovedByRemoval = false; // the current row moved while source rows went
    int m_keptCurrent = -1;
    QList<int> m_keptSelection;
    // A header press that may end as a drop outside the header.
    QPointer<TGridTable> m_headerPressTable;
    QPointer<QDialog> m_columnChooser;
    int m_headerPressColumn = -1;
    QPoint m_headerPressPos;
    bool m_replayingHeader = false;
};
