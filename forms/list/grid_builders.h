#pragma once

// Turns the column, band and record-card settings of a list into the grid:
// columns and bands with their summaries and preview line, captions for the
// columns a form designs itself, and the rows of the record card.

#include "grid/grid_types.h"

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
void CreateGridColumns(const QList<TGridView *> &views, TpdReportColumnList *columns, TpdReportBandList *bands,
                       bool seesAdminColumns);
// Object mode with a column file but no list script: captions and hiding of
// the main view's columns by field.
void ApplyColumnCaptions(TGridView *grid, TpdReportColumnList *columns);
// The card rows: a line with Group = 1 opens a category, the others are
// value rows under the current one ("Описание" first).
QList<TGridCardRow> CreateVGridRows(TpdReportVColumnList *rows);
