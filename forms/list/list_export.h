#pragma once

// Export of the rows a grid shows to an Excel workbook (.xlsx), an HTML
// table, a text file (TAB between cells, "|" at both ends of a line) or XML.

#include <QList>
#include <QString>

class TGridView;

enum class TListExportKind { Excel = 1, Html = 2, Text = 3, Xml = 4 };

// The file name as the export writes it: Excel ".xlsx", HTML ".html" (a name
// ending in ".HTML" in any case is kept), text ".txt", XML ".xml".
QString ExportFileName(const QString &fileName, TListExportKind kind);

// Writes the visible columns of the grid, in the order they show, for the
// source rows given (all rows in display order when empty). Raises with the
// file name when the file cannot be written.
void ExportGridRows(TGridView *grid, const QList<int> &sourceRows, TListExportKind kind, const QString &fileName);

// The rows as an HTML table (all rows in display order when none are given),
// as the export writes it; printing lays it out too.
QByteArray GridRowsHtml(TGridView *grid, const QList<int> &sourceRows = {});
