#pragma once

// Export of the rows a grid shows to an Excel workbook (.xlsx), an HTML
// table, a text file (TAB between cells, "|" at both ends of a line) or XML.

#include <QList>
#include <QString>
#include <QVariant>

class QWidget;
class TGridView;

enum class TListExportKind { Excel = 1, Html = 2, Text = 3, Xml = 4 };

// The file name as the export writes it: Excel ".xlsx", HTML htmlExtension
// (a name ending in ".HTML" in any case is kept, and ".HTM" too when that is
// the extension asked for), text ".txt", XML ".xml".
QString ExportFileName(const QString &fileName, TListExportKind kind,
                       const QString &htmlExtension = QStringLiteral(".html"));

enum class TXlsxAlign
{
    General,
    Left,
    Center,
    Right
};

// One cell of a workbook's first sheet (row and column from 0). Numbers are
// written as numbers, every other value as its text.
struct TXlsxCell
{
    int Row = 0;
    int Column = 0;
    QVariant Value;
    QString NumberFormat;
    bool Bold = false;
    bool Italic = false;
    TXlsxAlign Align = TXlsxAlign::General;
};

// Writes the cells as an .xlsx workbook of one sheet; raises with the file
// name when it cannot be written.
void WriteXlsxCells(const QString &fileName, const QList<TXlsxCell> &cells);

// Writes the visible columns of the grid, in the order they show, for the
// source rows given (all rows in display order when empty). Raises with the
// file name when the file cannot be written.
void ExportGridRows(TGridView *grid, const QList<int> &sourceRows, TListExportKind kind, const QString &fileName);

// The rows as an HTML table (all rows in display order when none are given),
// as the export writes it; printing lays it out too.
QByteArray GridRowsHtml(TGridView *grid, const QList<int> &sourceRows = {});

// The export of a list's grid as the user asks for it: the save dialog, the
// question "Экспортировать только выделенные записи ?" when rows are selected
// (No: every row), the file, and the question whether to open it.
void ExportGridToFile(QWidget *owner, TGridView *grid, const QString &htmlExtension = QStringLiteral(".html"));
// The same for the DB grid, whose HTML files are ".htm".
void ExportDBGridToFile(QWidget *owner, TGridView *grid);
