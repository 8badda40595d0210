/*
 * Writes the rows and columns a grid shows to a workbook, an HTML table, tabbed text or XML.
 * ExportGridToFile leads the user through it: it asks for a file, settles the kind and the final
 * name, and calls ExportGridRows, which collects the columns and rows and passes them to the
 * writer of that kind. Rows travel as source row numbers, and an empty list stands for all rows in
 * display order. Workbooks go through a table of library functions loaded at first use, the other
 * kinds are built in memory and written in one go. Failures are raised as exceptions.
 */
#include "list_export.h"

#include "form_dialogs.h"
#include "fw_errors.h"
#include "lang_texts.h"
#include "list_dialogs.h"
#include "list_xlsx.h"
#include "grid/grid_view.h"
#include "xml/fw_xml.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QSaveFile>

#include <dlfcn.h>

#include <optional>

// libxlsxwriter zips through the system's minizip, whose function names the
// zip library of our archives exports as well. Once the web engine has loaded
// that minizip into the program, minizip's own calls between its functions
// already go to our archive library's copies (a crash in the first workbook),
// and no binding order of a library opened later changes that. The library
// is therefore opened in a link namespace of its own, with its own minizip,
// where nothing else of the program is seen; only its entry points are taken.
const TXlsxApi &XlsxApi()
{
    // The lookup runs once and its outcome is kept, a failure included, so a library installed
    // later is found only after a restart. The handle is not closed on success, because the
    // function pointers lead into the loaded library.
    static const std::optional<TXlsxApi> api = []() -> std::optional<TXlsxApi> {
        TXlsxApi a;
        void *library = dlmopen(LM_ID_NEWLM, "libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            library = dlmopen(LM_ID_NEWLM, "libxlsxwriter.so", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return std::nullopt;
        bool complete = true;
        // The type of the slot decides the cast, so each member of TXlsxApi must have the exact
        // signature of the function named beside it. A name that is not found leaves a null slot
        // and clears the flag.
        auto take = [library, &complete](auto &slot, const char *name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
            complete = complete && slot;
        };
        take(a.WorkbookNew, "workbook_new");
        take(a.AddWorksheet, "workbook_add_worksheet");
        take(a.AddFormat, "workbook_add_format");
        take(a.SetBold, "format_set_bold");
        take(a.SetItalic, "format_set_italic");
        take(a.SetFontName, "format_set_font_name");
        take(a.SetFontSize, "format_set_font_size");
        take(a.SetFontColor, "format_set_font_color");
        take(a.SetBgColor, "format_set_bg_color");
        take(a.SetAlign, "format_set_align");
        take(a.SetTextWrap, "format_set_text_wrap");
        take(a.SetBorder, "format_set_border");
        take(a.SetNumFormat, "format_set_num_format");
        take(a.WriteString, "worksheet_write_string");
        take(a.WriteNumber, "worksheet_write_number");
        take(a.MergeRange, "worksheet_merge_range");
        take(a.SetColumn, "worksheet_set_column");
        take(a.SetRow, "worksheet_set_row");
        take(a.InsertImageBuffer, "worksheet_insert_image_buffer_opt");
        take(a.SetHPageBreaks, "worksheet_set_h_pagebreaks");
        take(a.SetLandscape, "worksheet_set_landscape");
        take(a.SetPaper, "worksheet_set_paper");
        take(a.SetMargins, "worksheet_set_margins");
        take(a.Close, "workbook_close");
        take(a.StrError, "lxw_strerror");
        // One missing function makes the whole library count as absent. Code that gets the table
        // can therefore call its members without testing them one by one.
        if (!complete)
            return std::nullopt;
        return a;
    }();
    if (!api)
        throw Exception(QStringLiteral("Не найдена библиотека libxlsxwriter для записи файлов Excel"));
    return *api;
}

namespace {

// Column is the column's index in the grid; its place in the exported file is its position in the
// list that ExportColumns returns.
struct TExportColumn
{
    int Column;
    QString Caption;
    bool Numeric;
};

// Takes the columns in their visual order, so a column the user dragged is exported where it is
// seen. Hidden columns, row numbers and the grid's column 0 are left out.
QList<TExportColumn> ExportColumns(TGridView *grid)
{
    QList<TExportColumn> columns;
    for (int c : grid->VisualColumns()) {
        const TGridColumn &column = grid->Column(c);
        if (c == 0 || column.Kind == TGridColumnKind::RowNumber || !grid->IsColumnShown(c))
            continue;
        const bool numeric = column.Kind == TGridColumnKind::Number || column.Kind == TGridColumnKind::Currency;
        columns.append({c, column.Caption, numeric});
    }
    return columns;
}

// The text and the edit value of a cell of a source row.
QString CellText(TGridView *grid, int sourceRow, int column)
{
    TGridModel *model = grid->Model();
    // A row that the grid model does not hold at the moment gives a negative number. Its text is
    // then read from the source model, where a column without a source counterpart gives an empty
    // string.
    const int row = model->RowOfSource(sourceRow);
    if (row >= 0)
        return model->index(row, column).data(Qt::DisplayRole).toString();
    const int sourceColumn = model->SourceColumn(column);
    if (sourceColumn < 0)
        return QString();
    return model->sourceModel()->index(sourceRow, sourceColumn).data(Qt::DisplayRole).toString();
}

// Reads the raw edit value, past the grid's display formatting, so that a number reaches the
// workbook as a number and not as its formatted text.
QVariant CellValue(TGridView *grid, int sourceRow, int column)
{
    TGridModel *model = grid->Model();
    const int sourceColumn = model->SourceColumn(column);
    if (sourceColumn < 0)
        return QVariant();
    return model->sourceModel()->index(sourceRow, sourceColumn).data(Qt::EditRole);
}

void WriteXlsx(TGridView *grid, const QList<TExportColumn> &columns, const QList<int> &rows, const QString &fileName)
{
    QList<TXlsxCell> cells;
    // The bold captions take sheet row 0, so the data row r goes to sheet row r + 1.
    for (int c = 0; c < columns.size(); ++c)
        cells.append({0, c, columns.at(c).Caption, QString(), true});
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant value = CellValue(grid, rows.at(r), columns.at(c).Column);
            bool number = false;
            const double d = value.toDouble(&number);
            // The column's kind is tested as well as the conversion: a text column holding "007"
            // converts to 7 but must keep its zeros. A null is tested apart because it could
            // otherwise appear as 0. What fails these tests is written as the text the grid shows.
            if (columns.at(c).Numeric && number && !value.isNull())
                cells.append({r + 1, c, d, QString()});
            else
                cells.append({r + 1, c, CellText(grid, rows.at(r), columns.at(c).Column), QString()});
        }
    }
    WriteXlsxCells(fileName, cells);
}

QString HtmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The charset named in the head must agree with the UTF-8 conversion at the end. Captions and cell
// texts are escaped, so a "<" in the data does not open a tag.
QByteArray HtmlText(TGridView *grid, const QList<TExportColumn> &columns, const QList<int> &rows)
{
    QString html = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                  "charset=utf-8\"></head><body><table border=\"1\">\n<tr>");
    for (const TExportColumn &column : columns)
        html += QStringLiteral("<th>") + HtmlEscaped(column.Caption) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>\n");
    for (int row : rows) {
        html += QStringLiteral("<tr>");
        for (const TExportColumn &column : columns)
            html += QStringLiteral("<td>") + HtmlEscaped(CellText(grid, row, column.Column)) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table></body></html>\n");
    return html.toUtf8();
}

QByteArray TextText(TGridView *grid, const QList<TExportColumn> &columns, const QList<int> &rows)
{
    // Two cells A and B give a line of "|A", a TAB and "B|", ended by CR and LF. The captions form
    // the first line in the same shape.
    auto line = [](const QStringList &cells) { return QLatin1Char('|') + cells.join(QLatin1Char('\t')) + QStringLiteral("|\r\n"); };
    QStringList captions;
    for (const TExportColumn &column : columns)
        captions << column.Caption;
    QString text = line(captions);
    for (int row : rows) {
        QStringList cells;
        for (const TExportColumn &column : columns)
            cells << CellText(grid, row, column.Column);
        text += line(cells);
    }
    return text.toUtf8();
}

// Each cell carries its caption and field name as attributes, so a reader can find a value without
// relying on the order of the columns.
QByteArray XmlText(TGridView *grid, const QList<TExportColumn> &columns, const QList<int> &rows)
{
    const TXmlNode document = XmlNewDocument(QStringLiteral("table"));
    for (int row : rows) {
        const TXmlNode line = XmlAddElement(document.documentElement(), QStringLiteral("row"));
        for (const TExportColumn &column : columns) {
            const TXmlNode cell = XmlAddElementText(line, QStringLiteral("cell"), CellText(grid, row, column.Column));
            XmlSetAttribute(cell, QStringLiteral("caption"), column.Caption);
            XmlSetAttribute(cell, QStringLiteral("field"), grid->Column(column.Column).FieldName);
        }
    }
    return XmlSaveToData(document, true);
}

void WriteWhole(const QString &fileName, const QByteArray &bytes)
{
    // QSaveFile collects the bytes in a temporary file and puts it in place of the target only at
    // commit. A failed or short write thus leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Ошибка записи файла ") + fileName);
}

} // namespace

void WriteXlsxCells(const QString &fileName, const QList<TXlsxCell> &cells)
{
    const TXlsxApi &x = XlsxApi();
    const QByteArray name = QFile::encodeName(fileName);
    lxw_workbook *workbook = x.WorkbookNew(name.constData());
    if (!workbook)
        throw Exception(QStringLiteral("Не удалось создать файл ") + fileName);
    // A null name lets the library give the sheet its default name.
    lxw_worksheet *sheet = x.AddWorksheet(workbook, nullptr);
    // One format per look: the workbook owns them.
    QHash<QString, lxw_format *> formats;
    // Returns null for a cell without a special look, which the write functions take as the
    // default format. Other looks are shared: cells with the same key get the same format object,
    // so a long bold column adds one format and not thousands.
    auto formatOf = [&](const TXlsxCell &cell) -> lxw_format * {
        if (!cell.Bold && !cell.Italic && cell.Align == TXlsxAlign::General && cell.NumberFormat.isEmpty())
            return nullptr;
        // A bold, centred cell with the number format "0.00" has the key "1|0|2|0.00". The number
        // format is filled in last, so a percent sign in it is not taken for one of the place
        // markers.
        const QString key = QStringLiteral("%1|%2|%3|%4")
                                .arg(int(cell.Bold))
                                .arg(int(cell.Italic))
                                .arg(int(cell.Align))
                                .arg(cell.NumberFormat);
        // A new key is inserted with a null pointer, and the reference writes the created format
        // back into the hash. Nothing may be added to the hash while this reference is in use.
        lxw_format *&format = formats[key];
        if (!format) {
            format = x.AddFormat(workbook);
            if (cell.Bold)
                x.SetBold(format);
            if (cell.Italic)
                x.SetItalic(format);
            if (cell.Align == TXlsxAlign::Left)
                x.SetAlign(format, LXW_ALIGN_LEFT);
            else if (cell.Align == TXlsxAlign::Center)
                x.SetAlign(format, LXW_ALIGN_CENTER);
            else if (cell.Align == TXlsxAlign::Right)
                x.SetAlign(format, LXW_ALIGN_RIGHT);
            if (!cell.NumberFormat.isEmpty())
                x.SetNumFormat(format, cell.NumberFormat.toUtf8().constData());
        }
        return format;
    };
    for (const TXlsxCell &cell : cells) {
        lxw_format *format = formatOf(cell);
        // The stored type decides, not the look of the value: a string "12" stays text, and a bool
        // is written as text too.
        const int type = cell.Value.typeId();
        if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong ||
            type == QMetaType::Float || type == QMetaType::UInt || type == QMetaType::ULongLong)
            x.WriteNumber(sheet, lxw_row_t(cell.Row), lxw_col_t(cell.Column), cell.Value.toDouble(), format);
        else
            x.WriteString(sheet, lxw_row_t(cell.Row), lxw_col_t(cell.Column),
                          cell.Value.toString().toUtf8().constData(), format);
    }
    // The library assembles and writes the file when the workbook is closed, so a full disk or a
    // locked file is reported here and not by the cell writes.
    const lxw_error error = x.Close(workbook);
    if (error != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Ошибка записи файла ") + fileName + QStringLiteral(": ") +
                        QString::fromUtf8(x.StrError(error)));
}

QByteArray GridRowsHtml(TGridView *grid, const QList<int> &sourceRows)
{
    QList<int> rows = sourceRows;
    // An empty list means the whole grid, in the order the model has sorted it, and not an empty
    // table.
    if (rows.isEmpty()) {
        const std::vector<int> &order = grid->Model()->OrderedSourceRows();
        rows = QList<int>(order.begin(), order.end());
    }
    return HtmlText(grid, ExportColumns(grid), rows);
}

QString ExportFileName(const QString &fileName, TListExportKind kind, const QString &htmlExtension)
{
    const QFileInfo info(fileName);
    // Only the last suffix goes: "report.old.xls" has the base "report.old" and becomes
    // "report.old.xlsx" for Excel. A name without a suffix is kept whole.
    const QString base = info.suffix().isEmpty() ? fileName : fileName.left(fileName.size() - info.suffix().size() - 1);
    switch (kind) {
    case TListExportKind::Excel:
        return base + QStringLiteral(".xlsx");
    case TListExportKind::Html:
        // With ".html" asked for, "a.HTML" is kept and "a.htm" becomes "a.html"; with ".htm" asked
        // for, both are kept as typed.
        if (info.suffix().toUpper() == QLatin1String("HTML") ||
            (htmlExtension.compare(QLatin1String(".htm"), Qt::CaseInsensitive) == 0 &&
             info.suffix().toUpper() == QLatin1String("HTM")))
            return fileName;
        return base + htmlExtension;
    case TListExportKind::Text:
        return base + QStringLiteral(".txt");
    case TListExportKind::Xml:
        return base + QStringLiteral(".xml");
    }
    return fileName;
}

void ExportGridRows(TGridView *grid, const QList<int> &sourceRows, TListExportKind kind, const QString &fileName)
{
    const QList<TExportColumn> columns = ExportColumns(grid);
    QList<int> rows = sourceRows;
    // The rows are settled before the switch, so that the writers below get an explicit list in
    // the same order whichever kind is chosen.
    if (rows.isEmpty()) {
        const std::vector<int> &order = grid->Model()->OrderedSourceRows();
        rows = QList<int>(order.begin(), order.end());
    }
    switch (kind) {
    case TListExportKind::Excel:
        WriteXlsx(grid, columns, rows, fileName);
        break;
    case TListExportKind::Html:
        WriteWhole(fileName, GridRowsHtml(grid, rows));
        break;
    case TListExportKind::Text:
        WriteWhole(fileName, TextText(grid, columns, rows));
        break;
    case TListExportKind::Xml:
        WriteWhole(fileName, XmlText(grid, columns, rows));
        break;
    }
}

void ExportGridToFile(QWidget *owner, TGridView *grid, const QString &htmlExtension)
{
    int filter = 1;
    // Workbooks are written in the Office Open format.
    const QString filters = QString(sExport_Filter).replace(QStringLiteral("*.xls|"), QStringLiteral("*.xlsx|"));
    QString file = ListFileDialogs().SaveFile(owner, sSave_Dialog_Title, filters, filter);
    if (file.isEmpty())
        return;
    QList<int> rows;
    // The question is put only when something is selected. The answer No leaves the list empty,
    // which ExportGridRows takes as all rows.
    if (grid->SelectedCount() > 0 &&
        FormAsk(sMs_Question, sMs_Export_Only_Selected, TMsgKind::Confirmation, mbYes | mbNo) == mrYes)
        rows = grid->SelectedSourceRows();
    // The number of the chosen filter is used directly as the kind: 3 gives Text. The pairs in
    // sExport_Filter must therefore stand in the order of TListExportKind, and a number outside 1
    // to 4 is moved to the nearer end.
    const auto kind = TListExportKind(qBound(1, filter, 4));
    // The name is completed before the export, so that the file opened at the end is the one just
    // written.
    file = ExportFileName(file, kind, htmlExtension);
    ExportGridRows(grid, rows, kind, file);
    if (FormAsk(sMs_Question, sOpen_File_Question, TMsgKind::Confirmation, mbYes | mbNo | mbCancel) == mrYes)
        ListFileDialogs().OpenFile(file);
}

void ExportDBGridToFile(QWidget *owner, TGridView *grid)
{
    ExportGridToFile(owner, grid, QStringLiteral(".htm"));
}
