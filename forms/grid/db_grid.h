#pragma once

// The grid of the older generation of list forms and frames: the shared
// TGridView with a selection that survives clicks and dataset changes, the
// selection reported in the order the user made it, an option set switched
// between browsing and editing, a group panel strip, a column customising
// window, and the shared routines of that generation (read-only look, the
// walk to the next editable column).

#include "grid_view.h"

#include <QFlags>
#include <QPointer>

#include <functional>

class QLabel;
class QListWidget;
class QDialog;
class QMenu;
class TFormBaseDB;

enum class TDBGridOption
{
    AutoSearch = 0x1,        // typing searches the current column (case-insensitive)
    Editing = 0x2,           // typing and clicks open the cell editors
    EnterThrough = 0x4,      // Enter moves to the next column
    Tabs = 0x8,              // Tab moves through the cells
    ShowButtonAlways = 0x10, // the ellipsis buttons show on every row
    MultiSort = 0x20,        // Shift with a header click sorts by one more column
    ColumnMoving = 0x40,
    ColumnSizing = 0x80,
    BandMoving = 0x100,
    BandSizing = 0x200,
    ExtMultiSelect = 0x400, // Ctrl and Shift extend the selection
    MultiSelect = 0x800,    // more than one row may be selected
    TabThrough = 0x1000,
    VertThrough = 0x2000,
};
Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridOptions)

// What an item of the customising window carries while it is dragged:
// "column band" (-1 where it is not one).
extern const char *const DBGridCustomizingMime;

class TqrbDBGrid : public TGridView
{
    Q_OBJECT

public:
    explicit TqrbDBGrid(QWidget *parent = nullptr);
    ~TqrbDBGrid() override;

    // Rows join or leave the selection only with Ctrl or Shift and a click,
    // or with Ctrl+Enter; a plain click, the arrows and dataset changes move
    // the focus and leave the selection as it is.
    bool NotDeleteSelection() const { return m_notDeleteSelection; }
    void SetNotDeleteSelection(bool keep) { m_notDeleteSelection = keep; }

    // Does nothing while NotDeleteSelection is on.
    void ClearSelection() override;
    // Selected data rows in the order the user selected them; without a
    // selection, the current row.
    QList<int> SelectedSourceRows() const override;

    // MultiSelect follows SetMultiSelect, whoever called it.
    TDBGridOptions Options() const;
    void SetOptions(TDBGridOptions options);
    void SetOption(TDBGridOption option, bool on);

    // The grid's own filter switched as a whole; the column values are kept.
    bool FilterActive() const { return Model()->FiltersEnabled(); }
    void SetFilterActive(bool active) { Model()->SetFiltersEnabled(active); }
    // The filter value of a column (null removes it).
    void SetColumnFilterValue(int column, const QVariant &value) { Model()->SetColumnFilter(column, value); }
    // Filter buttons on the column headers: a click lists the column's values.
    bool ShowFilterButtons() const { return m_showFilterButtons; }
    void SetShowFilterButtons(bool show);
    bool HeaderFilterButton(int column) const override;
    // The list of a column's values under its filter button: "(Все)" removes
    // the column's filter, a value filters by it and switches the filter on.
    void ShowColumnFilterMenu(int column, const QPoint &globalPos);
    QMenu *ColumnFilterMenu() const { return m_filterMenu; }

    // A header dropped onto the customising window: the column is hidden.
    void DropColumnOnCustomizing(int column);
    // An item of the customising window dropped onto a header (a point of
    // the header's viewport): a band shows again, a column shows again in
    // front of the column under the point, in that column's band.
    void DropCustomizingItem(int column, int band, TGridTable *table, const QPoint &headerPos);

    // The window listing the hidden columns and bands; a check shows one again.
    void ShowCustomizing(bool show) override;
    bool CustomizingShown() const override;
    QListWidget *CustomizingList() const;

    // An incremental search is under way (Esc, Ctrl, a key that types
    // nothing or a click ends it).
    bool HighlightActive() const;
    void EndHighlight();

    // The program's header and footer menus (db_grid_menus.h).
    void ShowHeaderMenu(int column, const QPoint &globalPos) override;
    void ShowFooterMenu(int column, const QPoint &globalPos) override;

signals:
    // Ctrl+Enter or Esc changed the selection.
    void selectedCountChanged(int count);

protected:
    QItemSelectionModel::SelectionFlags SelectionCommand(const QModelIndex &index, const QEvent *event,
                                                         QItemSelectionModel::SelectionFlags standard) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The customising window is a tool window above the grid: it is asked first.
    bool AcceptsHeaderDrop(const QPoint &globalPos) const override;
    void DropHeader(int column, const QPoint &globalPos) override;

private:
    void ApplyOptions();
    void TrackSelection(const QItemSelection &selected, const QItemSelection &deselected);
    void ToggleCurrentRow();
    void FillCustomizing();
    bool KeyPressed(QKeyEvent *event);
    bool HeaderEvent(TGridTable *table, QEvent *event);

    bool m_notDeleteSelection = false;
    TDBGridOptions m_options;
    QPointer<QDialog> m_customizing;
    QMenu *m_filterMenu = nullptr;
    bool m_showFilterButtons = false;
    QList<int> m_selectionOrder; // source rows as they were selected
    bool m_highlight = false;
};

// The option set every DB grid gets when its form or frame is built.
void SetDefaultDBGridOptions(TqrbDBGrid *grid);
// Entering edit or insert state (editing on): the selection is cleared,
// searching gives way to editing with Enter and Tab moving through cells and
// buttons shown on every row. After a post or cancel (off): browsing with
// incremental search again.
void SetDBGridEditingOptions(TqrbDBGrid *grid, bool editing);

// The read-only look: every column read only (last to first), columns the
// form keeps editable on a form opened to edit left alone; editable again:
// columns without a tab stop stay read only (the row number aside).
void SetDBGridReadOnly(TqrbDBGrid *grid, bool readOnly, const TFormBaseDB *form = nullptr);
// One column: read only with the light-yellow look, a button column without
// its buttons; editable with the window colour.
void SetDBGridColumnReadOnly(TqrbDBGrid *grid, int column, bool readOnly);

// Moves the focus from grid column `column` to the next column that is shown
// and takes a tab stop, by band, then row within the band, then position in
// the row, and opens its editor (StayOnColumn: the column itself first).
// After the last band the dataset posts and, when a row follows, the first
// column of the next row is focused and, unless autoEdit, editAction runs.
// Answers whether a column was focused.
bool FocusNextEditableColumn(TqrbDBGrid *grid, TDataSet *dataSet, int column, bool stayOnColumn, bool autoEdit,
                             const std::function<void()> &editAction = {});

// Columns in walk order: bands by index, rows within a band, then the
// order they show in; the row number is left out.
QList<int> DBGridWalkOrder(const TGridView *grid);
