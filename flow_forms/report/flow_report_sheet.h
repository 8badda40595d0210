#pragma once

// The spreadsheet page "Excel" of the report runner: a table of cells the
// user edits and formats (number format, bold, italic, alignment), written
// as an .xlsx workbook and read back from the workbooks it writes.

#include "list/list_export.h"

#include <QHash>
#include <QTableWidget>

class QLabel;
class QUndoStack;
class IReportPageHost;

// The cells of the first sheet of an .xlsx workbook with their formats;
// raises a clear error for a file that is no such workbook.
QList<TXlsxCell> ReadXlsxCells(const QString &fileName);

struct TSheetFormat
{
    QString NumberFormat;
    bool Bold = false;
    bool Italic = false;
    TXlsxAlign Align = TXlsxAlign::General;
};

class TReportSheet : public QTableWidget
{
    Q_OBJECT

public:
    explicit TReportSheet(QWidget *parent = nullptr);

    void SetCells(const QList<TXlsxCell> &cells);
    QList<TXlsxCell> Cells() const;
    // The format of the selected cells.
    void ApplyFormat(const TSheetFormat &format);
    TXlsxCell CellAt(int row, int column) const;
    // The format dialog for the selection.
    void FormatSelection();

    // Saved to a workbook: the undo history starts afresh.
    void SaveToFile(const QString &fileName);
    // Loaded from a workbook: the undo history starts afresh.
    void LoadFromFile(const QString &fileName);

    // The cell edits and formats made since the sheet was loaded or saved.
    QUndoStack *UndoStack() const { return m_undo; }
    // A cell put back as it was (the undo history's own change).
    void RestoreCell(const TXlsxCell &cell);

private:
    void CellChanged(QTableWidgetItem *item);
    void ResetHistory();

    QUndoStack *m_undo;
    // Every cell as the history last saw it, to know what an edit replaced.
    QHash<QPair<int, int>, TXlsxCell> m_known;
    bool m_restoring = false;
};

class TReportSheetPage : public QWidget
{
    Q_OBJECT

public:
    TReportSheetPage(IReportPageHost *host, QWidget *parent);

    TReportSheet *Sheet() const { return m_sheet; }
    QLabel *Status() const { return m_status; }
    // "<reports folder>\<FolderName>\<FormName>" as a workbook.
    QString ExportFile() const;
    void ExportGridToSheet();
    void SaveSheet();

private:
    IReportPageHost *m_host;
    TReportSheet *m_sheet;
    QLabel *m_status;
};
