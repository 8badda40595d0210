#pragma once

// Layout records put on a DB grid and taken from it: the per-sheet layout
// file of a list form and the design snapshot taken when the form shows.

#include "grid_layout_records.h"

#include <QList>
#include <QString>

class TqrbDBGrid;

// The grid record: ShowBands, kind, ShowGroupPanel, FilterActive and
// ShowSummaryFooter; nothing else of the record is touched.
void FillGridLayoutRecord(const TqrbDBGrid *grid, TLayoutRecord &record);
// A column record (the record is cleared first). The name is the field
// name, else the column's own name.
void FillColumnLayoutRecord(const TqrbDBGrid *grid, int column, TLayoutRecord &record);
// Grid record, one record per grid column in column order (the row number
// included), one record per band.
QList<TLayoutRecord> DBGridLayoutRecords(const TqrbDBGrid *grid);

// Puts one record on the grid: kind -1 any record, else only records of that
// kind. A column record naming no column, or a band record past the bands,
// is skipped.
void ApplyLayoutRecord(TqrbDBGrid *grid, const TLayoutRecord &record, int kind);
// The filter value of a column record: on a text column, or when the value
// is not empty, the column's filter becomes that value.
void ApplyLayoutFilterRecord(TqrbDBGrid *grid, const TLayoutRecord &record);
// The records in four passes: grid records, band records, column records,
// filter values, the grid's filter cleared first. Column positions follow
// band, row and column index.
void ApplyLayoutRecords(TqrbDBGrid *grid, const QList<TLayoutRecord> &records);

// The design snapshot: at each show the grid record and one record per
// column (no bands) are appended; applied in order before a saved layout.
using TDBGridDesignSnapshot = QList<TLayoutRecord>;
void AppendDesignSnapshot(const TqrbDBGrid *grid, TDBGridDesignSnapshot &snapshot);
void ApplyDesignSnapshot(TqrbDBGrid *grid, const TDBGridDesignSnapshot &snapshot);

// The layout file of a sheet, below the form's per-user folder. Answers
// false, leaving any earlier file as it was, when the sheet's caption cannot
// name a file there or the file cannot be written.
bool SaveDBGridLayout(const QString &formClassName, const TqrbDBGrid *grid, const QString &sheetName);
// Restores a sheet: unless useDefault, the snapshot, then the sheet's file
// when there is one; a missing file, or useDefault, fits every column
// instead. A file that cannot be read is dropped and the columns fitted.
// Answers whether a file was applied.
bool LoadDBGridLayout(const QString &formClassName, TqrbDBGrid *grid, const QString &sheetName,
                      const TDBGridDesignSnapshot &snapshot = {}, bool ignoreSavedLayout = false);

// The same on a file path.
bool SaveDBGridLayoutFile(const TqrbDBGrid *grid, const QString &path);
bool LoadDBGridLayoutFile(TqrbDBGrid *grid, const QString &path);
