/*
 * Loads records of the class named in a template from an ".xls" sheet or a DBF table. The
 * template's lines map columns to property paths, and one can be marked as the key. For a row the
 * import creates an object, skips the row if the key is already known, and otherwise saves the
 * object, applies the values and saves again. Either import runs inside a TSaveScope that must
 * reach Done, and reports progress through the session. DBF text is decoded by the table's code
 * page, and the mappers and the SQL script at the end store the templates.
 */
#include "nsi/ref_excel_import.h"

#include "db/db_schema.h"
#include "nsi/ref_excel_import_form.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

#include <QFile>
#include <QScopeGuard>
#include <QTextCodec>

#include <freexl.h>
#include <shapefil.h>

#include <algorithm>

namespace {

// The lines of a template in the order they were made (identifier order).
QList<TpdExcelImportLine *> OrderedLines(TpdExcelImportLineList *lines)
{
    QList<TpdExcelImportLine *> result;
    for (int i = 0; i < lines->GetCount(); ++i)
        result << lines->Item(i);
    std::stable_sort(result.begin(), result.end(), [](TpdExcelImportLine *a, TpdExcelImportLine *b) {
        return a->GetID().toInt() < b->GetID().toInt();
    });
    return result;
}

// With several marked lines the first in identifier order wins. Null means the template has no
// key, and an import then adds a record for each row without looking for existing ones.
TpdExcelImportLine *KeyLine(const QList<TpdExcelImportLine *> &lines)
{
    for (TpdExcelImportLine *line : lines) {
        if (line->MainProp() == 1)
            return line;
    }
    return nullptr;
}

// A value goes into the property path; a text the property already holds
// keeps it, the value following after a blank, so that several columns can
// fill one text.
void ApplyValue(TPDObject *object, const QString &path, const QString &value)
{
    QVariant result = value;
    // Joining applies to texts alone: "Main" followed by "Street" becomes "Main Street", whereas a
    // number or an empty text is replaced. A text that the object got before the values, for
    // instance in BeforeImport, is kept in front as well.
    const QVariant current = GetPropValueByPath(object, path);
    if (current.typeId() == QMetaType::QString && !current.toString().isEmpty())
        result = current.toString() + QLatin1Char(' ') + value;
    if (!SetPropValueByPath(object, path, result))
        throw Exception(QStringLiteral("Свойство %1 класса %2 не может быть записано")
                            .arg(path, QString::fromLatin1(object->metaObject()->className())));
}

// The session's progress handler for the run of an import; the caller's own
// one is given back, and told the run is over, at the end.
class TProgressScope
{
public:
    // The handler is copied at the start, so whatever is set on the session during the run, the
    // destructor puts this one back, also when an exception ends the import.
    explicit TProgressScope(TDMSession *session) : m_session(session), m_previous(session->OnProgress) {}
    ~TProgressScope()
    {
        m_session->OnProgress = m_previous;
        bool cancel = false;
        if (m_previous)
            m_previous(m_session, QString(), 0, 0, cancel);
    }
    void Report(const QString &caption, int position, int count)
    {
        bool cancel = false;
        // Position 5 of 20 gives 25. A count of 0 gives 0 instead of a division by zero, and the
        // clamp keeps the result within range before it is narrowed to quint16.
        const int percent = count > 0 ? position * 100 / count : 0;
        m_session->DoProgress(caption, position, quint16(std::clamp(percent, 0, 100)), cancel);
    }

private:
    TDMSession *m_session;
    TDMSession::TProgressEvent m_previous;
};

// The first worksheet of an ".xls" workbook, cells by one-based row and
// column as the template numbers them.
class TXlsSheet
{
public:
    explicit TXlsSheet(const QString &fileName)
    {
        const QByteArray path = QFile::encodeName(fileName);
        if (freexl_open(path.constData(), &m_handle) != FREEXL_OK) {
            m_handle = nullptr;
            throw Exception(QStringLiteral("Не могу открыть файл ") + fileName);
        }
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(m_handle, 0) != FREEXL_OK ||
            freexl_worksheet_dimensions(m_handle, &m_rows, &columns) != FREEXL_OK) {
            // A constructor that throws gets no destructor call, so the open workbook has to be
            // closed here by hand.
            freexl_close(m_handle);
            m_handle = nullptr;
            throw Exception(QStringLiteral("Не могу прочитать первый лист файла ") + fileName);
        }
        m_columns = columns;
    }
    ~TXlsSheet()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    TXlsSheet(const TXlsSheet &) = delete;
    TXlsSheet &operator=(const TXlsSheet &) = delete;

    int RowCount() const { return int(m_rows); }
    QString Cell(int row, int column) const
    {
        // Positions outside the sheet read as empty. ImportExcelFile relies on this: its row loop
        // has no upper bound, it looks one row ahead, and a line without a column number simply
        // yields nothing.
        if (row < 1 || column < 1 || row > int(m_rows) || column > m_columns)
            return QString();
        FreeXL_CellValue cell;
        // FreeXL counts rows and columns from zero, so cell (1, 1) here is (0, 0) there.
        if (freexl_get_cell_value(m_handle, unsigned(row - 1), static_cast<unsigned short>(column - 1), &cell) !=
            FREEXL_OK)
            return QString();
        switch (cell.type) {
        case FREEXL_CELL_INT: return QString::number(cell.value.int_value);
        // Fifteen significant digits hide the binary rounding error: a stored 0.1 reads as "0.1"
        // and 0.1 + 0.2 as "0.3".
        case FREEXL_CELL_DOUBLE: return QString::number(cell.value.double_value, 'g', 15);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        // Dates and times arrive from FreeXL as text, so they share the branch of the strings.
        case FREEXL_CELL_TIME: return QString::fromUtf8(cell.value.text_value).trimmed();
        default: return QString();
        }
    }

private:
    const void *m_handle = nullptr;
    unsigned int m_rows = 0;
    int m_columns = 0;
};

// A DBF table opened for reading, closed on every way out.
class TDbfReader
{
public:
    explicit TDbfReader(const QString &fileName)
    {
        const QByteArray path = QFile::encodeName(fileName);
        m_handle = DBFOpen(path.constData(), "rb");
        if (!m_handle)
            throw Exception(QStringLiteral("Не могу открыть таблицу ") + fileName);
        m_codePage = DbfCodePage(QString::fromLatin1(DBFGetCodePage(m_handle)));
    }
    ~TDbfReader() { DBFClose(m_handle); }
    TDbfReader(const TDbfReader &) = delete;
    TDbfReader &operator=(const TDbfReader &) = delete;

    int RecordCount() const { return DBFGetRecordCount(m_handle); }
    int FieldIndex(const QString &name) const
    {
        return DBFGetFieldIndex(m_handle, ToCp1251(name.trimmed()).constData());
    }
    // Null for an empty field.
    QVariant Value(int record, int field) const
    {
        if (DBFIsAttributeNULL(m_handle, record, field))
            return QVariant();
        // Shapelib returns a pointer into a buffer of its own that a later read may overwrite, so
        // the bytes are copied at once.
        const char *text = DBFReadStringAttribute(m_handle, record, field);
        const QString value = DecodeDbfText(QByteArray(text ? text : ""), m_codePage).trimmed();
        return value.isEmpty() ? QVariant() : QVariant(value);
    }

private:
    DBFHandle m_handle = nullptr;
    int m_codePage = 0;
};

} // namespace

// --- TpdExcelImportLine ---

TObjectID TpdExcelImportLine::ExcelImportId() const
{
    return ObjectIDDef(m_import, m_importId);
}

void TpdExcelImportLine::SetExcelImportId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_importId, m_import), m_import, value);
}

TpdExcelImport *TpdExcelImportLine::ExcelImport()
{
    return GetRefObject(m_import, m_importId);
}

// --- TpdExcelImport ---

TpdExcelImportLineList *TpdExcelImport::Lines()
{
    // Loaded at the first call and kept, with this template as the owner. A template that has no
    // identifier yet is filtered by a null value.
    if (!m_lines)
        m_lines = TPDList::CreateByFilterValues<TpdExcelImportLineList>(
            this, {HasID() ? QVariant::fromValue(GetID()) : QVariant()}, QStringLiteral("ExcelImportId"),
            &TpdExcelImportLine::Class());
    return m_lines;
}

void TpdExcelImport::Delete()
{
    // The lines go before the template because their foreign key refers to it, and the scope holds
    // both steps together: Done is reached only after the last deletion.
    TSaveScope scope(GetSession());
    // Deleting a line leaves it in the loaded list: walk the list once.
    TpdExcelImportLineList *lines = Lines();
    for (int i = lines->GetCount() - 1; i >= 0; --i)
        lines->Item(i)->Delete();
    inherited::Delete();
    scope.Done();
}

// The class name is data of the template, so a misspelt or unregistered one shows up here. Both
// imports call this before they open the file.
const TPDClass *TpdExcelImport::TargetClass() const
{
    const TPDClass *pdClass = FindPDClass(m_pdName);
    if (!pdClass)
        throw Exception(QStringLiteral("Класс ") + m_pdName + QStringLiteral(" не найден"));
    return pdClass;
}

void TpdExcelImport::ImportExcelFile(const QString &fileName, TFWObject *owner, int param)
{
    const TPDClass *pdClass = TargetClass();
    TXlsSheet sheet(fileName);
    const QList<TpdExcelImportLine *> lines = OrderedLines(Lines());
    // A template without lines imports nothing and raises no error, although a file that cannot be
    // opened has already been reported by then.
    if (lines.isEmpty())
        return;
    TpdExcelImportLine *key = KeyLine(lines);
    const int keyColumn = key ? key->NumColumn() : 0;
    TDMSession *session = GetSession();
    TFWObject *parent = owner ? owner : static_cast<TFWObject *>(session);
    // m_ignoreFirst is the one-based row the run starts at, not a number of rows to skip: 3 starts
    // at row 3 and leaves out two rows, while 0 and 1 both start at row 1.
    const int first = std::max(1, m_ignoreFirst);

    auto rowEmpty = [&](int row) {
        return std::all_of(lines.begin(), lines.end(),
                           [&](TpdExcelImportLine *line) { return sheet.Cell(row, line->NumColumn()).isEmpty(); });
    };
    // Counts up to the first row whose mapped cells are empty, where the import stops as well.
    // With first = 2 and data down to row 5 the count is 4, and the run reports 0, 25, 50, 75 and
    // 100 percent.
    int count = 0;
    for (int row = first; row <= sheet.RowCount() && !rowEmpty(row); ++row)
        ++count;

    TProgressScope progress(session);
    TSaveScope scope(session);
    for (int row = first;; ++row) {
        progress.Report(QStringLiteral("Загрузка из Excel"), row - first, count);
        QStringList values;
        for (TpdExcelImportLine *line : lines)
            values << sheet.Cell(row, line->NumColumn());
        // The first blank row ends the import, even if filled rows follow it. Only columns named
        // in the template count, so a remark in another column does not keep the run going.
        if (values.join(QLatin1Char(' ')).trimmed().isEmpty())
            break;
        // TFWPtr frees the object on any way out of the pass, including the break and continue
        // below, unless it is released at the end.
        TFWPtr<TPDObject> object(pdClass->Create(parent));
        object->BeforeImport(param);
        if (keyColumn > 0) {
            const QString keyValue = sheet.Cell(row, keyColumn);
            // An empty key ends the run even if other cells of the row are filled. With
            // m_ignoreLast = 1 the last keyed row is left out, such as a line of totals: with keys
            // in rows 2 to 5, row 5 finds row 6 empty and stops, so rows 2 to 4 are imported.
            // Without a key column m_ignoreLast has no effect.
            if (keyValue.isEmpty() || (m_ignoreLast == 1 && sheet.Cell(row + 1, keyColumn).isEmpty()))
                break;
            // A record with this key exists: the row is skipped and the stored record is not
            // updated from the file.
            if (object->LoadByKeyValue(keyValue))
                continue;
        }
        // Nothing has been set by the import yet, so the object is marked as modified for this
        // first Save. The values then go into a saved object, and the second Save stores them.
        object->SetModified(true);
        object->Save();
        for (int i = 0; i < lines.size(); ++i) {
            // An empty cell leaves the property as it is instead of clearing it. The key column is
            // applied here like the others.
            if (!values.at(i).isEmpty())
                ApplyValue(object.get(), lines.at(i)->PropName(), values.at(i));
        }
        object->AfterImport();
        object->Save();
        // An owner given keeps its objects.
        if (owner)
            object.release();
    }
    scope.Done();
}

void TpdExcelImport::ImportDbfFile(const QString &fileName, TPDList *target, QStringList *log, int param)
{
    // Either separator is accepted, and without one the whole text is the name. A path such as
    // "C:\data\" leaves nothing after the last separator and is refused before the table is
    // opened.
    const int slash = std::max(fileName.lastIndexOf(QLatin1Char('\\')), fileName.lastIndexOf(QLatin1Char('/')));
    if (fileName.mid(slash + 1).trimmed().isEmpty())
        throw Exception(QStringLiteral("Некорректный путь к файлу."));
    const TPDClass *pdClass = TargetClass();
    TDbfReader table(fileName);
    const QList<TpdExcelImportLine *> lines = OrderedLines(Lines());
    if (lines.isEmpty())
        return;
    // Resolved for the whole template before a record is created, so a missing column stops the
    // import with nothing written. The list runs parallel to lines: fields.at(i) belongs to
    // lines.at(i).
    QList<int> fields;
    for (TpdExcelImportLine *line : lines) {
        const int field = table.FieldIndex(line->NameColumn());
        if (field < 0)
            throw Exception(QStringLiteral("Поле ") + line->NameColumn() + QStringLiteral(" не найдено в таблице ") +
                            fileName);
        fields << field;
    }
    TpdExcelImportLine *key = KeyLine(lines);
    const int keyField = key ? fields.at(lines.indexOf(key)) : -1;
    TDMSession *session = GetSession();
    const int count = table.RecordCount();

    // The block below ends the save scope before the commit at the bottom, which is why this flag
    // and the list of added objects are declared outside it.
    bool stopped = false;
    QList<TPDObject *> added;
    {
        TProgressScope progress(session);
        TSaveScope scope(session);
        // What this run put into the target list goes again when the run fails:
        // its records are taken back with it.
        auto dropAdded = qScopeGuard([&] {
            for (TPDObject *object : std::as_const(added))
                object->Free();
        });
        for (int record = 0; record < count; ++record) {
            progress.Report(QStringLiteral("Загрузка из ДБФ"), record, count);
            TFWPtr<TPDObject> object(pdClass->Create(target ? static_cast<TFWObject *>(target) : session));
            object->BeforeImport(param);
            if (keyField >= 0) {
                const QVariant keyValue = table.Value(record, keyField);
                // As with the sheet, a record with an empty key ends the run, and one whose key is
                // already known is passed over.
                if (!keyValue.isValid())
                    break;
                if (object->LoadByKeyValue(keyValue))
                    continue;
            }
            object->SetModified(true);
            object->Save();
            // Covers applying the values alone. An exception from creating or saving a record is
            // not caught here: it ends the run without reaching Done, and the guard above removes
            // the added objects from the target.
            try {
                for (int i = 0; i < lines.size(); ++i) {
                    const QVariant value = table.Value(record, fields.at(i));
                    if (value.isValid())
                        ApplyValue(object.get(), lines.at(i)->PropName(), value.toString());
                }
            } catch (const Exception &error) {
                QString message = error.message() + QStringLiteral("\r\n");
                // Lists the record's non-empty values in template order, so that the user can find
                // it in the table.
                for (int field : std::as_const(fields)) {
                    const QVariant value = table.Value(record, field);
                    if (value.isValid())
                        message += QLatin1Char(' ') + value.toString();
                }
                const QString text = QStringLiteral("Запись \r\n") + message + QStringLiteral("\r\n") +
                                     QStringLiteral(" не может быть загружена.");
                // With a log the run never asks: the text is added and the import goes on.
                // Otherwise the user decides, and any answer but No goes on too. The record then
                // stays, with the values applied before the error.
                if (log) {
                    log->append(text);
                } else if (AskUser(QStringLiteral("Внимание"), text + QStringLiteral(" Продолжить?"),
                                   TMsgKind::Confirmation, mbYes | mbNo) == mrNo) {
                    // The record was already saved empty above, so stopping has to delete it; the
                    // records before it are kept. The break leaves the loop over records, as the
                    // inner loop ended with the exception.
                    object->Delete();
                    stopped = true;
                    break;
                }
            }
            object->AfterImport();
            object->Save();
            // Released only after the second Save, so the list of added objects holds finished
            // ones. Without a target the object is freed at the end of the pass.
            if (target)
                added << object.release();
        }
        scope.Done();
        // From here on the objects belong to the target for good; the guard must not run after
        // success.
        dropAdded.dismiss();
    }
    // The user stopped the run; what it loaded before stays and is kept.
    if (stopped) {
        TTransactionGuard kept(session);
        kept.Commit();
    }
}

// --- code pages ---

int DbfCodePage(const QString &shapelibCodePage)
{
    const QString mark = shapelibCodePage.trimmed().toUpper();
    if (mark.startsWith(QLatin1String("LDID/"))) {
        // Shapelib writes the language driver byte in decimal after "LDID/": "LDID/101" is 0x65
        // and gives 866, "LDID/201" is 0xC9 and gives 1251. Other numbers, and text that is not a
        // number, give 0.
        switch (mark.mid(5).toInt()) {
        case 0x26:
        case 0x65: return 866;
        case 0xC9: return 1251;
        default: return 0;
        }
    }
    // Without the "LDID/" prefix the mark is free text, so the number is searched for anywhere in
    // it: "CP866" gives 866.
    if (mark.contains(QLatin1String("866")))
        return 866;
    if (mark.contains(QLatin1String("1251")))
        return 1251;
    return 0;
}

QString DecodeDbfText(const QByteArray &bytes, int codePage)
{
    // An unknown code page, 0, is read as CP1251, and so is 866 if Qt has no codec for it.
    if (codePage == 866) {
        if (QTextCodec *codec = QTextCodec::codecForName("IBM866"))
            return codec->toUnicode(bytes);
    }
    return FromCp1251(bytes);
}

// --- mappers ---

TdmExcelImport::TdmExcelImport(TDMSession *session) : TSQLObject3(session)
{
    // The sizes repeat those of the columns in the script of RegisterExcelImport, 250 for the
    // texts and 32 for the owner, so a column changed there has to be changed here too.
    const QMetaObject *pd = &TpdExcelImport::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("info"));
    CreateSyncedParam(pd, QStringLiteral("PdName"), 0, 250, QString(), QStringLiteral("pd_name"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("IgnoreFirst"), 0, 18, QString(), QStringLiteral("ignore_first"));
    CreateSyncedParam(pd, QStringLiteral("IgnoreLast"), 0, 1, QString(), QStringLiteral("ignore_last"));
    CreateSyncedParam(pd, QStringLiteral("IsDbf"), 0, 1, QString(), QStringLiteral("is_dbf"));
}

TdmExcelImportLine::TdmExcelImportLine(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdExcelImportLine::staticMetaObject;
    // The one parameter that names a table: it refers to the template the line belongs to.
    CreateSyncedParam(pd, QStringLiteral("ExcelImportId"), 0, 0, QStringLiteral("EXCEL_IMPORT"),
                      QStringLiteral("excel_import_id"));
    CreateSyncedParam(pd, QStringLiteral("PropName"), 0, 250, QString(), QStringLiteral("prop_name"));
    CreateSyncedParam(pd, QStringLiteral("MainProp"), 0, 1, QString(), QStringLiteral("main_prop"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("NumColumn"), 0, 18, QString(), QStringLiteral("num_column"));
    CreateSyncedParam(pd, QStringLiteral("NameColumn"), 0, 32, QString(), QStringLiteral("name_column"));
}

void RegisterExcelImport()
{
    // Makes repeated calls harmless, as the classes, mappers and script are registered once per
    // run of the program.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdExcelImport::Class(), TpdExcelImport::GetClassCaption());
    RegisterPDClass(TpdExcelImportLine::Class(), TpdExcelImportLine::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // Pairs a record class with the mapper that reads and writes it; a new record class needs a
    // line here and its table in the script below.
    factory->RegisterClasses(TpdExcelImport::Class(), TdmExcelImport::Class());
    factory->RegisterClasses(TpdExcelImportLine::Class(), TdmExcelImportLine::Class());
    // The template table is created first, since the foreign key of the lines refers to it.
    RegisterSchemaScript(QStringLiteral("reference.excel_import"), 330, QStringLiteral(R"sql(
CREATE TABLE excel_import (
  excel_import_id NUMERIC(18,0) NOT NULL,
  name VARCHAR(250),
  info VARCHAR(250),
  pd_name VARCHAR(250),
  changetime TIMESTAMP,
  owner VARCHAR(32),
  ignore_first NUMERIC(18,0),
  ignore_last NUMERIC(1,0),
  is_dbf NUMERIC(1,0),
  PRIMARY KEY (excel_import_id));
CREATE TABLE excel_import_line (
  excel_import_line_id NUMERIC(18,0) NOT NULL,
  excel_import_id NUMERIC(18,0),
  prop_name VARCHAR(250),
  main_prop NUMERIC(1,0),
  changetime TIMESTAMP,
  owner VARCHAR(32),
  num_column NUMERIC(18,0),
  name_column VARCHAR(32),
  PRIMARY KEY (excel_import_line_id));
ALTER TABLE excel_import_line ADD FOREIGN KEY (excel_import_id) REFERENCES excel_import;
)sql"));
    RegisterExcelImportForm();
}
