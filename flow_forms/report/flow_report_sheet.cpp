/*
 * Reads the cells of a workbook's first sheet and shows them in an editable table with undo,
 * formatting and saving. Loading replaces the table and starts an empty history. After that, each
 * change arrives through the table's itemChanged signal, is compared with the last known state of
 * the cell and goes on the undo stack as a before/after pair. Undo and redo write cells back with
 * that handler muted, so they are not recorded as new edits. The page fills the sheet by exporting
 * the host's grid to a file and reading the same file back.
 */
#include "report/flow_report_sheet.h"

#include "report/report_page_host.h"
#include "report/report_run.h"
#include "report/flow_report_grid_page.h"

#include "form_dialogs.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/list_dialogs.h"
#include "script/shared_data.h"
#include "settings/fw_report_info.h"
#include "xml/fw_xml.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

// These roles keep what CellAt must read back and the visible look cannot tell it: the number
// format text and the alignment exactly as chosen.
constexpr int NumberFormatRole = Qt::UserRole + 1;
constexpr int AlignRole = Qt::UserRole + 2;
// No part of a workbook we write comes near this.
constexpr qint64 MaxPartSize = 64 * 1024 * 1024;

// Gives the unpacked bytes of one part. A missing part throws when required and otherwise gives an
// empty array; a part that is present but unreadable or too large throws in both cases.
QByteArray ReadPart(QuaZip &zip, const QString &name, bool required)
{
    if (!zip.setCurrentFile(name)) {
        if (required)
            throw Exception(QStringLiteral("В книге Excel нет части ") + name);
        return QByteArray();
    }
    QuaZipFile file(&zip);
    // The size declared in the archive is checked before anything is read, so an oversized part is
    // refused without being unpacked.
    if (!file.open(QIODevice::ReadOnly) || file.usize() > MaxPartSize)
        throw Exception(QStringLiteral("Не удалось прочитать часть ") + name + QStringLiteral(" книги Excel"));
    // One byte more than the limit is requested, so a part that unpacks to more than its declared
    // size still shows up as too long in the next check.
    const QByteArray bytes = file.read(MaxPartSize + 1);
    if (bytes.size() > MaxPartSize || file.getZipError() != 0)
        throw Exception(QStringLiteral("Не удалось прочитать часть ") + name + QStringLiteral(" книги Excel"));
    return bytes;
}

// A part of the workbook as a document: a damaged part or one with a
// document type declaration is refused with the part's name.
TXmlNode LoadPart(QuaZip &zip, const QString &name, const QString &part, bool required)
{
    const QByteArray bytes = ReadPart(zip, name, required);
    // An optional part that exists but is empty is treated like a missing one: the caller gets a
    // null node, not a parse error.
    if (bytes.isEmpty() && !required)
        return TXmlNode();
    QString error;
    const TXmlNode document = XmlLoadFromData(bytes, &error);
    if (document.isNull())
        throw Exception(QStringLiteral("Часть ") + part + QStringLiteral(" книги Excel повреждена: ") + error);
    return document.documentElement();
}

// The element's name without a namespace prefix ("x:c" is "c").
QString LocalName(const TXmlNode &node)
{
    const QString name = node.name();
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// The child elements of node with that local name.
QList<TXmlNode> Children(const TXmlNode &node, QLatin1String name)
{
    QList<TXmlNode> result;
    for (const TXmlNode &child : XmlChildElements(node))
        if (LocalName(child) == name)
            result << child;
    return result;
}

// The text of every "t" element under node, in document order (rich texts
// split one shared text into runs).
void CollectRunTexts(const TXmlNode &node, QString &text)
{
    // Descends into everything except "t" itself and appends to text, so the caller passes an
    // empty string. Two runs "ab" and "c" give "abc".
    for (const TXmlNode &child : XmlChildElements(node)) {
        if (LocalName(child) == QLatin1String("t"))
            text += child.text();
        else
            CollectRunTexts(child, text);
    }
}

// Codes for the format numbers a workbook may use without spelling them out in its numFmts list.
// Any other number gives an empty string, which leaves the cell without a number format.
QString BuiltinNumberFormat(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 14: return QStringLiteral("mm-dd-yy");
    default: return QString();
    }
}

// "B12" -> row 11, column 1.
bool CellReference(const QString &ref, int &row, int &column)
{
    column = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isLetter()) {
        // Letters are digits of a base 26 number that runs from 1 to 26, made zero-based after the
        // loop. For "AA1" the first A gives 1, the second 1 * 26 + 1 = 27, so the column is 26.
        column = column * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        ++i;
    }
    bool ok = false;
    row = ref.mid(i).toInt(&ok) - 1;
    --column;
    // The bounds are those of an xlsx sheet; "XFD" counts to 16384 and is the last column
    // accepted, as 16383. A reference without letters, without digits or with row 0 is refused.
    // row and column are written even then, so they mean nothing unless the answer is true.
    return ok && i > 0 && row >= 0 && column >= 0 && column < 16384 && row < 1048576;
}

// The value's format, font and alignment of a cell shown by an item.
void ShowLook(QTableWidgetItem *item, const TXlsxCell &cell)
{
    // The alignment is stored besides being applied because General and Left look the same on
    // screen. Outside a restore, the changes made here reach CellChanged one by one, so a single
    // call can record several undo steps.
    item->setData(NumberFormatRole, cell.NumberFormat);
    item->setData(AlignRole, int(cell.Align));
    QFont font = item->font();
    font.setBold(cell.Bold);
    font.setItalic(cell.Italic);
    item->setFont(font);
    const Qt::Alignment align = cell.Align == TXlsxAlign::Center  ? Qt::AlignHCenter
                                : cell.Align == TXlsxAlign::Right ? Qt::AlignRight
                                                                  : Qt::AlignLeft;
    item->setTextAlignment(align | Qt::AlignVCenter);
}

// One entry of the workbook's cell format list with its number format and font already looked up.
// The defaults stand for a cell without formatting.
struct TCellStyle
{
    QString NumberFormat;
    bool Bold = false;
    bool Italic = false;
    TXlsxAlign Align = TXlsxAlign::General;
};

// Position is not compared, so both cells must belong to the same place in the sheet. CellChanged
// uses this to drop signals that altered nothing the sheet keeps.
bool SameCell(const TXlsxCell &a, const TXlsxCell &b)
{
    return a.Value == b.Value && a.NumberFormat == b.NumberFormat && a.Bold == b.Bold && a.Italic == b.Italic &&
           a.Align == b.Align;
}

// One change of one cell: undone by putting the earlier cell back.
class TSheetCellCommand : public QUndoCommand
{
public:
    TSheetCellCommand(TReportSheet *sheet, const TXlsxCell &before, const TXlsxCell &after)
        : QUndoCommand(QStringLiteral("Изменение ячейки")), m_sheet(sheet), m_before(before), m_after(after)
    {}
    void undo() override { m_sheet->RestoreCell(m_before); }
    void redo() override
    {
        // The first redo is the edit the user just made.
        if (m_done)
            m_sheet->RestoreCell(m_after);
        // QUndoStack calls redo() as soon as a command is pushed, when the table already holds the
        // new value. Only later calls, after an undo, have to write it.
        m_done = true;
    }

private:
    // Not owned. The undo stack that holds the commands is a child of this sheet and is destroyed
    // along with it.
    TReportSheet *m_sheet;
    TXlsxCell m_before;
    TXlsxCell m_after;
    bool m_done = false;
};

} // namespace

// Throws on a file that cannot be opened as an archive or has damaged parts, and then returns no
// cells at all. Shared texts and styles are read before the sheet because its cells refer to both
// by index.
QList<TXlsxCell> ReadXlsxCells(const QString &fileName)
{
    QuaZip zip(fileName);
    if (!zip.open(QuaZip::mdUnzip))
        throw Exception(QStringLiteral("Файл ") + fileName + QStringLiteral(" не является книгой Excel"));
    // Shared texts.
    QStringList strings;
    const TXmlNode sharedStrings =
        LoadPart(zip, QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("sharedStrings"), false);
    // Every "si" adds an entry, even an empty one, because cells name a text by its position in
    // this list.
    for (const TXmlNode &item : Children(sharedStrings, QLatin1String("si"))) {
        QString text;
        CollectRunTexts(item, text);
        strings << text;
    }
    // Styles: number formats, fonts, cell formats.
    QList<TCellStyle> styles;
    if (const TXmlNode sheetStyles = LoadPart(zip, QStringLiteral("xl/styles.xml"), QStringLiteral("styles"), false);
        !sheetStyles.isNull()) {
        // Number formats and fonts must be collected before the cellXfs entries, which point to a
        // format by id and to a font by position.
        QHash<int, QString> numberFormats;
        for (const TXmlNode &formats : Children(sheetStyles, QLatin1String("numFmts")))
            for (const TXmlNode &format : Children(formats, QLatin1String("numFmt")))
                numberFormats.insert(format.attribute(QStringLiteral("numFmtId")).toInt(),
                                     format.attribute(QStringLiteral("formatCode")));
        QList<QPair<bool, bool>> fonts;
        for (const TXmlNode &fontList : Children(sheetStyles, QLatin1String("fonts")))
            for (const TXmlNode &font : Children(fontList, QLatin1String("font")))
                fonts.append(
                    {!Children(font, QLatin1String("b")).isEmpty(), !Children(font, QLatin1String("i")).isEmpty()});
        for (const TXmlNode &cellXfs : Children(sheetStyles, QLatin1String("cellXfs")))
            for (const TXmlNode &xf : Children(cellXfs, QLatin1String("xf"))) {
                TCellStyle style;
                const int numFmt = xf.attribute(QStringLiteral("numFmtId")).toInt();
                // A code written in the workbook wins over the built-in one. Id 4 without an entry
                // of its own gives "#,##0.00", and an id known to neither gives an empty format.
                style.NumberFormat = numberFormats.value(numFmt, BuiltinNumberFormat(numFmt));
                const int font = xf.attribute(QStringLiteral("fontId")).toInt();
                // A font index outside the list leaves the style neither bold nor italic instead
                // of failing the load.
                if (font >= 0 && font < fonts.size()) {
                    style.Bold = fonts.at(font).first;
                    style.Italic = fonts.at(font).second;
                }
                for (const TXmlNode &alignment : Children(xf, QLatin1String("alignment"))) {
                    const QString horizontal = alignment.attribute(QStringLiteral("horizontal"));
                    style.Align = horizontal == QLatin1String("left")     ? TXlsxAlign::Left
                                  : horizontal == QLatin1String("center") ? TXlsxAlign::Center
                                  : horizontal == QLatin1String("right")  ? TXlsxAlign::Right
                                                                          : TXlsxAlign::General;
                }
                // Appended for every xf without exception, since the "s" attribute of a cell is an
                // index into this list.
                styles << style;
            }
    }
    // The cells of the first sheet.
    QList<TXlsxCell> cells;
    const TXmlNode sheet = LoadPart(zip, QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("sheet1"), true);
    for (const TXmlNode &sheetData : Children(sheet, QLatin1String("sheetData")))
        for (const TXmlNode &row : Children(sheetData, QLatin1String("row")))
            for (const TXmlNode &c : Children(row, QLatin1String("c"))) {
                TXlsxCell cell;
                if (!CellReference(c.attribute(QStringLiteral("r")), cell.Row, cell.Column))
                    throw Exception(QStringLiteral("Книга Excel повреждена: неверная ссылка на ячейку"));
                const QString type = c.attribute(QStringLiteral("t"));
                // A cell without the "s" attribute reads as 0 and so takes the first style. An
                // index beyond the list leaves the default look.
                const int style = c.attribute(QStringLiteral("s")).toInt();
                if (style >= 0 && style < styles.size()) {
                    cell.NumberFormat = styles.at(style).NumberFormat;
                    cell.Bold = styles.at(style).Bold;
                    cell.Italic = styles.at(style).Italic;
                    cell.Align = styles.at(style).Align;
                }
                QString value;
                bool hasValue = false;
                for (const TXmlNode &part : XmlChildElements(c)) {
                    const QString name = LocalName(part);
                    if (name == QLatin1String("v") || name == QLatin1String("is")) {
                        value = part.text();
                        hasValue = true;
                    }
                }
                // A cell that has formatting but no value element is left out of the result. The
                // flag is needed because a value element with empty text still counts as a value.
                if (!hasValue)
                    continue;
                if (type == QLatin1String("s")) {
                    const int k = value.toInt();
                    // With three shared texts, index 2 gives the last one and 3 stops the load.
                    if (k < 0 || k >= strings.size())
                        throw Exception(QStringLiteral("Книга Excel повреждена: нет текста ") + value);
                    cell.Value = strings.at(k);
                } else if (type.isEmpty() || type == QLatin1String("n")) {
                    cell.Value = value.toDouble();
                } else {
                    cell.Value = value;
                }
                cells << cell;
            }
    return cells;
}

// --- sheet ---

TReportSheet::TReportSheet(QWidget *parent) : QTableWidget(20, 10, parent), m_undo(new QUndoStack(this))
{
    setObjectName(QStringLiteral("Spreadsheet"));
    // The signal comes for a change of any item role, not only for typed text, so formatting is
    // recorded through the same path as editing.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { CellChanged(item); });
}

// Turns a change already made in the table into one undo step. By the time the signal arrives the
// old contents are gone, so they are taken from m_known, which holds each cell as it was last
// recorded.
void TReportSheet::CellChanged(QTableWidgetItem *item)
{
    if (m_restoring)
        return;
    const int row = this->row(item);
    const int column = this->column(item);
    if (row < 0 || column < 0)
        return;
    const QPair<int, int> key(row, column);
    // A cell with no entry was empty until now and gives a default cell. Its position is filled in
    // afterwards because undo uses it to find the cell to restore.
    TXlsxCell before = m_known.value(key);
    before.Row = row;
    before.Column = column;
    const TXlsxCell after = CellAt(row, column);
    if (SameCell(before, after))
        return;
    // Makes this state the "before" of the next edit. Changing a cell from 1 to 2 and then to 3
    // records the steps 1 to 2 and 2 to 3.
    m_known.insert(key, after);
    m_undo->push(new TSheetCellCommand(this, before, after));
}

// Writes value and look back for undo and redo. The flag keeps CellChanged from pushing a new
// command while the stack is still executing an old one.
void TReportSheet::RestoreCell(const TXlsxCell &cell)
{
    m_restoring = true;
    QTableWidgetItem *it = item(cell.Row, cell.Column);
    if (!it) {
        it = new QTableWidgetItem();
        setItem(cell.Row, cell.Column, it);
    }
    it->setData(Qt::EditRole, cell.Value);
    ShowLook(it, cell);
    m_restoring = false;
    // The handler was muted, so m_known has to be updated here; otherwise the next edit would
    // record an outdated earlier state. The cell is read back through CellAt so that later
    // comparisons see values converted in the same way.
    m_known.insert({cell.Row, cell.Column}, CellAt(cell.Row, cell.Column));
}

// Makes the present contents the starting point: nothing can be undone past it. Positions without
// an item are not stored, as a missing entry already means an empty cell.
void TReportSheet::ResetHistory()
{
    m_undo->clear();
    m_known.clear();
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (item(r, c))
                m_known.insert({r, c}, CellAt(r, c));
}

void TReportSheet::SetCells(const QList<TXlsxCell> &cells)
{
    // Without the flag every loaded cell would be recorded as a user edit.
    m_restoring = true;
    clearContents();
    // The table never becomes smaller than 20 by 10. A last cell at row 24, column 3 gives 25 rows
    // and still 10 columns.
    int rows = 20, columns = 10;
    for (const TXlsxCell &cell : cells) {
        rows = qMax(rows, cell.Row + 1);
        columns = qMax(columns, cell.Column + 1);
    }
    setRowCount(rows);
    setColumnCount(columns);
    for (const TXlsxCell &cell : cells) {
        auto *item = new QTableWidgetItem();
        item->setData(Qt::EditRole, cell.Value);
        ShowLook(item, cell);
        // The table takes ownership of the item. If the list names one position twice, the later
        // cell replaces the earlier one.
        setItem(cell.Row, cell.Column, item);
    }
    m_restoring = false;
    // Has to follow the filling, because it takes the placed items as the known state.
    ResetHistory();
}

// The single way a table item becomes a cell again, used for history, formatting and saving alike.
// A position without an item, even -1, -1, gives a default cell.
TXlsxCell TReportSheet::CellAt(int row, int column) const
{
    TXlsxCell cell;
    cell.Row = row;
    cell.Column = column;
    if (QTableWidgetItem *it = item(row, column)) {
        cell.Value = it->data(Qt::EditRole);
        // A typed number is kept as a number.
        if (cell.Value.typeId() == QMetaType::QString) {
            bool ok = false;
            // Only text that parses completely is converted, with a point as the decimal sign:
            // "12.5" becomes a number, "12,5" stays text.
            const double number = cell.Value.toString().toDouble(&ok);
            if (ok)
                cell.Value = number;
        }
        cell.NumberFormat = it->data(NumberFormatRole).toString();
        cell.Bold = it->font().bold();
        cell.Italic = it->font().italic();
        cell.Align = TXlsxAlign(it->data(AlignRole).toInt());
    }
    return cell;
}

// Goes row by row, left to right. Items without a value are skipped even if they carry formatting.
QList<TXlsxCell> TReportSheet::Cells() const
{
    QList<TXlsxCell> cells;
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem *it = item(r, c); it && !it->data(Qt::EditRole).toString().isEmpty())
                cells << CellAt(r, c);
    return cells;
}

// Records nothing itself: ShowLook changes the items, and CellChanged pushes the resulting
// commands into the open macro. All parts of the format are set, so cells that differed before end
// up alike.
void TReportSheet::ApplyFormat(const TSheetFormat &format)
{
    // One step of the history for the whole selection.
    m_undo->beginMacro(QStringLiteral("Форматирование"));
    for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
        QTableWidgetItem *it = item(index.row(), index.column());
        // An empty cell has no item yet and needs one to hold the format.
        if (!it) {
            it = new QTableWidgetItem();
            setItem(index.row(), index.column(), it);
        }
        TXlsxCell cell = CellAt(index.row(), index.column());
        cell.NumberFormat = format.NumberFormat;
        cell.Bold = format.Bold;
        cell.Italic = format.Italic;
        cell.Align = format.Align;
        ShowLook(it, cell);
    }
    m_undo->endMacro();
}

void TReportSheet::FormatSelection()
{
    const QModelIndex current = currentIndex();
    // The dialog starts from the current cell only, though the answer is applied to the whole
    // selection. With no current cell the fields show the defaults.
    const TXlsxCell now = CellAt(current.row(), current.column());
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Формат ячеек"));
    auto *layout = new QFormLayout(&dialog);
    auto *number = new QLineEdit(now.NumberFormat, &dialog);
    auto *bold = new QCheckBox(&dialog);
    bold->setChecked(now.Bold);
    auto *italic = new QCheckBox(&dialog);
    italic->setChecked(now.Italic);
    auto *align = new QComboBox(&dialog);
    // The order must follow the values of TXlsxAlign, because the index is converted to and from
    // the enum directly.
    align->addItems({QStringLiteral("Общее"), QStringLiteral("По левому краю"), QStringLiteral("По центру"),
                     QStringLiteral("По правому краю")});
    align->setCurrentIndex(int(now.Align));
    layout->addRow(QStringLiteral("Числовой формат"), number);
    layout->addRow(QStringLiteral("Полужирный"), bold);
    layout->addRow(QStringLiteral("Курсив"), italic);
    layout->addRow(QStringLiteral("Выравнивание"), align);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ApplyFormat({number->text(), bold->isChecked(), italic->isChecked(), TXlsxAlign(align->currentIndex())});
}

void TReportSheet::SaveToFile(const QString &fileName)
{
    WriteXlsxCells(fileName, Cells());
    // Reached only when writing did not throw, so a failed save keeps the undo history. After a
    // successful one, earlier edits can no longer be undone.
    ResetHistory();
}

void TReportSheet::LoadFromFile(const QString &fileName)
{
    // The file is read completely before the table is touched, so a damaged workbook throws and
    // leaves the present contents and history in place.
    SetCells(ReadXlsxCells(fileName));
}

// --- page ---

TReportSheetPage::TReportSheetPage(IReportPageHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("SheetPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    QAction *save = bar->addAction(QStringLiteral("Сохранить"));
    save->setObjectName(QStringLiteral("tbSaveExcel"));
    save->setToolTip(QStringLiteral("Сохранить файл"));
    connect(save, &QAction::triggered, this, [this] { Guarded([this] { SaveSheet(); }); });
    QAction *format = bar->addAction(QStringLiteral("Формат"));
    format->setObjectName(QStringLiteral("ToolButton9"));
    format->setToolTip(QStringLiteral("Форматирование"));
    connect(format, &QAction::triggered, this, [this] { Guarded([this] { m_sheet->FormatSelection(); }); });
    layout->addWidget(bar);
    m_sheet = new TReportSheet(this);
    // The stack's own actions follow its state: they are disabled when there is nothing to undo or
    // redo, and they add the command's text to the caption.
    QAction *undo = m_sheet->UndoStack()->createUndoAction(this, QStringLiteral("Отменить"));
    undo->setObjectName(QStringLiteral("ActUndo"));
    undo->setShortcuts(QKeySequence::Undo);
    QAction *redo = m_sheet->UndoStack()->createRedoAction(this, QStringLiteral("Повторить"));
    redo->setObjectName(QStringLiteral("ActRedo"));
    redo->setShortcuts(QKeySequence::Redo);
    for (QAction *action : {undo, redo}) {
        // The shortcuts work only while the focus is on this page or inside it. For that the
        // actions must belong to the page as well as to the tool bar, hence the addAction call on
        // the page.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        bar->addAction(action);
        addAction(action);
    }
    layout->addWidget(m_sheet, 1);
    m_status = new QLabel(QStringLiteral("Обычный режим"), this);
    m_status->setObjectName(QStringLiteral("dxStatusBar"));
    layout->addWidget(m_status);
}

// Builds the path from the reports folder, the report's folder name if it has one, and its form
// name. Both names pass through SheetFileNamePart before they become parts of the path. A
// separator is added only if the reports folder does not end in one.
QString TReportSheetPage::ExportFile() const
{
    TpdReportInfo &info = m_host->Run().RequireReportInfo();
    QString path = ReportsFolder;
    if (!path.endsWith(QLatin1Char('\\')) && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    if (!info.FolderName().isEmpty())
        path += SheetFileNamePart(info.FolderName()) + QLatin1Char('/');
    return ExportFileName(path + SheetFileNamePart(info.FormName()) + QStringLiteral(".xls"), TListExportKind::Excel);
}

void TReportSheetPage::ExportGridToSheet()
{
    // Without a grid the sheet keeps what it shows.
    if (!m_host->GridView())
        return;
    // The name is determined once, so the file written by the grid is the very one read back. Its
    // folder is created first because the report's subfolder may not exist yet.
    const QString file = ExportFile();
    QDir().mkpath(QFileInfo(file).path());
    m_host->GridView()->ExportTo(file);
    // Replaces everything in the sheet, including edits not yet saved, and clears the undo
    // history.
    m_sheet->LoadFromFile(file);
}

void TReportSheetPage::SaveSheet()
{
    const QString file = AskWorkbookFileName(this);
    // An empty name ends the command with nothing written and the history untouched.
    if (file.isEmpty())
        return;
    m_sheet->SaveToFile(file);
    // Offered only after the save has finished; an exception from it skips this step.
    OfferToOpenFile(file);
}
