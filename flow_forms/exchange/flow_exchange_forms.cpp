/*
 * Shows the document exchange in list forms and starts its runs: the export and import queues, the
 * logs of both directions and the change log of one document. The import queue reads its rows in
 * the exchange database's session and writes the documents into the work session that it noted
 * before switching, and RunImport commits or rolls back both for each row. The two logs share a
 * base class that turns a logged XML file or archive into pages and deletes what it unpacked.
 * Queues and logs reload when their window is activated again. A run closes the grid's dataset
 * before it changes the list behind it and refreshes afterwards.
 */
#include "exchange/flow_exchange_forms.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_connection.h"
#include "db/db_schema.h"
#include "exchange/flow_export_queue.h"
#include "document/flow_pd_export.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "form_dialogs.h"
#include "form_html_view.h"
#include "form_icons.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_exchange_db.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_dialogs.h"
#include "reference_pickers.h"
#include "sql/sql_object.h"
#include "shell_session.h"
#include "txt/fw_list_exchange.h"
#include "xml/fw_xslt.h"
#include "zip/fw_zip.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

// The sheet is looked for in the folder of the logged file, so each exchange folder can bring its
// own.
const QString StyleSheetName = QStringLiteral("style.xsl");
const QString ConnectError = QStringLiteral("Ошибка при подключении к базе данных в каталоге ");
const QString NotLoadedError =
    QStringLiteral("База обмена ещё не загружена: файла %1 нет.\n"
                   "Загрузите архив базы обмена командой \"Выбрать файл для импорта\" (Ctrl+O); "
                   "базу обмена создаёт и первый экспорт документов.");

// The hook is a local static, so it exists as soon as it is first asked for, even during the
// start-up of other units. While it is empty, AskArchive opens the file dialog.
TImportArchiveDialog &ArchiveDialog()
{
    static TImportArchiveDialog hook;
    return hook;
}

TImportProcessPicker &ProcessPicker()
{
    static TImportProcessPicker hook;
    return hook;
}

QString AskArchive(const QString &filter)
{
    // A hook receives the filter in its "text|pattern" form, before it is turned into Qt's. An
    // empty answer means that nothing was chosen.
    if (ArchiveDialog())
        return ArchiveDialog()(filter);
    // "text|pattern" as Qt's "text (pattern)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    // "Архив базы|*.zip" becomes "Архив базы (*.zip)". value() gives an empty text for a part that
    // is not there, where at() would go out of range.
    const QString qtFilter = parts.value(0) + QStringLiteral(" (") + parts.value(1) + QLatin1Char(')');
    QFileDialog dialog(nullptr, QString(), QString(), qtFilter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("zip"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

TObjectID PickProcess(TDMSession *session, const QString &message)
{
    if (ProcessPicker())
        return ProcessPicker()(message);
    TSelectParams params;
    params.Caption = message;
    params.AutoCommit = true;
    params.Session = session;
    // A cancelled choice gives the null ID, which RunImport treats as a process that was not
    // found.
    if (!SelectFromReferenceBook(TpdProcessIn::GetTreeNodeID(), params))
        return TObjectID();
    QVariant value = params.KeyValue;
    // The picker may return its key as a list; the ID is then the first value.
    if (value.typeId() == QMetaType::QVariantList)
        value = value.toList().value(0);
    return IDFromValue(value);
}

// Refreshes a list form whenever its window (or its sub-window of the main
// window) becomes active again after the first show.
class TActivationWatch : public QObject
{
public:
    // The form is the parent and deletes the watch with itself. That is why the constructors of
    // the forms create it without keeping the pointer, and why m_form can be a plain pointer.
    TActivationWatch(TFormBaseCxGrid *form, std::function<void()> activated)
        : QObject(form), m_form(form), m_activated(std::move(activated))
    {
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_form)
            return false;
        // The form has no sub-window yet while it is being constructed, so the connection waits
        // for the show. m_sub becomes null when its sub-window is destroyed, and the next show
        // then connects to the new one.
        if (event->type() == QEvent::Show && !m_sub) {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(m_form->parentWidget())) {
                m_sub = sub;
                connect(sub, &QMdiSubWindow::windowStateChanged, this,
                        [this](Qt::WindowStates before, Qt::WindowStates now) {
                            // The signal comes with every change of the window state. Only the
                            // step from inactive to active counts, so maximising a window that is
                            // already active does not reload the list.
                            if (!(before & Qt::WindowActive) && (now & Qt::WindowActive))
                                Fire();
                        });
            }
        } else if (event->type() == QEvent::WindowActivate && m_form->isWindow()) {
            // Qt sends WindowActivate to child widgets too. Without the test for a window of its
            // own, a form inside the main window would reload each time the whole program comes to
            // the front.
            Fire();
        }
        // The event is only observed; returning true would keep it from the form.
        return false;
    }

private:
    void Fire()
    {
        // Activations before the end of the first show are ignored, because the form is still
        // being set up then.
        if (m_form->FirstShowDone)
            Guarded(m_activated);
    }

    TFormBaseCxGrid *m_form;
    QPointer<QMdiSubWindow> m_sub;
    std::function<void()> m_activated;
};

// A command of the form in its popup menu and on its toolbar.
QAction *AddCommand(TFormBaseCxGrid *form, QHash<QString, QAction *> &actions, const char *name, const QString &caption,
                    const QKeySequence &keys, std::function<void()> handler)
{
    auto *action = new QAction(caption, form);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    // The export and import queues both use Ctrl+Return. The shortcut has to be limited to the
    // form that holds the focus, or two forms open in one main window would make it ambiguous.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    form->addAction(action);
    form->MainMenu()->addAction(action);
    form->ToolButtonsPanel()->addAction(action);
    actions.insert(action->objectName(), action);
    // The handler is moved into the connection and lives as long as the action. Guarded stands
    // around it because an exception must not run through Qt's signal code.
    QObject::connect(action, &QAction::triggered, form, [handler = std::move(handler)] { Guarded(handler); });
    return action;
}

// The action keeps the state given here whatever the list's row allows.
void FixAction(QAction *action, bool enabled, bool visible = true)
{
    // A null action is accepted, so a constructor can pass on the result of Action() without
    // testing it.
    if (!action)
        return;
    action->setProperty("tag", 1);
    action->setEnabled(enabled);
    action->setVisible(visible);
}

void DeclareFields(TDataSet *dataset, const QList<std::pair<const char *, QString>> &fields, const QMetaObject *meta)
{
    for (const auto &[name, label] : fields) {
        const QString path = QString::fromLatin1(name);
        TFieldType type = TFieldType::String;
        try {
            // The type comes from the property at the end of the path, and a path such as
            // "ProcessOut.OrgKod" runs through another object. If it cannot be resolved, the field
            // stays a string instead of stopping the form's construction.
            type = TPDListDataset::FieldTypeOf(GetPropInfoByPath(meta, path));
        } catch (const Exception &) {}
        if (type == TFieldType::Unknown)
            type = TFieldType::String;
        TField *field = dataset->AddField(path, type);
        // The grid only displays these fields; the rows are changed through the commands.
        field->SetReadOnly(true);
        if (!label.isEmpty())
            field->SetDisplayLabel(label);
    }
}

// Removes the first occurrence of part, letter case ignored.
QString RemoveFirst(QString text, const QString &part)
{
    const int at = text.indexOf(part, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}

QString RemoveAll(QString text, const QString &part)
{
    return text.remove(part, Qt::CaseInsensitive);
}

// Whether path lies inside folder (after resolving "..").
bool InsideFolder(const QString &path, const QString &folder)
{
    // The slash at the end belongs to the test: without it "/data/exch2/a.xml" would count as
    // lying inside "/data/exch". The folder itself is not inside itself.
    const QString root = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(root);
}

} // namespace

void SetImportArchiveDialog(TImportArchiveDialog hook)
{
    // Setting an empty hook brings the built-in file dialog back.
    ArchiveDialog() = std::move(hook);
}

void SetImportProcessPicker(TImportProcessPicker hook)
{
    // Setting an empty hook brings the choice from the reference book back.
    ProcessPicker() = std::move(hook);
}

// --- export queue ---

TFormFlowExport::TFormFlowExport(QWidget *owner) : TFormBaseCxGrid(owner)
{
    // The classes come first: they tell the controller what kind of object and list it loads, and
    // the fields declared below are taken from the same object class.
    ListController().SetObjectClass(&TpdExport::Class());
    ListController().SetListClass(&TpdExportList::Class());
    setWindowTitle(QStringLiteral("Очередь на экспорт"));
    DeclareFields(ListController().Dataset(),
                  {{"ID", QString()},
                   {"Owner", QStringLiteral("Владелец")},
                   {"ChangeTime", QStringLiteral("Время изменения")},
                   {"Name", QString()},
                   {"Description", QString()},
                   {"Address", QString()},
                   {"ProcessOutID", QString()},
                   {"ProcessOutName", QString()},
                   {"DocID", QString()},
                   {"ProcessOut.OrgKod", QStringLiteral("OrgKod")}},
                  &TpdExport::staticMetaObject);
    AddCommand(this, m_actions, "aDeleteAll", QStringLiteral("Удалить все"), {}, [this] { DeleteAllExecute(); });
    QAction *run = AddCommand(this, m_actions, "aExportDocs", QStringLiteral("Экспортировать"),
                              QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { ExportExecute(); });
    run->setToolTip(QStringLiteral("экспортировать документы"));
    new TActivationWatch(this, [this] { FormActivate(); });
}

void TFormFlowExport::DeleteAllExecute()
{
    // The whole queue is loaded afresh, so entries that the grid does not show, for example newer
    // ones, are deleted as well.
    TFWPtr<TpdExportList> all(TPDList::CreateAll<TpdExportList>(GetSession(), &TpdExport::Class()));
    {
        // Without AutoCommit the caller owns the transaction, and the deletion waits there for the
        // caller's commit. The optional guard stays empty in that case.
        std::optional<TTransactionGuard> transaction;
        if (ListController().AutoCommit())
            transaction.emplace(GetSession());
        all->DeleteAllAndSave();
        if (transaction)
            transaction->Commit();
    }
    // This stands after the block so that the guard has ended before the list is read again.
    RunAction(TListAction::Refresh, ListAction(TListAction::Refresh));
}

void TFormFlowExport::ExportExecute()
{
    // The cast gives null when no list is loaded; the command then only refreshes.
    auto *shown = dynamic_cast<TpdExportList *>(ListController().LoadedList());
    if (shown && shown->GetCount() > 0) {
        // The run removes what it exported from the list behind the grid.
        ListController().GridDataSet()->Close();
        // The scope guard reopens the grid even when the export throws, because otherwise the form
        // would stay with a closed dataset.
        const auto refresh = qScopeGuard([this] { RunAction(TListAction::Refresh, ListAction(TListAction::Refresh)); });
        // Unlike RunDocExport, which loads the queue itself, this passes the list as it is shown.
        RunExportQueue(shown);
        return;
    }
    RunAction(TListAction::Refresh, ListAction(TListAction::Refresh));
}

void TFormFlowExport::FormActivate()
{
    RunAction(TListAction::Refresh, ListAction(TListAction::Refresh));
}

// --- both logs ---

TFormExchangeLogBase::TFormExchangeLogBase(QWidget *owner) : TFormBaseEQGrid(owner)
{
    // The list moves onto the page "Лог"; "Подробно" holds the browser.
    auto *layout = static_cast<QVBoxLayout *>(ClientArea()->layout());
    auto *logPage = new QWidget;
    logPage->setObjectName(QStringLiteral("tsLog"));
    auto *logLayout = new QVBoxLayout(logPage);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->setSpacing(0);
    // Taking item 0 until none is left keeps the order of the widgets. The stretch is read first
    // because it leaves the layout together with its item.
    while (layout->count() > 0) {
        const int stretch = layout->stretch(0);
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *widget = item->widget())
            logLayout->addWidget(widget, stretch);
        // takeAt hands the layout item over to the caller. Deleting it does not delete the widget,
        // which now belongs to the page's layout.
        delete item;
    }
    auto *detailPage = new QWidget;
    detailPage->setObjectName(QStringLiteral("tsDetail"));
    auto *detailLayout = new QVBoxLayout(detailPage);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailBar = new QToolBar(detailPage);
    QAction *prior = m_detailBar->addAction(QStringLiteral("Назад"));
    prior->setObjectName(QStringLiteral("aPriorFile"));
    prior->setToolTip(QStringLiteral("Предыдущий файл"));
    connect(prior, &QAction::triggered, this, [this] { Guarded([this] { PriorFile(); }); });
    QAction *next = m_detailBar->addAction(QStringLiteral("Следующий"));
    next->setObjectName(QStringLiteral("aNextFile"));
    next->setToolTip(QStringLiteral("Следующий файл"));
    connect(next, &QAction::triggered, this, [this] { Guarded([this] { NextFile(); }); });
    detailLayout->addWidget(m_detailBar);
    m_browser = new THtmlFileView(detailPage);
    detailLayout->addWidget(m_browser, 1);

    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_pages->addTab(logPage, QStringLiteral("Лог"));
    m_pages->addTab(detailPage, QStringLiteral("Подробно"));
    layout->addWidget(m_pages, 1);
    // Connected only after the pages have been added, because the first addTab already changes the
    // current index and would run PageChanged in a half-built form.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) { PageChanged(index); });

    // The logs are read, not written: "Удалить" becomes "Очистить".
    FixAction(Action(QStringLiteral("aEdit")), false);
    FixAction(Action(QStringLiteral("aInsert")), false);
    FixAction(Action(QStringLiteral("aCopy")), false, false);
    if (QAction *clear = Action(QStringLiteral("aDelete")))
        clear->setText(QStringLiteral("Очистить"));
    // This replaces the list's own deletion of a single row, so the renamed command empties the
    // log.
    SetActionHandler(TListAction::Delete, [this](QObject *) { ClearExecute(); });
    new TActivationWatch(this, [this] { FormActivate(); });
}

TFormExchangeLogBase::~TFormExchangeLogBase()
{
    // A form can be destroyed without a close event, for example together with its parent. A
    // second call does no harm since the lists are empty by then, and the browser, being a child
    // widget, still exists while this destructor runs.
    CleanFiles();
}

QString TFormExchangeLogBase::LogRevision(const QString &parentRevision)
{
    // The revisions are joined and then stripped, so no separator remains between them:
    // "$Revision:1.5$" from the parent gives "1.51.0".
    QString text = parentRevision + QStringLiteral("$Revision:1.0$");
    return text.remove(QStringLiteral("Revision:"), Qt::CaseInsensitive).remove(QLatin1Char('$'));
}

QString TFormExchangeLogBase::CurrentFilePath() const
{
    TPDObject *object = ListController().CurrentObject();
    if (!object)
        return QString();
    // Each log form has its own object class, so the property is read by its name through the
    // meta-object. Both classes have to keep a property called "FilePath".
    return object->metaObject()
        ->property(object->metaObject()->indexOfProperty("FilePath"))
        .readOnGadget(object)
        .toString();
}

void TFormExchangeLogBase::ClearExecute()
{
    if (!ListController().GridDataSet()->Active())
        return;
    std::optional<TTransactionGuard> transaction;
    if (ListController().AutoCommit())
        transaction.emplace(GetSession());
    // Nothing in the loop moves the cursor; each deletion brings up another row. A row that names
    // a file therefore has to end the loop, as skipping it would meet the same row again without
    // end. That row and the rows still left stay in the log.
    while (!ListController().GridDataSet()->IsEmpty()) {
        TPDObject *object = ListController().CurrentObject();
        if (!object || !CurrentFilePath().isEmpty())
            break;
        // Called by hand while the object is still in the list, before the dataset drops its row.
        object->BeforeDelete();
        ListController().Dataset()->Delete();
    }
    if (transaction)
        transaction->Commit();
}

void TFormExchangeLogBase::PageChanged(int index)
{
    Guarded([&] {
        // Index 0 is the page with the list, which was added first. Going back to it ends the
        // detail view, so the unpacked files are no longer needed.
        if (index == 0)
            CleanFiles();
        else
            ShowDetail();
    });
}

void TFormExchangeLogBase::ShowDetail()
{
    // The files of the row shown before go first. ShowArchive relies on this, as it starts a new
    // list of pages and a new folder without deleting anything.
    CleanFiles();
    if (!ListController().GridDataSet()->Active() || ListController().GridDataSet()->IsEmpty())
        return;
    const QString filePath = CurrentFilePath();
    if (filePath.isEmpty())
        return;
    if (QFileInfo(filePath).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0)
        ShowArchive(filePath);
    else
        ShowSingleFile(filePath);
}

void TFormExchangeLogBase::ShowSingleFile(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString folder = info.absolutePath() + QLatin1Char('/');
    // "doc.xml.loaded" becomes "doc.loaded" and then "doc", so the page is called "doc.html"
    // whether the log names the file before or after it was loaded.
    QString name = RemoveFirst(info.fileName(), QStringLiteral(".xml"));
    name = RemoveAll(name, QStringLiteral(".loaded"));
    const QString html = folder + name + QStringLiteral(".html");
    QString source = filePath;
    // The logged file may exist only under its other name: when "doc.xml" is gone, "doc.loaded" in
    // the same folder is tried.
    if (!QFileInfo(source).isFile())
        source = folder + name + QStringLiteral(".loaded");
    if (!QFileInfo(source).isFile()) {
        m_browser->ShowText(QStringLiteral("Файл ") + filePath + QStringLiteral(" не найден"));
        return;
    }
    const QString sheet = folder + StyleSheetName;
    // Without a sheet, and when the form does not require one, nothing is transformed and the
    // browser gets the page of that name already in the folder. A page written here is not entered
    // in m_written, so CleanFiles leaves it alone.
    if (NeedsStyleSheet() || QFileInfo(sheet).isFile())
        XsltTransformFile(source, sheet, html);
    m_browser->ShowFile(html);
}

void TFormExchangeLogBase::ShowArchive(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (!info.isFile()) {
        m_browser->ShowText(QStringLiteral("Файл ") + filePath + QStringLiteral(" не найден"));
        return;
    }
    const QString folder = info.absolutePath() + QLatin1Char('/');
    const QString sheet = folder + StyleSheetName;
    m_files.clear();
    m_position = 0;
    // CleanFiles deletes only inside this folder, so it has to be set before anything is entered
    // in m_written.
    m_folder = folder;
    // The files are unpacked next to the archive. The concrete form names the constant that holds
    // the password, and the names come back in one text separated by commas.
    const QStringList items = UnzipFiles(filePath, folder, QStringLiteral("*.xml"), GetConstValue(PasswordConstant()))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Only what this page unpacked or wrote is deleted afterwards.
    QStringList unpacked;
    for (const QString &item : items) {
        if (!item.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            continue;
        const QString xml = folder + item;
        // A name from the archive can contain "..": "../x.xml" leads out of the folder. Such an
        // entry is neither shown nor put on the list of files to delete.
        if (!InsideFolder(xml, folder) || !QFileInfo(xml).isFile())
            continue;
        unpacked << xml;
        // All unpacked files are noted before the first transformation. If one of those throws,
        // the files not yet reached are still deleted by CleanFiles.
        m_written << xml;
    }
    for (const QString &xml : unpacked) {
        if (QFileInfo(sheet).isFile()) {
            const QString html = RemoveAll(xml, QStringLiteral(".xml")) + QStringLiteral(".html");
            XsltTransformFile(xml, sheet, html);
            m_written << html;
            m_files << html;
        } else {
            // Without a sheet the XML itself is the page, and NextFile and PriorFile step through
            // the XML files in the same way.
            m_files << xml;
        }
    }
    if (m_files.isEmpty())
        m_browser->ShowText(QStringLiteral("В архиве ") + filePath + QStringLiteral(" нет файлов XML"));
    else
        m_browser->ShowFile(m_files.first());
}

void TFormExchangeLogBase::NextFile()
{
    // m_position stays between 0 and the last index; at the end, or with no files at all, the
    // command does nothing.
    if (m_position + 1 < m_files.size()) {
        ++m_position;
        m_browser->ShowFile(m_files.at(m_position));
    }
}

void TFormExchangeLogBase::PriorFile()
{
    if (m_position > 0) {
        --m_position;
        m_browser->ShowFile(m_files.at(m_position));
    }
}

void TFormExchangeLogBase::CleanFiles()
{
    for (const QString &file : std::as_const(m_written)) {
        // The place is tested again right before the deletion, and with no folder set nothing is
        // deleted.
        if (!m_folder.isEmpty() && InsideFolder(file, m_folder))
            QFile::remove(file);
    }
    m_written.clear();
    m_files.clear();
    m_position = 0;
    // The browser may be showing a page that has just been deleted, and it is emptied then. A page
    // that still exists on disk stays visible.
    if (m_browser && !m_browser->CurrentFile().isEmpty() && !QFileInfo(m_browser->CurrentFile()).isFile())
        m_browser->ShowText(QString());
}

void TFormExchangeLogBase::FormActivate()
{
    RunAction(TListAction::Refresh, ListAction(TListAction::Refresh));
}

void TFormExchangeLogBase::closeEvent(QCloseEvent *event)
{
    CleanFiles();
    TFormBaseEQGrid::closeEvent(event);
}

// --- export log ---

TFormExportLog::TFormExportLog(QWidget *owner) : TFormExchangeLogBase(owner)
{
    ListController().SetObjectClass(&TpdExportLog::Class());
    ListController().SetListClass(&TpdExportLogList::Class());
    setWindowTitle(QStringLiteral("Лог экспорта"));
    AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("ProcessOutName"));
    AddDesignedColumn(QStringLiteral("Описание"), QStringLiteral("Description"));
    AddDesignedColumn(QStringLiteral("Файл экспорта"), QStringLiteral("FilePath"));
    AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner"));
    AddDesignedColumn(QStringLiteral("Время изменения"), QStringLiteral("ChangeTime"));
    // Viewing a record of this log opens the exported file itself instead of a card.
    OnViewRecord = [this] { ViewFileExecute(); };
}

void TFormExportLog::ViewFileExecute()
{
    if (!ListController().GridDataSet()->Active() || ListController().GridDataSet()->IsEmpty())
        return;
    // A row without a file, such as a failed export, has nothing to open.
    const QString file = CurrentFilePath();
    if (!file.isEmpty())
        ListFileDialogs().OpenFile(file);
}

// --- import log ---

TFormImportLog::TFormImportLog(QWidget *owner) : TFormExchangeLogBase(owner)
{
    ListController().SetObjectClass(&TpdImportLog::Class());
    ListController().SetListClass(&TpdImportLogList::Class());
    setWindowTitle(QStringLiteral("Лог импорта"));
    AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Описание"), QStringLiteral("Description"));
    AddDesignedColumn(QStringLiteral("Файл импорта"), QStringLiteral("FilePath"));
    AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner"));
    AddDesignedColumn(QStringLiteral("Время изменения"), QStringLiteral("ChangeTime"));
    // No OnViewRecord handler is set here as in the export log, so the command is switched off for
    // every row.
    FixAction(Action(QStringLiteral("aForm")), false);
}

// --- import queue ---

TFormFlowImport::TFormFlowImport(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdImport::Class());
    ListController().SetListClass(&TpdImportList::Class());
    setWindowTitle(QStringLiteral("Очередь на импорт"));
    AddDesignedColumn(QStringLiteral("Код бизнес процесса"), QStringLiteral("KodProcessIn"));
    AddDesignedColumn(QStringLiteral("Описание"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Пользователь"), QStringLiteral("Owner"));
    AddDesignedColumn(QStringLiteral("Время поступления"), QStringLiteral("ChangeTime"));
    AddCommand(this, m_actions, "aChooseFile", QStringLiteral("Выбрать файл для импорта"),
               QKeySequence(Qt::CTRL | Qt::Key_O), [this] { ChooseFileExecute(); });
    AddCommand(this, m_actions, "aImport", QStringLiteral("Импортировать"), QKeySequence(Qt::CTRL | Qt::Key_Return),
               [this] { ImportExecute(); });
    // Every command on the rows reaches the exchange database first.
    for (TListAction action : {TListAction::Refresh, TListAction::Edit, TListAction::Insert, TListAction::Delete}) {
        // Each command keeps its former handler in its own copy. If the connection fails, the
        // exception comes before that handler is called, so it never runs on an unconnected
        // session.
        TListActionHandler previous = ActionHandler(action);
        SetActionHandler(action, [previous](QObject *sender) {
            ConnectExchangeSession();
            if (previous)
                previous(sender);
        });
    }
    new TActivationWatch(this, [this] { FormActivate(); });
}

void TFormFlowImport::ConnectExchangeSession()
{
    TDMSession *exchange = ExchangeSession();
    if (!exchange)
        throw Exception(ConnectError + ExchangeFolder());
    // An open connection is left as it is, so every way to the rows can call this without asking
    // first.
    if (exchange->Connected())
        return;
    // A fresh installation has its exchange folder but no database in it
    // until an archive is loaded or the first export makes one: that is no
    // connection failure. A folder that is not there is one.
    const QString database = exchange->DatabaseName();
    const QFileInfo file(database);
    // Only a local database can be looked up on the disk. Any other name goes on to Connect, whose
    // failure gives the general message.
    if (!database.isEmpty() && IsLocalDatabase(database) && file.dir().exists() && !file.exists())
        throw Exception(NotLoadedError.arg(QDir::toNativeSeparators(database)));
    try {
        // Whatever the engine reports is replaced by one message that names the exchange folder.
        exchange->Connect();
    } catch (const Exception &) {
        throw Exception(ConnectError + ExchangeFolder());
    }
}

class TFormFlowImport::TBehaviour : public TFormBehaviour<TFormFlowImport, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // The rows are the exchange database's: every load runs in its session,
    // connected first.
    void BeforeLoadList() override;
};

std::unique_ptr<TListBehaviour> TFormFlowImport::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormFlowImport::TBehaviour::BeforeLoadList()
{
    // The work session has to be noted before Params() is pointed at the exchange database;
    // afterwards the import would have no sure way back to the session that receives the
    // documents.
    Owner().KeepWorkSession();
    if (Owner().Params())
        Owner().Params()->Session = ExchangeSession();
    ConnectExchangeSession();
}

void TFormFlowImport::KeepWorkSession()
{
    // Only the first call stores a session. Later calls, made when the form already works in the
    // exchange session, must not replace it.
    if (!m_workSession)
        m_workSession = GetSession();
}

void TFormFlowImport::FormShow()
{
    // Same order as before a load: note the work session, switch the parameters, and only then let
    // the base class show the form.
    KeepWorkSession();
    if (Params())
        Params()->Session = ExchangeSession();
    TFormBaseEQGrid::FormShow();
}

void TFormFlowImport::closeEvent(QCloseEvent *event)
{
    // The base class may refuse to close. The exchange session is disconnected only after the
    // event has been accepted, because a form that stays open still needs its rows.
    TFormBaseEQGrid::closeEvent(event);
    if (event->isAccepted()) {
        if (TDMSession *exchange = ExchangeSession())
            Guarded([exchange] { exchange->Disconnect(); });
    }
}

void TFormFlowImport::FormActivate()
{
    RunAction(TListAction::Refresh, ListAction(TListAction::Refresh));
}

void TFormFlowImport::ChooseFileExecute()
{
    // A cancelled choice skips the whole replacement and only refreshes the list.
    const QString archive = AskArchive(QStringLiteral("Архив базы|*.zip"));
    if (!archive.isEmpty()) {
        TDMSession *exchange = ExchangeSession();
        if (!exchange)
            throw Exception(ConnectError + ExchangeFolder());
        // The rows of the old database go before its file does.
        ListController().GridDataSet()->Close();
        // The database file is about to be replaced and must not be held open. The user name is
        // set while the session is disconnected, so that the next Connect uses it.
        exchange->Disconnect();
        exchange->UserName = FlowCurrentUserName();
        // After a restore that did not take place the grid stays closed; the next refresh connects
        // again through the wrapped handler.
        if (!RestoreExchangeDatabase(archive))
            return;
        ConnectExchangeSession();
    }
    RunAction(TListAction::Refresh, ListAction(TListAction::Refresh));
}

void TFormFlowImport::ImportExecute()
{
    // While the import runs, a reference that cannot be matched is put to the user. The handler is
    // not bound to this form, so it has to be removed on every way out.
    SetFindExistingHandler(
        [](TPDObject *object, TPDObject *incoming) { return AskReferenceNotFound(object, incoming); });
    const auto clear = qScopeGuard([] { SetFindExistingHandler(nullptr); });
    // Scope guards run in reverse order, so the list is refreshed before the handler is cleared.
    // Guarded is essential here: an exception leaving a guard's destructor would end the program.
    const auto refresh =
        qScopeGuard([this] { Guarded([this] { RunAction(TListAction::Refresh, ListAction(TListAction::Refresh)); }); });
    ConnectExchangeSession();
    // An empty or unloaded list ends the command here, and the scope guards still refresh the
    // grid.
    auto *rows = dynamic_cast<TpdImportList *>(ListController().LoadedList());
    if (!rows || rows->GetCount() == 0)
        return;
    // The run removes the imported rows from the list behind the grid.
    ListController().GridDataSet()->Close();
    KeepWorkSession();
    RunImport(m_workSession, rows);
}

void TFormFlowImport::RunImport(TDMSession *session, TpdImportList *rows)
{
    ConnectExchangeSession();
    TDMSession *exchange = rows->GetSession();
    // The progress display is taken off the session during the run, so that the loads and saves
    // inside an import do not disturb the count of rows. On leaving it is put back and gets a last
    // call with zeros to reset it.
    TDMSession::TProgressEvent progress = session->OnProgress;
    session->OnProgress = nullptr;
    const auto restore = qScopeGuard([&] {
        session->OnProgress = progress;
        if (progress) {
            bool cancel = false;
            progress(session, QString(), 0, 0, cancel);
        }
    });
    // Taken before the loop, because imported rows leave the list and GetCount() shrinks.
    const int total = rows->GetCount();
    int counter = 0;
    // The index moves on only past a failed row. With three rows of which the second fails, the
    // first is deleted at 0, the second stays at 0, the third is deleted at 1, and the loop ends
    // with one row left.
    for (int i = 0; i < rows->GetCount();) {
        TpdImport *row = rows->Item(i);
        ++counter;
        const QString kod = row->KodProcessIn();
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, kod));
        if (progress) {
            bool cancel = false;
            // The percentage is rounded: the rows of a list of three show 33, 67 and 100.
            progress(session, QStringLiteral("Импорт"), counter, quint16(std::lround(counter * 100.0 / total)), cancel);
        }
        // The process found by its code; a picked one is not logged.
        const TObjectID foundID = process->HasID() ? process->GetID() : TObjectID();
        auto newLog = [&] {
            TFWPtr<TpdImportLog> log(TFWObject::Create<TpdImportLog>(session));
            log->SetProcessInID(foundID);
            log->SetDocID(row->DocID());
            return log;
        };
        TFWPtr<TpdImportLog> log = newLog();
        QString error;
        bool aborted = false;
        try {
            if (!process->HasID()) {
                const TObjectID picked = PickProcess(session, QStringLiteral("Процесс с кодом ") + kod +
                                                                  QStringLiteral(" не найден. Выберите из списка."));
                // A process that was not picked is an ordinary failure of this row: it is logged
                // and the run goes on with the next one.
                if (picked.isNull())
                    throw Exception(QStringLiteral("Бизнес процесс с кодом ") + kod + QStringLiteral(" не найден"));
                process->Load(picked);
            }
            // Declared in this order, the exchange session is rolled back first.
            TTransactionGuard work(session);
            TTransactionGuard exchangeWork(exchange);
            // A process without a procedure of its own is imported by the general one.
            const QString procedure =
                process->ProcImport().isEmpty() ? QStringLiteral("ImportFromExpImpSession") : process->ProcImport();
            TFlowImportFactory::Instance()->RunImportProc(procedure, session->Context(), row->DocID(),
                                                          process->GetID());
            log->SetDescription(row->Name() + QStringLiteral(" Импорт прошёл успешно"));
            // The success record is saved in the same transaction as the imported document, so the
            // log cannot report an import that was rolled back.
            log->Save();
            rows->DeleteAt(i);
            rows->SaveAll();
            // The document is committed before the removal of its queue row. Should the second
            // commit fail, the row is still in the queue, whereas the other order could lose the
            // document.
            work.Commit();
            exchangeWork.Commit();
            continue; // the next row has moved up to i
        } catch (const TIgnorExportException &e) {
            // This exception stops the whole run, but only after the row has been logged; other
            // exceptions concern their own row alone.
            aborted = true;
            error = e.message();
        } catch (const Exception &e) {
            error = e.message();
        }
        // A fresh record: the rolled-back one may think itself stored.
        log = newLog();
        log->SetDescription(row->Name() + QStringLiteral(" Импорт был прерван. ") + error);
        // Both guards of the attempt have rolled back when the catch was reached, so the failure
        // record needs its own transaction to be kept.
        TTransactionGuard logWork(session);
        log->Save();
        logWork.Commit();
        // Thrown after the commit of the log, so that the reason is stored even though the
        // remaining rows are not tried.
        if (aborted)
            throw Exception(error);
        // The failed row stays in the queue and can be imported again later.
        ++i;
    }
}

// --- change log of a document ---

TFormFlowDocLog::TFormFlowDocLog(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdFlowDocLog::Class());
    ListController().SetListClass(&TpdFlowDocLogList::Class());
    setWindowTitle(QStringLiteral("Лог изменения документов"));
    TGridView *grid = Grid();
    const auto hidden = [&](const QString &caption, const QString &field) {
        // A hidden column is still part of the grid, so its value can be read although it is not
        // shown.
        const int index = AddDesignedColumn(caption, field);
        grid->SetColumnVisible(index, false);
    };
    hidden(QStringLiteral("ID"), QStringLiteral("ID"));
    AddDesignedColumn(QStringLiteral("Пользователь"), QStringLiteral("UserName"));
    const int dat = AddDesignedColumn(QStringLiteral("Время изменения"), QStringLiteral("Dat"));
    // Column() hands out a copy; the change takes effect only through UpdateColumn. The status and
    // change-type columns are handled in the same way.
    TGridColumn datColumn = grid->Column(dat);
    datColumn.Kind = TGridColumnKind::DateTime;
    grid->UpdateColumn(dat, datColumn);
    AddDesignedColumn(QStringLiteral("Тип изменения"), QStringLiteral("ChangeType.Name"));
    const int info = AddDesignedColumn(QStringLiteral("Описание"), QStringLiteral("Info"));
    AddDesignedColumn(QStringLiteral("Состояние"), QStringLiteral("Condition"));
    const int status = AddDesignedColumn(QStringLiteral("Ст."), QStringLiteral("Status"));
    hidden(QStringLiteral("Таблица"), QStringLiteral("TableName"));

    // The order matters: the status column refers to these pictures by their index, so they have
    // to match the status names below.
    grid->SetImages({ThemeIcon(QStringLiteral("document-edit")), ThemeIcon(QStringLiteral("dialog-ok-apply")),
                     ThemeIcon(QStringLiteral("view-task")), ThemeIcon(QStringLiteral("document-export")),
                     ThemeIcon(QStringLiteral("document-import")), ThemeIcon(QStringLiteral("document-save"))});
    TGridColumn statusColumn = grid->Column(status);
    statusColumn.Kind = TGridColumnKind::Image;
    statusColumn.MinWidth = 16;
    const QStringList names{
        QStringLiteral("В работе"),      QStringLiteral("Закрыт"),       QStringLiteral("В очереди на экспорт"),
        QStringLiteral("Экспортирован"), QStringLiteral("Импортирован"), QStringLiteral("Проведен")};
    // Status values start at 1 and picture indexes at 0. Status 3 is "В очереди на экспорт" and
    // shows picture 2, "view-task".
    for (int i = 0; i < names.size(); ++i)
        statusColumn.Items << TGridLookupItem{i + 1, names.at(i), i};
    grid->UpdateColumn(status, statusColumn);
    grid->SetPreviewColumn(info, 10);
    // The latest change stands at the top.
    grid->SortBy(dat, Qt::DescendingOrder);
}

// Supplies the list of one document's changes that ShowFlowDocLog asks for by its number.
class TFormFlowDocLog::TBehaviour : public TFormBehaviour<TFormFlowDocLog, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormFlowDocLog::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormFlowDocLog::TBehaviour::CreateNumberedList()
{
    // Only list number 1 is built here; for other numbers null says that this form has no list of
    // its own to offer.
    if (List().ListNumber != 1)
        return nullptr;
    const TParamsCxGrid *params = List().Params();
    // ShowFlowDocLog packs the document ID and the table name into this list, in that order.
    // Without parameters it is empty, and value() then gives invalid values instead of reading out
    // of range.
    const QVariantList pair = params ? params->FilterValue.toList() : QVariantList();
    const TObjectID docID = IDFromValue(pair.value(0));
    // The table name is put into upper case here too, so the filter does not depend on how the
    // caller wrote it.
    return TpdFlowDocLogList::CreateByDoc(List().Session(), docID, pair.value(1).toString().toUpper());
}

void TFormFlowDocLog::FormShow()
{
    TFormBaseCxGrid::FormShow();
    // The change-type names by index, the unused 2 and 7 empty.
    TGridView *grid = Grid();
    // The column is looked up by its field, since its position may differ from the designed one;
    // if it is not there, the rest of the form still works.
    const int column = grid->FindColumn(QStringLiteral("ChangeType.Name"));
    if (column >= 0) {
        TGridColumn changeType = grid->Column(column);
        changeType.Kind = TGridColumnKind::Lookup;
        changeType.Items.clear();
        const QStringList names = FlowDocLogChangeNames();
        // The field delivers the name itself, so the name serves as both key and text, and -1
        // stands for no picture.
        for (const QString &name : names)
            changeType.Items << TGridLookupItem{name, name, -1};
        grid->UpdateColumn(column, changeType);
    }
    // Set after the base class has shown the form: the log is a record of changes and offers no
    // editing.
    SetViewOnly(true);
    SetReadOnly(true);
    SetCxGridReadOnly(true);
}

void ShowFlowDocLog(TDMSession *session, TObjectID docID, const QString &tableName)
{
    TSelectParams params;
    // The names give the order of the values in FilterValue, which CreateNumberedList reads by
    // position.
    params.KeyField = QStringLiteral("ID;TableName");
    params.ListNumber = 1;
    params.FilterValue = QVariantList{QVariant::fromValue(IDToStr(docID)), tableName.toUpper()};
    params.AutoCommit = true;
    params.ReadOnly = true;
    params.Session = session;
    SelectFromReferenceBook(TFormFlowDocLog::GetTreeID(), params);
}

// --- registration ---

void RegisterExchangeForms()
{
    struct TEntry
    {
        const TFormClass *FormClass;
        QString Caption;
        QString NodeName;
        int Num;
    };
    const TEntry entries[] = {
        {&TFormFlowExport::Class(), QString(), QStringLiteral("Очередь на экспорт"), TFormFlowExport::GetTreeID()},
        {&TFormExportLog::Class(), QString(), QStringLiteral("Лог экспорта"), TFormExportLog::GetTreeID()},
        {&TFormFlowImport::Class(), QString(), QStringLiteral("Очередь на импорт"), TFormFlowImport::GetTreeID()},
        {&TFormImportLog::Class(), QString(), QStringLiteral("Лог импорта"), TFormImportLog::GetTreeID()},
        {&TFormFlowDocLog::Class(), QStringLiteral("Лог изменения документов"),
         QStringLiteral("Лог изменения документов"), TFormFlowDocLog::GetTreeID()},
    };
    QString nodes;
    for (const TEntry &entry : entries) {
        // A class that is already known is passed over, so a second call does not register it
        // twice. Its tree node is added to the script all the same.
        if (!FindFormClass(entry.FormClass->ClassName()))
            RegisterFormClass(*entry.FormClass, entry.Caption);
        nodes += TreeNodeInsertSQL(-entry.Num, AdministrationFolderID, entry.NodeName, QStringLiteral("flow_.bpl"),
                                   entry.FormClass->ClassName(), entry.Num, entry.Num);
    }
    // The insert statements of all nodes are joined into one text and handed over once, under one
    // name.
    RegisterSchemaScript(QStringLiteral("flow_forms.exchange"), 460, nodes);
}

void UnregisterExchangeForms()
{
    for (const TFormClass *formClass : {&TFormFlowExport::Class(), &TFormExportLog::Class(), &TFormFlowImport::Class(),
                                        &TFormImportLog::Class(), &TFormFlowDocLog::Class()}) {
        // Only classes that are registered are taken out, so the call is harmless without a
        // registration before it. The schema script is not withdrawn.
        if (FindFormClass(formClass->ClassName()))
            UnRegisterFormClass(*formClass);
    }
}
