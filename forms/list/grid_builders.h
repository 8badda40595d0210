#pragma once

// Turns the column, band and record-card settings of a list into the grid:
// columns and bands with their summaries and preview line, captions for the
// columns a form designs itself, and the rows of the record card.

#include "grid/grid_types.h"

#include <QIcon>
#include <QList>

class TGridView;
class TpdReportBandList;
class TpdReportColumnList;
class TpdReportVColumnList;

// Designed columns (built by the form itself, not from the settings) carry
// a non-zero Tag; 1 keeps a designed column in SQL mode too.
constexpr int DesignedColumnTag = 2;
constexpr int KeptDesignedColumnTag = 1;

// The images the currency-code combo column shows for BYR, USD, EUR, GBP and RUB.
struct TCurrencyImage
{
    const char *Code;
    int Image;
};
extern const TCurrencyImage CurrencyIsoImages[5];

// The column of a view bound to a field (letter case ignored); -1 when none.
int FindColumnByField(const TGridView *view, const QString &fieldName);

// Builds the columns of the views (0 the main view, then the detail views)
// from the settings lines in list order. Lines marked for administrators are
// applied only when seesAdminColumns (administrator or administrator of the
// node). A line naming a missing view is skipped.
// What kind of grid the columns are built for.
struct TGridColumnsBuild
{
    // The older generation's DB grid: one view; every column named by its
    // field (a name that is no identifier, or that is taken, stops the build
    // before anything is made); currency footers ",0.######"; kinds 5 and 6
    // plain; a width is also the least width; SumGroup with a SumColumn
    // groups by the column summing SumColumn, without one it sums the
    // column's own footer; Group lines add group summaries; no fixed bands.
    bool DBGrid = false;
};

void CreateGridColumns(const QList<TGridView *> &views, TpdReportColumnList *columns, TpdReportBandList *bands,
                       bool seesAdminColumns, const TGridColumnsBuild &how = {});
// Before the columns of a column file are built: the designed columns bound
// to a field give way, except the ones kept in SQL mode (tag 1); only the
// first band stays, shown.
void DropDesignedColumns(TGridView *grid);
// The DB grid's columns, bands and summaries from the settings lines.
void CreateDBGridColumns(TGridView *grid, TpdReportColumnList *columns, TpdReportBandList *bands,
                         const QList<QIcon> &images, bool seesAdminColumns);
// Captions and hiding only, by field name without case.
void ApplyDBGridColumnCaptions(TGridView *grid, TpdReportColumnList *columns);
// The record card of a DB grid: "Описание" first, centred and collapsed.
void CreateDBVGridRows(TGridView *grid, TpdReportVColumnList *rows);
// Object mode with a column file but no list script: captions and hiding of
// the main view's columns by field.
void ApplyColumnCaptions(TGridView *grid, TpdReportColumnList *columns);
// The card rows: a line with Group = 1 opens a category, the others are
// value rows under the current one ("Описание" first).
QList<TGridCardRow> CreateVGridRows(TpdReportVColumnList *rows);
