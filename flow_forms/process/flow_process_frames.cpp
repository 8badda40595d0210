/*
 * Builds the editable grids of a business process's procedure entries and the grid of its links to
 * update jobs. A frame's constructor names bands, columns and dotted field paths, and BuildColumns
 * turns these into grid columns and dataset fields. A click on a cell button reaches the virtual
 * ColumnButton, where a subclass handles its own fields and may fall back to the base class. The
 * pickers work on the current entry: they write into the entry object or its dataset, and the
 * procedure and print pickers then save and reload the list. The owner has to call SetProcessIn
 * before rows are added, because a new entry is saved at once under that process. File choices go
 * through one replaceable dialog object shared by the whole program.
 */
#include "process/flow_process_frames.h"

#include "dataset/pd_list_dataset.h"
#include "model/flow_pd_update.h"
#include "model/flow_process.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "bank/ref_bank_forms.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "sql/sql_object.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

class TQtProcessFileDialogs : public IProcessFileDialogs
{
public:
    // "text|pattern|text|pattern" becomes Qt's "text (pattern);;..."
    static QString QtFilter(const QString &filter)
    {
        // The parts are read in pairs, caption then pattern, with the semicolons of a pattern
        // turned into the spaces Qt expects. "*.sql|*.sql;*.sqlib" gives "*.sql (*.sql *.sqlib)".
        // A last part without a partner is skipped, so an empty filter gives an empty string.
        const QStringList parts = filter.split(QLatin1Char('|'));
        QStringList items;
        for (int i = 0; i + 1 < parts.size(); i += 2)
            items << parts.at(i) + QStringLiteral(" (") +
                         QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
        return items.join(QStringLiteral(";;"));
    }
    QString OpenFile(QWidget *owner, const QString &folder, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(owner, QString(), folder, QtFilter(filter));
    }
    QString SaveFile(QWidget *owner, const QString &folder, const QString &filter) override
    {
        return QFileDialog::getSaveFileName(owner, QString(), folder, QtFilter(filter));
    }
};

// Returns a reference to the pointer itself, so that SetProcessFileDialogs can assign through it
// while ProcessFileDialogs reads the same variable. Null means that nothing is installed.
IProcessFileDialogs *&InstalledDialogs()
{
    static IProcessFileDialogs *dialogs = nullptr;
    return dialogs;
}

// The first element of a picked key value of several fields, or the value.
QVariant KeyPart(const QVariant &value, int index)
{
    // A multi-field pick arrives as a list in the order of KeyField: for "Name;Info" index 0 is
    // the name and index 1 the info. An index past the end gives an invalid QVariant, whose text
    // is empty.
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList().value(index);
    // A single value counts as a list of one, so a request for a later part gives an empty variant
    // instead of repeating the value.
    return index == 0 ? value : QVariant();
}

// Accepts either slash as an ending, so a Windows path such as "D:\Reports\" stays as it is, while
// "D:\Reports" becomes "D:\Reports/". Qt's file classes take the mixed form.
QString WithSlash(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

using K = TGridColumnKind;

} // namespace

// Keeps the bare pointer without taking ownership: the installed object has to outlive its use
// here. Passing null brings Qt's dialogs back.
void SetProcessFileDialogs(IProcessFileDialogs *dialogs)
{
    InstalledDialogs() = dialogs;
}

IProcessFileDialogs &ProcessFileDialogs()
{
    // Built on the first call and kept until the program ends, so the returned reference to the
    // default stays valid between calls.
    static TQtProcessFileDialogs qtDialogs;
    return InstalledDialogs() ? *InstalledDialogs() : qtDialogs;
}

QString EnsureFolderWithSlash(const QString &folder)
{
    const QString path = WithSlash(folder);
    // mkpath also creates missing parent folders. A failure is thrown, so a caller that gets a
    // path back can rely on the folder having been found or created.
    if (!QDir(path).exists() && !QDir().mkpath(path))
        throw Exception(QStringLiteral("Невозможно создать директорию ") + path);
    return path;
}

QStringList CheckTypeNames()
{
    return FlowCheckOperationNames();
}

// --- TFrameFlowProc ---

TFrameFlowProc::TFrameFlowProc(QWidget *owner) : TFrameBasecxGrid(owner)
{
    // The columns of a plain entry frame. Subclass constructors run after this one and call
    // BuildColumns again with their own set, which replaces these.
    BuildColumns({QStringLiteral("Описание")},
                 {{"Процедура", "ProcExport", 0, K::Button, true, true},
                  {"Примечание", "Name", 0, K::Text, false, true},
                  {"ID", "ID", 0, K::Number, true, false},
                  {"Выкл.", "Disable", 0, K::Check, false, true}},
                 {});
    SetAutoEdit(true);
    // The column index is turned into a field name at the time of the click, so handlers do not
    // depend on column positions. ColumnButton is virtual, and a click therefore lands in the
    // subclass although the connection is made here.
    connect(Grid(), &TGridView::columnButtonClicked, this,
            [this](int column, int) { Guarded([&] { ColumnButton(Grid()->Column(column).FieldName); }); });
    // AfterInsert holds a single handler. The one already installed is kept and called first, so
    // that its work on the new row is done before NewRow saves the entry.
    auto previousInsert = Dataset()->AfterInsert;
    Dataset()->AfterInsert = [this, previousInsert](TDataSet *data) {
        if (previousInsert)
            previousInsert(data);
        NewRow();
    };
}

// Safe to repeat: columns, bands and dataset fields are cleared before the new ones are set. The
// paths name fields of linked objects, such as "CheckProc.Name", which are declared in addition to
// the entry's own properties. The dataset is left closed, so the caller has to open it afterwards.
void TFrameFlowProc::BuildColumns(const QStringList &bands, const QList<TColumnDef> &columns, const QStringList &paths)
{
    Grid()->ClearColumns();
    QList<TGridBand> gridBands;
    for (const QString &caption : bands) {
        TGridBand band;
        band.Caption = caption;
        gridBands << band;
    }
    Grid()->SetBands(gridBands);
    // A single band would add only a heading line above the columns, so the band row appears from
    // two bands on.
    Grid()->SetShowBands(bands.size() > 1);
    for (const TColumnDef &def : columns) {
        TGridColumn column;
        column.Caption = QString::fromUtf8(def.Caption);
        column.FieldName = QString::fromLatin1(def.Field);
        column.Band = def.Band;
        column.Kind = def.Kind;
        column.ReadOnly = def.ReadOnly;
        column.Visible = def.Visible;
        column.Tag = 1;
        Grid()->AddColumn(column);
    }
    // The old field set has to go before the new one is declared, and the dataset is closed first
    // because its fields are being replaced.
    Dataset()->Close();
    Dataset()->ClearFields();
    DeclareFields(Dataset(), &TpdProcessOut::staticMetaObject, paths);
}

const TPDClass *TFrameFlowProc::GetPDObjectClass() const
{
    return &TpdProcessOut::Class();
}

TpdProcessOut *TFrameFlowProc::CurrentEntry() const
{
    // Gives null both when there is no current row and when the current object is of another
    // class, so callers test one condition.
    return dynamic_cast<TpdProcessOut *>(CurrentObject());
}

TpdProcessOut *TFrameFlowProc::EditedEntry()
{
    TpdProcessOut *entry = CurrentEntry();
    // Only a browsing dataset is switched to editing. A row already being inserted or edited keeps
    // its state and whatever was typed so far.
    if (entry && Dataset()->State() == TDataSetState::Browse)
        Dataset()->Edit();
    return entry;
}

void TFrameFlowProc::NewRow()
{
    // Without a process there is no owner to save the entry under, so the row then stays an
    // ordinary unsaved insert.
    TpdProcessOut *entry = CurrentEntry();
    if (!entry || !m_process)
        return;
    // Saved at once, so that the entry has an identifier for its pickers.
    entry->SetProcessInID(m_process->GetID());
    entry->Save();
    // A stored row: leaving it unfilled keeps it (a cancelled insert would
    // delete it again); the row stays in edit for typing.
    Dataset()->Post();
    Dataset()->Edit();
}

// Used after a picker has written straight into the entry object. The entry is marked modified
// explicitly, since those writes did not pass through the dataset's fields, and is then stored by
// Post when the row is in edit, or by Save otherwise.
void TFrameFlowProc::PostAndRelocate(TpdProcessOut *entry)
{
    entry->SetModified(true);
    // The identifier is copied before the list is closed and loaded again, because the entry
    // pointer must not be relied on after that. Locate then finds the row by this number.
    const TObjectID id = entry->GetID();
    if (Dataset()->IsEditing())
        Dataset()->Post();
    else
        entry->Save();
    Dataset()->Close();
    Dataset()->Open();
    Dataset()->Locate(QStringLiteral("ID"), QVariant::fromValue(id.toInt()));
}

// The base handles the procedure button alone; other fields fall through without effect. Overrides
// pass on the names they do not know.
void TFrameFlowProc::ColumnButton(const QString &field)
{
    if (field.compare(QLatin1String("ProcExport"), Qt::CaseInsensitive) == 0)
        PickProcedure();
}

void TFrameFlowProc::PickProcedure()
{
    // The row goes into edit before the book opens, so after a cancelled choice it is still in
    // edit, with its values untouched.
    TpdProcessOut *entry = EditedEntry();
    if (!entry)
        return;
    TSelectParams params;
    params.Session = Session();
    params.KeyField = QStringLiteral("Name;Info");
    params.KeyValue = entry->ProcExport();
    // The book is narrowed by two values in this order: the frame's kind, then the process's
    // class. Without a process the class is an empty string, and the kind is -1 until SetKind was
    // called.
    params.FilterValue = QVariantList{m_kind, m_process ? m_process->PDSClass() : QString()};
    params.ListNumber = 2;
    if (!SelectFromReferenceBook(6102, params))
        return;
    entry->SetProcExport(KeyPart(params.KeyValue, 0).toString());
    entry->SetName(KeyPart(params.KeyValue, 1).toString());
    // The page decides the kind, whatever the entry had.
    entry->TypeObject()->SetValueIndex(m_kind);
    PostAndRelocate(entry);
}

// Writes through the dataset field, so the path belongs to the row's pending edit and is stored
// when the row is posted. Cancelling the dialog or naming a field the dataset lacks changes
// nothing.
void TFrameFlowProc::PickFileInto(const QString &field, const QString &folder, const QString &filter)
{
    TpdProcessOut *entry = EditedEntry();
    if (!entry)
        return;
    const QString file = ProcessFileDialogs().OpenFile(this, folder, filter);
    if (file.isEmpty())
        return;
    const QString path = QFileInfo(file).absoluteFilePath();
    if (TField *target = Dataset()->FindField(field))
        target->SetAsVariant(path);
}

void TFrameFlowProc::PickSqlFileName()
{
    // Only names the start folder for the dialog; unlike PickReportFilePath it does not create it.
    PickFileInto(QStringLiteral("FileName"), WithSlash(GetReportsFolder()) + QStringLiteral("SQL"),
                 QStringLiteral("sql (*.sql*)|*.sql*"));
}

void TFrameFlowProc::PickReportFilePath(const QString &filter)
{
    // The reports folder is ensured first because its returned form ends with a slash, to which
    // "DocReports" can be appended directly. Either call can throw, and then no dialog opens.
    const QString reports = EnsureFolderWithSlash(GetReportsFolder());
    const QString folder = EnsureFolderWithSlash(reports + QStringLiteral("DocReports"));
    PickFileInto(QStringLiteral("FilePath"), folder, filter);
}

// --- TFrameFlowProcOut ---

TFrameFlowProcOut::TFrameFlowProcOut(QWidget *owner) : TFrameFlowProc(owner)
{
    // Replaces the columns the base constructor made. The number after the field name is the index
    // into the band list: 0 is the description and 5 the keys. Both dotted fields have to be
    // repeated in the last argument, otherwise the dataset has no field for their columns.
    BuildColumns({QStringLiteral("Описание"), QStringLiteral("Внутренняя"), QStringLiteral("Направление"),
                  QStringLiteral("Адресат"), QStringLiteral("Условие"), QStringLiteral("Ключи")},
                 {{"Процедура", "ProcExport", 0, K::Button, true, true},
                  {"Примечание", "Name", 0, K::Text, false, true},
                  {"ID", "ID", 0, K::Number, true, false},
                  {"Выкл.", "Disable", 0, K::Check, false, true},
                  {"Включить", "InExt", 1, K::Check, false, true},
                  {"Выкл. откат", "NotStartAntiExport", 1, K::Check, false, true},
                  {"Код след. б/о", "KodNextProcess", 2, K::Button, false, true},
                  {"Закрыть", "CloseDoc", 2, K::Check, false, true},
                  {"Адрес", "Address", 3, K::Button, true, true},
                  {"Код подразделения", "OrgKod", 3, K::Button, false, true},
                  {"Условие", "Info", 4, K::Text, false, true},
                  {"Процедура проверки", "CheckProc.Name", 4, K::Button, true, true},
                  {"Состояние", "Condition.Name", 4, K::Button, true, true},
                  {"Файл", "FileName", 5, K::Memo, false, true},
                  {"SQL файл", "FilePath", 5, K::Button, false, true}},
                 {QStringLiteral("CheckProc.Name"), QStringLiteral("Condition.Name")});
    // The export entries show no row numbers.
    Grid()->SetColumnVisible(0, false);
}

void TFrameFlowProcOut::ColumnButton(const QString &field)
{
    // Field names are compared in lower case, so the literals below must be written in lower case
    // too.
    const QString name = field.toLower();
    TpdProcessOut *entry = nullptr;
    if (name == QLatin1String("kodnextprocess")) {
        // EditedEntry is called for its effect as well as its result: it puts the row in edit
        // before the picker writes to the dataset, and its null result skips the picker when there
        // is no entry.
        if ((entry = EditedEntry()))
            PickReferenceValueByKey(Session(), Dataset(), 6032, QStringLiteral("Kod"), QStringLiteral("KodNextProcess"),
                                    QStringLiteral("KodNextProcess"), 0, QString(), QString(), false);
    } else if (name == QLatin1String("address")) {
        if ((entry = EditedEntry()))
            PickReferenceValue(Session(), Dataset(), 1005, QStringLiteral("PDAddressID"), QStringLiteral("Address"), 0,
                               QString(), QString(), false);
    } else if (name == QLatin1String("orgkod")) {
        // The switch is tested first, so with PicksOrgKod off the click does not even put the row
        // in edit.
        if (PicksOrgKod && (entry = EditedEntry()))
            PickReferenceValueByKey(Session(), Dataset(), 1013, QStringLiteral("OrgKod"), QStringLiteral("OrgKod"),
                                    QStringLiteral("OrgKod"), 0, QString(), QString(), false);
    } else if (name == QLatin1String("checkproc.name")) {
        // The choice is limited to check procedures of the same process: the filter carries the
        // entry's process identifier and then the check kind.
        if ((entry = EditedEntry()))
            PickReferenceValueFiltered(Session(), Dataset(), 6110, QStringLiteral("CheckProcID"),
                                       QStringLiteral("CheckProc.Name"), 1,
                                       QVariantList{entry->ProcessInID().toDouble(), int(fekCheck)}, QString(), false);
    } else if (name == QLatin1String("condition.name")) {
        if ((entry = EditedEntry()))
            PickReferenceValue(Session(), Dataset(), 1030, QStringLiteral("ConditionID"),
                               QStringLiteral("Condition.Name"), 0, QString(), QString(), false);
    } else if (name == QLatin1String("filepath")) {
        // Needs no EditedEntry here, because PickFileInto fetches the entry itself.
        PickReportFilePath(FileFilter);
    } else {
        TFrameFlowProc::ColumnButton(field);
    }
}

// --- TFrameFlowProcCheck ---

TFrameFlowProcCheck::TFrameFlowProcCheck(QWidget *owner) : TFrameFlowProcScript(owner)
{
    // InExt and NotStartAntiExport are the same entry properties the export frame shows, but under
    // other captions: here they stand for the error and silent-mode switches. FileName is likewise
    // a button column here and a memo there.
    BuildColumns({QStringLiteral("Описание"), QStringLiteral("Настройка")},
                 {{"Процедура", "ProcExport", 0, K::Button, true, true},
                  {"Примечание", "Name", 0, K::Text, false, true},
                  {"ID", "ID", 0, K::Number, true, false},
                  {"Выкл.", "Disable", 0, K::Check, false, true},
                  {"Файл", "FileName", 1, K::Button, false, true},
                  {"Тип", "TypeCheck.Name", 1, K::Lookup, false, true},
                  {"Ошибка", "InExt", 1, K::Check, false, true},
                  {"Тихий режим", "NotStartAntiExport", 1, K::Check, false, true}},
                 {QStringLiteral("TypeCheck.Name")});
    // Has to follow BuildColumns, which discards the former columns together with their drop-down
    // items.
    FillCheckTypes();
}

namespace {

void FillTypeColumn(TGridView *grid)
{
    // A frame without this column is left alone, so the call does no harm whatever columns were
    // built.
    const int column = grid->FindColumn(QStringLiteral("TypeCheck.Name"));
    if (column < 0)
        return;
    TGridColumn value = grid->Column(column);
    // Works on a copy of the column and writes it back with UpdateColumn. Clearing first keeps a
    // second fill from doubling the names.
    value.Items.clear();
    for (const QString &name : CheckTypeNames())
        value.Items.append({name, name, -1});
    grid->UpdateColumn(column, value);
}

} // namespace

void TFrameFlowProcScript::FillCheckTypes()
{
    FillTypeColumn(Grid());
}

void TFrameFlowProcScript::ColumnButton(const QString &field)
{
    // Here FileName holds a script path chosen from a dialog; the procedure button is left to the
    // base class.
    if (field.compare(QLatin1String("FileName"), Qt::CaseInsensitive) == 0)
        PickSqlFileName();
    else
        TFrameFlowProc::ColumnButton(field);
}

// --- TFrameFlowProcUpdate ---

TFrameFlowProcUpdate::TFrameFlowProcUpdate(QWidget *owner) : TFrameFlowProcScript(owner)
{
    BuildColumns({QStringLiteral("Описание")},
                 {{"Процедура", "ProcExport", 0, K::Button, true, true},
                  {"Примечание", "Name", 0, K::Text, false, true},
                  {"ID", "ID", 0, K::Number, true, false},
                  {"Выкл.", "Disable", 0, K::Check, false, true},
                  {"Файл", "FileName", 0, K::Button, false, true},
                  {"Тип", "TypeCheck.Name", 0, K::Lookup, false, true}},
                 {QStringLiteral("TypeCheck.Name")});
    FillCheckTypes();
}

// --- TFrameFlowReport ---

TFrameFlowReport::TFrameFlowReport(QWidget *owner) : TFrameFlowProc(owner)
{
    BuildColumns({QStringLiteral("Описание")},
                 {{"Печатная форма", "ProcExport", 0, K::Button, true, true},
                  {"Название", "Name", 0, K::Text, false, true},
                  {"ID", "ID", 0, K::Number, true, false},
                  {"Путь", "FilePath", 0, K::Button, false, true},
                  {"Выкл.", "Disable", 0, K::Check, false, true},
                  {"Фильтр", "Info", 0, K::Text, false, true},
                  {"Группа", "UserGroup.Name", 0, K::Button, true, true}},
                 {QStringLiteral("UserGroup.Name")});
    // Print entries have a fixed kind, so this frame sets it itself and does not wait for its
    // owner to do so.
    SetKind(fekPrint);
    // The grid's column has one button: the registered print forms are a
    // command of the menu beside the report list.
    AddMenuCommand(QStringLiteral("pmReport"), QStringLiteral("Отчет"), [this] { Guarded([this] { PickReport(); }); });
    AddMenuCommand(QStringLiteral("pmPrintForm"), QStringLiteral("Печатная форма"),
                   [this] { Guarded([this] { PickPrintForm(); }); });
}

void TFrameFlowReport::ColumnButton(const QString &field)
{
    // Replaces the base handling completely: the procedure button opens the report list instead of
    // book 6102, and unknown fields are not passed on.
    const QString name = field.toLower();
    if (name == QLatin1String("procexport")) {
        PickReport();
    } else if (name == QLatin1String("filepath")) {
        PickReportFilePath(FileFilter);
    } else if (name == QLatin1String("usergroup.name")) {
        if (EditedEntry())
            PickReferenceValue(Session(), Dataset(), 6060, QStringLiteral("UserGroupID"),
                               QStringLiteral("UserGroup.Name"), 0, QString(), QString(), false);
    }
}

// Common end of both print pickers. The kind is forced to print whatever the entry held before,
// and the entry is then saved and found again in the reloaded list.
void TFrameFlowReport::StorePrint(TpdProcessOut *entry, const QString &procExport, const QString &name)
{
    entry->SetProcExport(procExport);
    entry->SetName(name);
    entry->TypeObject()->SetValueIndex(fekPrint);
    PostAndRelocate(entry);
}

void TFrameFlowReport::PickReport()
{
    TpdProcessOut *entry = EditedEntry();
    if (!entry)
        return;
    TSelectParams params;
    params.Session = Session();
    params.KeyField = QStringLiteral("FormName;Name;Kod");
    params.FilterValue = ProcessIn() ? ProcessIn()->PDSClass() : QString();
    params.ListNumber = 2;
    if (!SelectFromReferenceBook(6114, params))
        return;
    const QString formName = KeyPart(params.KeyValue, 0).toString();
    const QString kod = KeyPart(params.KeyValue, 2).toString();
    // The leading minus tells a report from a registered print form, which StorePrint receives
    // without it. A report with code "12" is stored as "-12"; one without a code and with form
    // name "Bill" as "-Bill".
    StorePrint(entry, QLatin1Char('-') + (kod.isEmpty() ? formName : kod), KeyPart(params.KeyValue, 1).toString());
}

void TFrameFlowReport::PickPrintForm()
{
    TpdProcessOut *entry = EditedEntry();
    if (!entry)
        return;
    TSelectParams params;
    params.Session = Session();
    params.KeyField = QStringLiteral("Name;Info");
    params.FilterValue = ProcessIn() ? ProcessIn()->PDSClass() : QString();
    params.ListNumber = 2;
    if (!SelectFromReferenceBook(6111, params))
        return;
    // The form's name is stored as it stands, and its info text becomes the entry's title.
    StorePrint(entry, KeyPart(params.KeyValue, 0).toString(), KeyPart(params.KeyValue, 1).toString());
}

// --- TFrameFlowUpdate ---

TFrameFlowUpdate::TFrameFlowUpdate(QWidget *owner) : TFrameBasecxGrid(owner)
{
    // This frame does not derive from TFrameFlowProc, so it fills its grid itself. The columns are
    // read-only: a link is changed by choosing a job, not by typing.
    Grid()->ClearColumns();
    const struct
    {
        const char *Caption;
        const char *Field;
        K Kind;
        bool Visible;
    } columns[] = {{"Процедура", "KorvelUpdate.Info", K::Button, true},
                   {"Название", "KorvelUpdate.NameRus", K::Text, true},
                   {"ID", "ID", K::Number, false},
                   {"FlowProcessInId", "FlowProcessInId", K::Number, false}};
    for (const auto &def : columns) {
        TGridColumn column;
        column.Caption = QString::fromUtf8(def.Caption);
        column.FieldName = QString::fromLatin1(def.Field);
        column.Kind = def.Kind;
        column.ReadOnly = true;
        column.Visible = def.Visible;
        column.Tag = 1;
        Grid()->AddColumn(column);
    }
    DeclareFields(Dataset(), &TpdFlowProcessUpdate::staticMetaObject,
                  {QStringLiteral("KorvelUpdate.Info"), QStringLiteral("KorvelUpdate.NameRus")});
    // The column index is ignored because the grid has one button column.
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int, int) { Guarded([this] { PickJob(); }); });
    // Earlier handlers are kept and run first, as in TFrameFlowProc. Posting or deleting a link
    // then marks the process itself, whose own properties did not change.
    auto previousPost = Dataset()->AfterPost;
    Dataset()->AfterPost = [this, previousPost](TDataSet *data) {
        if (previousPost)
            previousPost(data);
        MarkProcessModified();
    };
    auto previousDelete = Dataset()->AfterDelete;
    Dataset()->AfterDelete = [this, previousDelete](TDataSet *data) {
        if (previousDelete)
            previousDelete(data);
        MarkProcessModified();
    };
}

const TPDClass *TFrameFlowUpdate::GetPDObjectClass() const
{
    return &TpdFlowProcessUpdate::Class();
}

void TFrameFlowUpdate::MarkProcessModified()
{
    // ProcessIn is assigned from outside after construction, so the hooks may run while it is
    // still null.
    if (ProcessIn)
        ProcessIn->SetModified(true);
}

void TFrameFlowUpdate::PickJob()
{
    auto *link = dynamic_cast<TpdFlowProcessUpdate *>(CurrentObject());
    if (!link)
        return;
    TSelectParams params;
    params.Session = Session();
    // The job already linked is handed over as the current key of the book.
    params.KeyValue = QVariant::fromValue(link->KorvelUpdateId());
    if (!SelectFromReferenceBook(6112, params))
        return;
    // Editing starts after the choice was confirmed, so a cancelled pick leaves the row as it was.
    // A row being inserted is already writable and keeps its state.
    if (Dataset()->State() == TDataSetState::Browse)
        Dataset()->Edit();
    link->SetKorvelUpdateId(IDFromValue(params.KeyValue));
    if (ProcessIn)
        link->SetFlowProcessInId(ProcessIn->GetID());
    // Posting stores the link and shows the job's texts.
    Dataset()->Post();
    MarkProcessModified();
}
