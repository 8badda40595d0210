/*
 * Provides the scheduler's job list and the dialog that edits one job. The dialog binds its
 * editors to the head dataset by field name, while its two check boxes are copied to and from the
 * working copy by hand. The list keeps the kind chosen in the side bar in m_kind, and its
 * behaviour class reads that when it builds the list. Viewing, editing and inserting share one
 * operations object that uses the dialog class. RegisterJobsForms registers both forms and the
 * schema script for the list's tree node.
 */
#include "exchange/flow_jobs_forms.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "model/flow_pd_update.h"
#include "model/flow_registry.h"
#include "procedures/flow_scheduler.h"
#include "form_browser_services.h"
#include "form_operations.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "reference_pickers.h"
#include "shell_session.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Passed to PickReferenceValueByKey by the user pickers of both the dialog and the grid.
constexpr int UsersBook = 6060;

// The side bar's items: caption and kind of procedure (0: every kind).
const struct
{
    const char *caption;
    // ChooseKind uses the side bar's row as an index into this table, so the order matters: row 0
    // gives kind 2, row 1 kind 1 and row 2 kind 0.
    int kind;
} SideBarItems[] = {{"Входящие", 2}, {"Исходящие", 1}, {"Прочие", 0}};

// Asks the factory on each call. The dialog does so once, in its constructor, and the list
// whenever FormShow runs.
QStringList RegisteredProcNames()
{
    return TFlowUpdateFactory::Instance()->Names();
}

// A column with a button that runs pick.
void ButtonColumn(TFormBaseCxGrid *form, int column, const std::function<void()> &pick)
{
    // value is a local copy; the new kind reaches the grid through UpdateColumn.
    TGridColumn value = form->Grid()->Column(column);
    value.Kind = TGridColumnKind::Button;
    form->Grid()->UpdateColumn(column, value);
    // The signal covers the whole grid, so the handler compares the clicked column with its own.
    // Column index and pick are captured by copy: call this once the columns are in their final
    // places. With the form as context, the connection ends when the form is destroyed.
    QObject::connect(form->Grid(), &TGridView::columnButtonClicked, form, [=](int clicked, int) {
        if (clicked == column && !form->IsReadOnly())
            Guarded(pick);
    });
}

// Turns a column into a lookup over names. With byIndex the stored value is the position, so for
// names A and B the items are 0 for A and 1 for B, and the order of names must match the stored
// numbers. Without it the name itself is the value. A field that has no column is passed over.
void SetLookupItems(TGridView *grid, const QString &field, const QStringList &names, bool byIndex)
{
    const int column = grid->FindColumn(field);
    if (column < 0)
        return;
    TGridColumn value = grid->Column(column);
    value.Kind = TGridColumnKind::Lookup;
    // FormShow can run again on the same grid; without the clearing, the items would be appended a
    // second time.
    value.Items.clear();
    for (int i = 0; i < names.size(); ++i)
        value.Items << TGridLookupItem{byIndex ? QVariant(i) : QVariant(names.at(i)), names.at(i), -1};
    grid->UpdateColumn(column, value);
}

} // namespace

// --- the dialog ---

TFormKorvelUpdateDlg::TFormKorvelUpdateDlg(QWidget *owner) : TFormBaseDB(owner)
{
    // Two pages are built here. The local lambdas below create a caption and a bound editor in one
    // step; the check boxes have no data field, so AfterOpenEditing fills them and their toggled
    // handlers write them back.
    setWindowTitle(QStringLiteral("Планировщик"));
    auto *pages = new QTabWidget(ClientArea());
    auto *clientLayout = new QVBoxLayout(ClientArea());
    clientLayout->addWidget(pages);
    auto *settings = new QWidget(pages);
    auto *settingsLayout = new QHBoxLayout(settings);
    pages->addTab(settings, QStringLiteral("Настройка"));
    auto *other = new QWidget(pages);
    auto *otherLayout = new QFormLayout(other);
    pages->addTab(other, QStringLiteral("Прочее"));

    // Returns the form layout of the new box. Its parentWidget() is that box, which the other
    // lambdas use as the parent of their editors.
    auto group = [&](const QString &caption, const QString &name) {
        auto *box = new QGroupBox(caption, settings);
        box->setObjectName(name);
        box->setLayout(new QFormLayout);
        settingsLayout->addWidget(box);
        return static_cast<QFormLayout *>(box->layout());
    };
    auto edit = [this](QFormLayout *layout, const QString &caption, const QString &field, bool readOnly = false) {
        auto *editor = new TqrbcxDBEdit(layout->parentWidget());
        // The object name is "ed" plus the field without dots, so "NextProc.Info" would give
        // "edNextProcInfo". Captions such as "Тип" repeat in this dialog, so they cannot tell the
        // editors apart.
        editor->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        editor->SetReadOnly(readOnly);
        layout->addRow(caption, editor);
        return editor;
    };
    auto userPick = [this](QFormLayout *layout, const QString &caption, const QString &field) {
        auto *editor = new TqrbcxDBButtonEdit(layout->parentWidget());
        editor->setObjectName(QStringLiteral("ed") + field);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        // field is captured by copy because the button is pressed long after the caller's string
        // is gone.
        connect(editor->Buttons().first(), &QAction::triggered, this, [this, field] {
            Guarded([&] {
                PickReferenceValueByKey(GetSession(), DatasetHead(), UsersBook, QStringLiteral("Name"), field,
                                        QString(), 0, QString(), QString(), false);
            });
        });
        layout->addRow(caption, editor);
        return editor;
    };
    // A dotted field such as "TypeObject.Name" binds the editor to the name inside the nested
    // object, so the items offered are names and not numbers.
    auto pick = [this](QFormLayout *layout, const QString &caption, const QString &field, const QStringList &items) {
        auto *editor = new TqrbcxDBPickEdit(layout->parentWidget());
        editor->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
        editor->addItems(items);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        layout->addRow(caption, editor);
        return editor;
    };

    QFormLayout *proc = group(QStringLiteral("Процедура"), QStringLiteral("gbProc"));
    userPick(proc, QStringLiteral("Назначить пользователю(группе)"), QStringLiteral("User"));
    pick(proc, QStringLiteral("Тип"), QStringLiteral("Name"), RegisteredProcNames());
    edit(proc, QStringLiteral("Название"), QStringLiteral("NameRus"));
    edit(proc, QStringLiteral("Версия"), QStringLiteral("Version"), true);
    edit(proc, QStringLiteral("Описание"), QStringLiteral("Info"), true);

    QFormLayout *run = group(QStringLiteral("Параметры запуска"), QStringLiteral("gbRun"));
    // Kept because AfterOpenEditing shows or hides this box as a whole. The cast holds since
    // group() made the parent a QGroupBox.
    m_runGroup = static_cast<QGroupBox *>(run->parentWidget());
    pick(run, QStringLiteral("Тип"), QStringLiteral("TypeObject.Name"), KorvelUpdateRunNames());
    edit(run, QStringLiteral("Период (мин)"), QStringLiteral("Minutes"));
    edit(run, QStringLiteral("Дата"), QStringLiteral("DateRun"));
    edit(run, QStringLiteral("Время"), QStringLiteral("TimeRun"));
    auto *path = new TqrbcxDBButtonEdit(m_runGroup);
    path->setObjectName(QStringLiteral("edPath"));
    path->SetDataSource(DatasetHead());
    path->SetDataField(QStringLiteral("Path"));
    connect(path->Buttons().first(), &QAction::triggered, this, [this] {
        // A cancelled file dialog returns an empty string, and the old path then stays. The dialog
        // picks a file here, while the list's column picks a folder.
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Адрес"));
        if (!file.isEmpty())
            Guarded([&] { DatasetHead()->FieldByName(QStringLiteral("Path"))->SetAsString(file); });
    });
    run->addRow(QStringLiteral("Адрес"), path);
    edit(run, QStringLiteral("URL"), QStringLiteral("URL"));
    edit(run, QStringLiteral("Параметры командной строки"), QStringLiteral("Params"));
    edit(run, QStringLiteral("Вес"), QStringLiteral("SortIndex"));
    pick(run, QStringLiteral("Тип"), QStringLiteral("TypeProc.Name"), KorvelUpdateProcKindNames());
    auto *inMain = new QCheckBox(QStringLiteral("Добавить в меню  гл. формы"), m_runGroup);
    inMain->setObjectName(QStringLiteral("cbInMainForm"));
    // The job stores the flag as 1 or 0. Comparing first keeps an unchanged value from marking the
    // record as modified, and the null check covers a toggle while there is no job.
    connect(inMain, &QCheckBox::toggled, this, [this](bool on) {
        Guarded([&] {
            if (Job() && Job()->InMainForm() != (on ? 1 : 0)) {
                Job()->SetInMainForm(on ? 1 : 0);
                MarkModified();
            }
        });
    });
    run->addRow(QString(), inMain);

    QFormLayout *results = group(QStringLiteral("Результаты запуска"), QStringLiteral("gbResults"));
    userPick(results, QStringLiteral("Уведомить о выполнении"), QStringLiteral("UserMessage"));
    auto *next = new TqrbcxDBButtonEdit(results->parentWidget());
    next->setObjectName(QStringLiteral("edNextProc"));
    next->SetDataSource(DatasetHead());
    // The editor displays the next job's Info, while NextProcId is set as its select field.
    // SelectTreeNum is 6112, the tree number of the job list in this file.
    next->SetDataField(QStringLiteral("NextProc.Info"));
    next->SetSelectFieldID(QStringLiteral("NextProcId"));
    next->SelectTreeNum = TFormKorvelUpdate::GetTreeID();
    results->addRow(QStringLiteral("Запустить следующую процедуру"), next);
    edit(results, QStringLiteral("Время последнего выполнения"), QStringLiteral("DateDone"), true);
    edit(results, QStringLiteral("Версия"), QStringLiteral("UpdateVersion"), true);

    auto *mailing = new TqrbDBLookupEdit(other);
    mailing->setObjectName(QStringLiteral("edFlowMailExp"));
    mailing->SetDataSource(DatasetHead());
    mailing->SetDataField(QStringLiteral("FlowMailExpId"));
    SetupMailAddressLookup(mailing);
    otherLayout->addRow(QStringLiteral("Отправить письмо"), mailing);
    auto *onlyError = new QCheckBox(QStringLiteral("Отправлять только в случае ошибок"), other);
    onlyError->setObjectName(QStringLiteral("cbOnlyError"));
    // Works like the check box for the main form's menu: write and mark as modified when the value
    // really differs.
    connect(onlyError, &QCheckBox::toggled, this, [this](bool on) {
        Guarded([&] {
            if (Job() && Job()->OnlyError() != (on ? 1 : 0)) {
                Job()->SetOnlyError(on ? 1 : 0);
                MarkModified();
            }
        });
    });
    otherLayout->addRow(QString(), onlyError);
    auto *send = new QPushButton(QStringLiteral("Отправить"), other);
    send->setObjectName(QStringLiteral("btSendTest"));
    send->setToolTip(QStringLiteral("Отправить тестовое письмо"));
    connect(send, &QPushButton::clicked, this, [this] { Guarded([this] { SendTestMail(); }); });
    otherLayout->addRow(QString(), send);
}

// Gives null when there is no working copy or when it is of another class, so callers test the
// result before using it.
TpdKorvelUpdate *TFormKorvelUpdateDlg::Job() const
{
    return dynamic_cast<TpdKorvelUpdate *>(WorkingCopy());
}

void TFormKorvelUpdateDlg::AfterOpenEditing()
{
    TFormBaseDB::AfterOpenEditing();
    // The check boxes are not bound to the dataset, so the job's values are put into them each
    // time editing opens.
    if (TpdKorvelUpdate *job = Job()) {
        if (auto *inMain = findChild<QCheckBox *>(QStringLiteral("cbInMainForm"))) {
            // Blocks toggled during the loading, so showing a record cannot write to it. Otherwise
            // a stored value of 2, shown as unchecked, could be turned into 0 if the box had been
            // checked for the record before.
            const QSignalBlocker block(inMain);
            inMain->setChecked(job->InMainForm() == 1);
        }
        if (auto *onlyError = findChild<QCheckBox *>(QStringLiteral("cbOnlyError"))) {
            const QSignalBlocker block(onlyError);
            onlyError->setChecked(job->OnlyError() == 1);
        }
    }
    IBrowserServices *services = BrowserServices();
    // An administrator passes at once. Anyone else needs the browser services, a tree node and
    // administrator rights on that node; the checks run in this order so that neither pointer is
    // used while null.
    const bool runSettings = IsAdministrator() || (services && TreeNode() && services->IsTreeNodeAdmin(TreeNode()));
    m_runGroup->setVisible(runSettings);
    // The dialog is 725 wide with the run settings and 360 without them; the height is kept.
    resize(runSettings ? 725 : 360, height());
}

void TFormKorvelUpdateDlg::SendTestMail()
{
    // The mailing list and the job's name come from the working copy. Without a job nothing is
    // sent, and the success message depends on the result of SendJobTestMail.
    TpdKorvelUpdate *job = Job();
    if (!job)
        return;
    if (SendJobTestMail(GetSession()->Context(), job->FlowMailExpId(), job->NameRus(), true))
        ShowMsg(QStringLiteral("Успешно отправлено"));
}

// --- the list ---

TFormKorvelUpdate::TFormKorvelUpdate(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdKorvelUpdate::Class());
    ListController().SetListClass(&TpdKorvelUpdateList::Class());
    setWindowTitle(QStringLiteral("Планировщик"));
    // The two dotted fields belong to the next job, not to the listed one, and are declared before
    // the columns below refer to them.
    DeclareListFields(ListController().Dataset(), &TpdKorvelUpdate::staticMetaObject,
                      {QStringLiteral("NextProc.NameRus"), QStringLiteral("NextProc.Name")});
    TGridView *grid = Grid();
    // Adds just the bands that are lacking, so a grid that already has one or two keeps them; the
    // loop below then sets both captions.
    while (grid->BandCount() < 2)
        grid->AddBand(TGridBand{});
    for (int i = 0; i < 2; ++i) {
        TGridBand band = grid->Band(i);
        band.Caption = i == 0 ? QStringLiteral("Процедура") : QStringLiteral("Описание");
        grid->SetBand(i, band);
    }
    // The columns in the order they are added. Band 1 is hidden from users who are not
    // administrators in FormShow, so the band number here also decides who sees a column.
    const struct
    {
        const char *caption, *field;
        int band;
        bool visible;
    } columns[] = {
        {"Наименование", "NameRus", 0, true},
        {"Запуск", "TypeObject", 0, true},
        {"Период (мин)", "Minutes", 0, true},
        {"Дата", "DateRun", 0, true},
        {"Время запуска", "TimeRun", 0, true},
        {"Уведомить", "UserMessage", 0, true},
        {"Выполнено", "DateDone", 0, true},
        {"Описание", "Info", 0, true},
        {"Запустить след.", "NextProc.NameRus", 0, true},
        {"След.", "NextProc.Name", 0, true},
        {"Процедура", "Name", 1, true},
        {"Версия выполнения", "UpdateVersion", 1, true},
        {"Версия", "Version", 1, true},
        {"Изменено", "ChangeTime", 1, false},
        {"Владелец", "Owner", 1, false},
        {"URL", "URL", 1, true},
        {"Пользователь", "User", 1, true},
        {"Адрес", "Path", 1, true},
        {"Параметры", "Params", 1, true},
        {"Вес", "SortIndex", 1, true},
        {"Тип", "TypeProc", 1, true},
    };
    for (const auto &def : columns) {
        const QString field = QString::fromLatin1(def.field);
        // Moving to a band can change the column's position, so it is looked up again by field
        // name before its flags are set.
        grid->MoveColumn(AddDesignedColumn(QString::fromUtf8(def.caption), field), def.band);
        const int placed = grid->FindColumn(field);
        TGridColumn value = grid->Column(placed);
        value.Visible = def.visible;
        // Info cannot be edited in the grid; the other columns keep the read-only state they were
        // created with.
        value.ReadOnly = value.ReadOnly || field == QLatin1String("Info");
        grid->UpdateColumn(placed, value);
    }
    // Returns a handler that owns its copy of the field name, so it stays usable after this
    // constructor has ended.
    auto pickUser = [this](const QString &field) {
        return [this, field] {
            PickReferenceValueByKey(GetSession(), ListController().GridDataSet(), UsersBook, QStringLiteral("Name"),
                                    field, QString(), 0, QString(), QString(), false);
        };
    };
    ButtonColumn(this, grid->FindColumn(QStringLiteral("UserMessage")), pickUser(QStringLiteral("UserMessage")));
    ButtonColumn(this, grid->FindColumn(QStringLiteral("User")), pickUser(QStringLiteral("User")));
    // The next job is chosen by this list's own tree number. NextProcId is the key field, and the
    // two fields joined by a semicolon are the ones the columns above show.
    PickOnGridButton(this, grid->FindColumn(QStringLiteral("NextProc.NameRus")), GetTreeID(),
                     QStringLiteral("NextProcId"), QStringLiteral("NextProc.NameRus;NextProc.Name"));
    ButtonColumn(this, grid->FindColumn(QStringLiteral("Path")), [this] {
        QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Адрес"));
        if (folder.isEmpty())
            return;
        // The stored folder ends with a separator: a root such as "C:/" stays as it is, and a path
        // without one at the end gets a backslash.
        if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('\\');
        ListController().GridDataSet()->FieldByName(QStringLiteral("Path"))->SetAsString(folder);
    });

    m_sideBar = new QListWidget(this);
    m_sideBar->setObjectName(QStringLiteral("nbProc"));
    m_sideBar->setToolTip(QStringLiteral("Процедуры"));
    for (const auto &item : SideBarItems) {
        // Passing the list as parent appends the entry, so rows follow the table's order, which
        // ChooseKind relies on.
        auto *entry = new QListWidgetItem(QString::fromUtf8(item.caption), m_sideBar);
        if (item.kind != 0)
            entry->setToolTip(QStringLiteral("Направленные для выполнения"));
    }
    m_sideBar->setMaximumWidth(140);
    if (auto *splitter = qobject_cast<QSplitter *>(GridPanel()))
        splitter->insertWidget(0, m_sideBar);
    // Connected after the rows are added. ChooseKind writes to m_message, which is created just
    // below, so no row may be selected between here and there.
    connect(m_sideBar, &QListWidget::currentRowChanged, this, [this](int row) { Guarded([&] { ChooseKind(row); }); });
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lbMessage"));
    if (auto *layout = qobject_cast<QVBoxLayout *>(ClientArea()->layout()))
        layout->insertWidget(1, m_message);

    m_run = new QAction(QStringLiteral("Выполнить"), this);
    m_run->setObjectName(QStringLiteral("aRun"));
    m_run->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // The shortcut works while the focus is in this form or one of its children. For that the
    // action must also be added to the form itself, as the next call does.
    m_run->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_run);
    connect(m_run, &QAction::triggered, this, [this] { Guarded([this] { RunExecute(); }); });
    if (ToolButtonsPanel())
        ToolButtonsPanel()->addAction(m_run);
    if (MainMenu())
        MainMenu()->addAction(m_run);
    // With no current object, as in an empty list, the view command does nothing.
    OnViewRecord = [this] {
        if (ListController().CurrentObject())
            Operations()->ViewRecord();
    };
}

// Defined here and not in the header, where TOperationsDlg is only declared: destroying the
// unique_ptr needs the complete type.
TFormKorvelUpdate::~TFormKorvelUpdate() = default;

// Replaces how the list is created and how records are edited and inserted. It reaches the form's
// private members, such as m_kind and Operations(), through Owner().
class TFormKorvelUpdate::TBehaviour : public TFormBehaviour<TFormKorvelUpdate, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // Every job of the side bar's kind (0: all kinds), whoever it is for.
    TPDList *CreateDefaultList() override;
    void EditRecord() override;
    // A copy does nothing.
    void InsertRecord(bool copy) override;
};

std::unique_ptr<TListBehaviour> TFormKorvelUpdate::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormKorvelUpdate::TBehaviour::CreateDefaultList()
{
    // m_kind is read at the moment of the call, so a new choice in the side bar counts from the
    // next list built here. It starts at 0, which means every kind.
    return TpdKorvelUpdateList::CreateForUser(List().Session(), false, Owner().m_kind);
}

void TFormKorvelUpdate::TBehaviour::EditRecord()
{
    ListEditCommand(&Owner(), Owner().Operations());
}

void TFormKorvelUpdate::TBehaviour::InsertRecord(bool copy)
{
    // A job is not copied.
    if (!copy)
        ListInsertCommand(&Owner(), Owner().Operations(), false);
}

void TFormKorvelUpdate::FormShow()
{
    TFormBaseDBGrid::FormShow();
    // TypeObject and TypeProc hold numbers, so their items are keyed by position; Name holds the
    // procedure's name and is keyed by that text.
    SetLookupItems(Grid(), QStringLiteral("TypeObject"), KorvelUpdateRunNames(), true);
    SetLookupItems(Grid(), QStringLiteral("Name"), RegisteredProcNames(), false);
    SetLookupItems(Grid(), QStringLiteral("TypeProc"), KorvelUpdateProcKindNames(), true);
    // Only administrators see how a job is set up.
    if (!IsAdministrator() && Grid()->BandCount() > 1) {
        // Hides the band as a whole, and the columns' own Visible flags stay untouched. The band
        // is changed as a copy and written back with SetBand.
        TGridBand band = Grid()->Band(1);
        band.Visible = false;
        Grid()->SetBand(1, band);
    }
}

TOperationsDlg *TFormKorvelUpdate::Operations()
{
    // View, edit and insert come through here, so they share m_operations and open the same dialog
    // class.
    return ListOperations(m_operations, this, TFormKorvelUpdateDlg::Class());
}

void TFormKorvelUpdate::ChooseKind(int item)
{
    // Qt reports row -1 when the list has no current row. That and anything past the table's end
    // is ignored, leaving kind, label and list as they were.
    if (item < 0 || item >= int(std::size(SideBarItems)))
        return;
    // The kind must be set before the refresh, because CreateDefaultList reads it.
    m_kind = SideBarItems[item].kind;
    m_message->setText(QString::fromUtf8(SideBarItems[item].caption));
    RefreshExecute();
}

void TFormKorvelUpdate::RunExecute()
{
    // The selected jobs (the selection cleared afterwards), else the
    // current one.
    ListController().ForEachSelected(
        QVariant(), false,
        [](TPDObject *object, const QVariant &) {
            // Objects of another class are skipped by the cast.
            if (auto *job = dynamic_cast<TpdKorvelUpdate *>(object))
                job->Run();
        },
        false);
    // Reopening comes after the runs, so the list is read anew with whatever the jobs changed.
    m_message->setText(QStringLiteral("Выполнено"));
    ListController().Reopen();
}

void RegisterJobsForms()
{
    // The two lookups let a repeated call pass without registering the list form or the dialog
    // twice.
    if (!FindFormClass(QStringLiteral("TFormKorvelUpdate")))
        RegisterFormClass(TFormKorvelUpdate::Class(), QStringLiteral("Планировщик"));
    if (!FindDialogForm(QStringLiteral("TFormKorvelUpdateDlg"), true))
        RegisterDialogForm(TFormKorvelUpdateDlg::Class(), QStringLiteral("Планировщик"));
    // The number 6112 is written out here and must stay equal to TFormKorvelUpdate::GetTreeID(),
    // which the pickers for the next job use. As with the export forms, the first argument is its
    // negative.
    RegisterSchemaScript(QStringLiteral("flow.forms.jobs"), 269,
                         TreeNodeInsertSQL(-6112, AdministrationFolderID, QStringLiteral("Планировщик"),
                                           TFormKorvelUpdate::GetPackageName(), QStringLiteral("TFormKorvelUpdate"),
                                           6112, 6112));
}
