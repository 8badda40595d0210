/*
 * Builds the administrator's list of business processes and the dialog that edits one of them, and
 * registers both. The list turns its list number and filter value into a query, hands add, edit,
 * copy and view to a runner that opens the dialog, and moves processes to and from a Windows-1251
 * text file. The dialog edits a working copy: the head editors write through the head dataset,
 * while the tab frames show entry lists taken from that copy. OpenEditing must bind those lists
 * before the frames are used, and the destructor detaches them again. The pickers depend on each
 * other: tree node first, then PD class, then form.
 */
#include "process/flow_process_forms.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "editors/qrb_base.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "process/flow_choose_process.h"
#include "model/flow_pd_update.h"
#include "model/flow_process.h"
#include "process/flow_process_entries.h"
#include "process/flow_process_frames.h"
#include "form_dialogs.h"
#include "form_operations.h"
#include "form_registry.h"
#include "form_services.h"
#include "grid/grid_view.h"
#include "record_dataset.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "shell_tree.h"
#include "sql/sql_object.h"
#include "txt/fw_codepage.h"
#include "fw_unit_of_work.h"

#include <QAction>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString ListCaption = QStringLiteral("Бизнес процессы");
const QString DialogCaption = QStringLiteral("Бизнес операция");

// The flow module's own folder of the task tree, beside "Справочники".
constexpr qint64 ProcessesFolderID = -1000500;

// A button editor whose button runs the dialog's own picker.
class TOwnPickEdit : public TqrbcxDBButtonEdit
{
public:
    // The arguments of the pick are dropped on purpose: the dialog's picker reads what it needs
    // from the working copy and writes the chosen value into the head dataset itself.
    TOwnPickEdit(QWidget *parent, std::function<void()> pick) : TqrbcxDBButtonEdit(parent)
    {
        m_hook = [pick](const TReferencePickArgs &) { pick(); };
    }

protected:
    const TReferencePickHook &PickHook() const override { return m_hook; }

private:
    // PickHook hands this out by reference, so it has to live as long as the editor and cannot be
    // a local built on each call.
    TReferencePickHook m_hook;
};

// The identifiers of a comma-separated list, written back as numbers only.
QString IdentifierList(const QString &text)
{
    // "5,,9" gives the parts 5 and 9, because empty parts are skipped. A part that is not a
    // number, a lone blank included, raises an exception instead of reaching the SQL text.
    QStringList ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = part.trimmed().toDouble(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Неверный список идентификаторов: ") + text);
        Q_UNUSED(value);
        ids << IDToStr(StrToID(part.trimmed()));
    }
    // An empty list becomes "0", since the caller puts the result between brackets and "ID in ()"
    // is not valid SQL.
    return ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
}

// A process text line that code page 1251 cannot carry names its key.
void CheckEncodable(TpdProcessIn *process, const QString &block)
{
    // Works line by line so that the message can name the field at fault. ExportToFile calls this
    // for each block before it opens the file, which is what makes the closing words of the
    // message true.
    for (const QString &line : block.split(QStringLiteral("\r\n"))) {
        bool ok = true;
        // Only the flag matters here; the converted bytes are dropped, and the export converts the
        // whole text again when it writes.
        ToCp1251(line, &ok);
        if (ok)
            continue;
        // The key is what stands before the first equals sign: "Name=abc" gives "Name". A line
        // without that sign is named whole.
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        throw Exception(QStringLiteral("Бизнес-процесс ") + process->Kod() + QStringLiteral(": поле ") + key +
                        QStringLiteral(" содержит символы, которых нет в кодировке Windows-1251. Файл не записан."));
    }
}

// One tab of the process dialog: Name becomes the page's "pageName" property, Caption is the UTF-8
// tab text, and Topic is the help page that HelpAddress appends.
struct TPageDef
{
    const char *Name;
    const char *Caption;
    const char *Topic;
};

// The position is the tab index. The order must match the frames array in the dialog's
// constructor, and the count of seven is repeated there in the loop and in HelpAddress as the
// upper bound 6, so a new page means changing all three places.
const TPageDef PageDefs[] = {
    {"tabOpen", "Процедуры открытия", "OpenProc.html"},
    {"tabClose", "Закрытия", "CloseProc.html"},
    {"tabExport", "Экспорта", "ExportProc.html"},
    {"tabCheck", "Проверки", "CheckProc.html"},
    {"tabPrint", "Печатные формы", "PrintProc.html"},
    {"tbTimer", "Процедуры таймера", "TimerProc.html"},
    {"tbUpdateProc", "Поцедуры изменения", "UpdateProc.html"},
};

} // namespace

// --- TFormProcessIn ---

TFormProcessIn::TFormProcessIn(QWidget *owner)
    : TFormProcessIn(owner, &TpdProcessIn::Class(), &TpdProcessInList::Class())
{}

// Derived lists come in here with their own process and list classes; the public constructor
// passes the engine's. Everything set up below, columns and menu commands alike, is therefore
// shared by them.
TFormProcessIn::TFormProcessIn(QWidget *owner, const TPDClass *processClass, const TPDListClass *listClass)
    : TFormBaseCxGridNSI(owner, processClass, listClass, nullptr)
{
    setWindowTitle(ListCaption);
    TGridView *grid = Grid();
    // Bands 0 (the list's own) and 1 ("Описание", hidden) come with the reference-book list.
    for (const QString &caption : {QStringLiteral("Настройка"), QStringLiteral("Задача")}) {
        // With bands 0 and 1 already present, these two become 2 and 3, the numbers used in the
        // Band column of the table below. Both start hidden, so their columns stay out of sight
        // until the band is shown, even those marked visible.
        TGridBand band;
        band.Caption = caption;
        band.Visible = false;
        grid->AddBand(band);
    }
    // A width of 0 means that the column keeps the width AddDesignedColumn gave it. Field is also
    // the key by which the column is found again after it has moved.
    const struct
    {
        const char *Caption;
        const char *Field;
        int Band;
        bool Visible;
        int Width;
    } columns[] = {
        {"Название", "Name", 0, true, 250},
        {"Нумератор", "SequenceName", 0, true, 32},
        {"Создания", "ProcCreate", 0, false, 32},
        {"Импорта", "ProcImport", 0, false, 32},
        {"Номер по ссылке", "Tree.Num", 0, false, 0},
        {"Состояние", "ConditionID", 2, true, 0},
        {"Узел дерева", "TreeNum", 2, true, 0},
        {"Форма", "Form", 2, true, 32},
        {"Тип процесса", "FlowTypeShortName", 2, true, 100},
        {"PD класс", "PDSClass", 2, true, 0},
        {"Краткое наим.", "TaskShortName", 3, true, 0},
        {"Наименование", "TaskName", 3, true, 250},
    };
    for (const auto &def : columns) {
        const int column = AddDesignedColumn(QString::fromUtf8(def.Caption), QString::fromLatin1(def.Field));
        grid->MoveColumn(column, def.Band);
        // The column is looked up by field after the move, so nothing relies on the index from
        // before it. The value is a copy: changes to it take effect only through UpdateColumn.
        TGridColumn value = grid->Column(grid->FindColumn(QString::fromLatin1(def.Field)));
        value.Visible = def.Visible;
        if (def.Width > 0)
            value.Width = def.Width;
        grid->UpdateColumn(grid->FindColumn(QString::fromLatin1(def.Field)), value);
    }
    OnViewRecord = [this] { ViewExecute(); };

    // Makes one menu command. The action belongs to the form and is returned even when there is no
    // main menu, so the action accessors are set in either case.
    auto add = [this](const QString &name, const QString &caption, void (TFormProcessIn::*slot)()) {
        auto *action = new QAction(caption, this);
        action->setObjectName(name);
        // The slot runs inside Guarded, so the export and import code may simply throw to report a
        // failure.
        connect(action, &QAction::triggered, this, [this, slot] { Guarded([&] { (this->*slot)(); }); });
        if (MainMenu())
            MainMenu()->addAction(action);
        return action;
    };
    m_delAll = add(QStringLiteral("pmDelAll"), QStringLiteral("Удалить все"), &TFormProcessIn::DeleteAllClick);
    m_export = add(QStringLiteral("pmExportToFile"), QStringLiteral("Экспортировать в файл"),
                   &TFormProcessIn::ExportToFileClick);
    m_import = add(QStringLiteral("btLoadFromFile"), QStringLiteral("Импортировать из файла"),
                   &TFormProcessIn::ImportFromFileClick);
}

// Defined here and not in the header, where TOperationsDlg is only declared: the unique_ptr needs
// the complete type to delete it.
TFormProcessIn::~TFormProcessIn() = default;

void TFormProcessIn::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
}

const TFormClass &TFormProcessIn::GetDialogClass() const
{
    return TFormFlowProcessInDlg::Class();
}

// The dialog's OpenEditing reads this value when a process is added: if it is a list, its first
// element is taken as the tree node of the new process. List 16 is the list of one node, so its
// filter value is passed on as it stands.
QVariant TFormProcessIn::OperationsValue() const
{
    if (ListController().ListNumber == 16)
        return GridParams() ? GridParams()->FilterValue : QVariant();
    return QVariantList{0, QString()};
}

// The runner is kept between calls, but its value is set afresh each time, because the list number
// and filter may have changed since the last command. Commands should therefore come through here
// and not use m_operations directly.
TOperationsDlg *TFormProcessIn::Operations()
{
    TOperationsDlg *operations = ListOperations(m_operations, this, GetDialogClass());
    operations->Value = OperationsValue();
    return operations;
}

// Connects the grid's commands to the form: list numbers become queries, while edit and insert go
// to the operations runner and so to the dialog named by GetDialogClass.
class TFormProcessIn::TBehaviour : public TFormBehaviour<TFormProcessIn, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // Lists 1 and 13 to 20 through the process finders.
    TPDList *CreateNumberedList() override;
    void EditRecord() override;
    void InsertRecord(bool copy) override;
};

std::unique_ptr<TListBehaviour> TFormProcessIn::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// The shape of the filter value depends on the list number: lists 14, 15 and 17 take an array, 16
// takes an array or a single value, and the others handled here take a single value. Numbers not
// handled here fall through to the reference-book list.
TPDList *TFormProcessIn::TBehaviour::CreateNumberedList()
{
    TDMSession *session = List().Session();
    const QVariant value = List().Params() ? List().Params()->FilterValue : QVariant();
    const QVariantList values = value.toList();
    // The list's own class: a module's processes load with their settings.
    const TPDClass *processClass = Owner().ListController().ObjectClass();
    // An index past the end yields an empty string, so a filter array that is too short does not
    // fail here but searches with empty values.
    auto text = [&](int index) { return values.value(index).toString(); };
    auto byProperty = [&](const QString &property, const QVariant &wanted) {
        return TPDList::CreateByFilterValues<TpdProcessInList>(session, {wanted}, property, processClass);
    };
    switch (List().ListNumber) {
    case 1: return CreateServiceProcesses(session, value);
    case 13: return TpdProcessInList::CreateByTreeNum(session, value.toInt());
    case 14:
        return TpdProcessInList::CreateByTreeClassForm(session, values.value(0).toInt(), text(1), text(2),
                                                       WhereCondition());
    case 15: return TpdProcessInList::CreateByClassAndForm(session, text(0), text(1));
    case 16:
        // The node of an array is its first element.
        return byProperty(QStringLiteral("TreeID"),
                          QVariant::fromValue(IDFromValue(values.isEmpty() ? value : values.value(0))));
    // The first element is a comma-separated list of classes, the second a tree number: ("A,B",
    // 1021) searches for classes A and B with the number 1021.
    case 17:
        return TpdProcessInList::CreateByClassesAndTree(session, text(0).split(QLatin1Char(','), Qt::SkipEmptyParts),
                                                        text(1).toInt());
    case 18: return byProperty(QStringLiteral("PDSClass"), value);
    case 19: return TpdProcessInList::CreateByPDClass(session, value.toString());
    case 20:
        // Identifiers only: the list is written into the condition.
        return TPDList::CreateByFilter<TpdProcessInList>(
            session, QStringLiteral(" ID in (") + IdentifierList(value.toString()) + QLatin1Char(')'), processClass);
    default: return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
    }
}

void TFormProcessIn::TBehaviour::EditRecord()
{
    ListEditCommand(&Owner(), Owner().Operations());
}

void TFormProcessIn::TBehaviour::InsertRecord(bool copy)
{
    ListInsertCommand(&Owner(), Owner().Operations(), copy);
}

void TFormProcessIn::ViewExecute()
{
    if (ListController().CurrentObject())
        Operations()->ViewRecord();
}

void TFormProcessIn::DeleteAllClick()
{
    TPDList *list = ListController().LoadedList();
    if (!list)
        return;
    // The No button is the default, so pressing Enter by habit deletes nothing.
    if (FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Удалить все бизнес-процессы?"), TMsgKind::Confirmation,
                mbYes | mbNo, mbNo) == mrYes) {
        // Counting down keeps the indexes still to come valid if a deletion shortens the list:
        // with three rows the order is 2, 1, 0.
        for (int i = list->GetCount() - 1; i >= 0; --i) {
            // A process that cannot be marked stays; the others go.
            try {
                list->DeleteAt(i);
            } catch (const Exception &) {}
        }
    }
    RunSave(GetSession(), ListController().AutoCommit(), [list] { list->SaveAll(); });
    RefreshExecute();
}

void TFormProcessIn::ExportToFileClick()
{
    const QString file = ProcessFileDialogs().SaveFile(this, QString(), QString());
    if (!file.isEmpty())
        ExportToFile(file);
}

void TFormProcessIn::ImportFromFileClick()
{
    const QString file = ProcessFileDialogs().OpenFile(this, QString(), QString());
    if (!file.isEmpty())
        ImportFromFile(file);
}

// Builds the whole text in memory, one block per process in order of code, and touches the disk
// only once every block has passed the encoding check. Without a loaded list nothing is written.
void TFormProcessIn::ExportToFile(const QString &fileName)
{
    TPDList *list = ListController().LoadedList();
    if (!list)
        return;
    list->Sort(QStringLiteral("Kod"));
    QString text;
    for (int i = 0; i < list->GetCount(); ++i) {
        // The cast is unchecked: it relies on the list holding TpdProcessIn or a class derived
        // from it.
        auto *process = static_cast<TpdProcessIn *>(list->GetItem(i));
        QString block;
        process->SaveToText(true, block);
        CheckEncodable(process, block);
        text += block;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an earlier export under the same name intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(ToCp1251(text)) < 0 || !file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
    // The sort above rearranged the very list the grid shows, so it is opened anew.
    ListController().Reopen();
}

// The file is a run of blocks, one per process, divided by empty lines. The lines "a", "b", "",
// "c" make two blocks, a with b, and c. If the second of three blocks fails, the first stays
// saved, the third is not read, and the exception goes on to the caller.
void TFormProcessIn::ImportFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
    QStringList lines = FromCp1251(file.readAll()).split(QLatin1Char('\n'));
    // Splitting at the line feed and then dropping one carriage return accepts both Windows and
    // Unix line ends. A leftover carriage return would also keep an empty line from being seen as
    // the end of a block.
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (TPDList *list = ListController().LoadedList())
        list->Sort(QStringLiteral("Kod"));

    TDMSession *session = GetSession();
    // With AutoCommit the import opens one transaction for the whole file; otherwise the guard
    // stays empty and nothing is committed here.
    std::optional<TTransactionGuard> transaction;
    if (ListController().AutoCommit())
        transaction.emplace(session);
    QStringList block;
    // Reads the collected lines as one process. An empty block returns at once, so several empty
    // lines in a row, or one at the end of the file, do no harm.
    auto readBlock = [&] {
        if (block.isEmpty())
            return;
        // The reader takes a block as it stands in the file: ended by an empty line.
        block << QString();
        // Created through the list's own class, so a derived list imports its own kind of process.
        // The pointer owns the object, and the save scope declared after it ends first, while the
        // object still exists.
        TFWPtr<TPDObject> object(ListController().ObjectClass()->Create(session));
        auto *process = static_cast<TpdProcessIn *>(object.get());
        int index = 0;
        // A block that fails leaves nothing of itself behind.
        TSaveScope scope(session);
        process->LoadFromText(block, index, TObjectID());
        // Reached only if the load did not throw; without this call the scope takes back what the
        // block had saved.
        scope.Done();
        block.clear();
    };
    try {
        for (const QString &line : std::as_const(lines)) {
            if (line.isEmpty())
                readBlock();
            else
                block << line;
        }
        // The last block, when the file ends without an empty line.
        readBlock();
    } catch (...) {
        // The blocks read before the failing one stay saved.
        if (transaction)
            transaction->Commit();
        throw;
    }
    if (transaction)
        transaction->Commit();
    RefreshExecute();
}

// --- TFormFlowProcessInDlg ---

TFormFlowProcessInDlg::TFormFlowProcessInDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(DialogCaption);
    setObjectName(QStringLiteral("FormFlowProcessInDlg"));
    auto *layout = new QVBoxLayout(ClientArea());
    m_group = new QGroupBox(QStringLiteral("Общее"), ClientArea());
    m_group->setObjectName(QStringLiteral("gbCommon"));
    layout->addWidget(m_group);
    auto *grid = new QGridLayout(m_group);
    // Shared by the helpers below, each of which takes one row, so the order of the calls is the
    // order on the screen.
    int row = 0;
    auto place = [&](const QString &caption, QWidget *editor) {
        auto *label = new QLabel(caption, m_group);
        label->setBuddy(editor);
        grid->addWidget(label, row, 0);
        grid->addWidget(editor, row, 1);
        ++row;
    };
    // The object name matters beyond looks: Editor and Check find the controls by it.
    auto edit = [&](const QString &name, const QString &caption, const QString &field, TqrbDBEdit *editor) {
        editor->setObjectName(name);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        place(caption, editor);
        return editor;
    };
    // Shows one field and stores another: "edpTree" displays TreeNum, while the choice from book
    // 1002 sets TreeID.
    auto book = [&](const QString &name, const QString &caption, const QString &shown, const QString &idField,
                    int bookNum) {
        auto *editor = new TqrbcxDBButtonEdit(m_group);
        editor->SelectTreeNum = bookNum;
        editor->SetSelectFieldID(idField);
        editor->SetSelectFieldRefresh(QStringLiteral("1"));
        return edit(name, caption, shown, editor);
    };
    // For fields whose book must be filtered by other fields of the process, which a fixed book
    // number cannot express; the button runs a method of the dialog instead.
    auto own = [&](const QString &name, const QString &caption, const QString &field,
                   void (TFormFlowProcessInDlg::*pick)()) {
        TqrbDBEdit *editor = NewOwnPickEdit(m_group, [this, pick] { (this->*pick)(); });
        return edit(name, caption, field, editor);
    };
    auto check = [&](const QString &name, const QString &caption, const QString &field) {
        auto *box = new TqrbcxDBCheckEdit(m_group);
        box->setObjectName(name);
        box->setText(caption);
        box->SetDataSource(DatasetHead());
        box->SetDataField(field);
        grid->addWidget(box, row++, 1);
    };
    edit(QStringLiteral("edKod"), QStringLiteral("Код"), QStringLiteral("Kod"), new TqrbcxDBEdit(m_group));
    edit(QStringLiteral("edName"), QStringLiteral("Название"), QStringLiteral("Name"), new TqrbcxDBEdit(m_group));
    book(QStringLiteral("edpTree"), QStringLiteral("Узел дерева"), QStringLiteral("TreeNum"), QStringLiteral("TreeID"),
         1002);
    book(QStringLiteral("edpTaskName"), QStringLiteral("Задача"), QStringLiteral("TaskName"), QStringLiteral("TaskID"),
         19003);
    book(QStringLiteral("edpType"), QStringLiteral("Тип процесса"), QStringLiteral("FlowTypeName"),
         QStringLiteral("FlowTypeId"), 1001);
    book(QStringLiteral("edpSequence"), QStringLiteral("Нумератор"), QStringLiteral("SequenceName"),
         QStringLiteral("SequenceID"), 6040);
    own(QStringLiteral("edpPD"), QStringLiteral("PD класс"), QStringLiteral("PDSClass"),
        &TFormFlowProcessInDlg::PickPDClass);
    own(QStringLiteral("edpForm"), QStringLiteral("Форма"), QStringLiteral("Form"), &TFormFlowProcessInDlg::PickForm);
    check(QStringLiteral("cbNotClose"), QStringLiteral("Не закрывать документ"), QStringLiteral("NotClose"));
    check(QStringLiteral("cbIsLoged"), QStringLiteral("Вести лог"), QStringLiteral("IsLoged"));
    // These two editors are created and bound like the others but kept hidden, so they can still
    // be reached by name.
    for (auto [name, caption, field, pick] :
         {std::tuple{"edpProcCreate", "Создания", "ProcCreate", &TFormFlowProcessInDlg::PickProcCreate},
          std::tuple{"edpProcImport", "Импорта", "ProcImport", &TFormFlowProcessInDlg::PickProcImport}}) {
        TqrbDBEdit *editor =
            own(QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(field), pick);
        editor->setVisible(false);
        // The row counter has already moved on, so the label is one row back: "edpProcCreate" is
        // placed in row 10, the counter becomes 11, and the label is at row 10, column 0.
        grid->itemAtPosition(row - 1, 0)->widget()->setVisible(false);
    }
    check(QStringLiteral("edIsMarkDelete"), QStringLiteral("Помечать на удаление"), QStringLiteral("IsMarkDelete"));
    check(QStringLiteral("edIsAuto"), QStringLiteral("Авто"), QStringLiteral("IsAuto"));

    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("pcProc"));
    layout->addWidget(m_pages, 1);
    m_open = TFrameBasecxGrid::Create<TFrameFlowProc>(m_pages);
    m_open->setObjectName(QStringLiteral("FrameFlowProcOpen"));
    m_close = TFrameBasecxGrid::Create<TFrameFlowProc>(m_pages);
    m_close->setObjectName(QStringLiteral("FrameFlowProcClose"));
    m_export = TFrameBasecxGrid::Create<TFrameFlowProcOut>(m_pages);
    m_export->setObjectName(QStringLiteral("FrameFlowProcExport"));
    m_check = TFrameBasecxGrid::Create<TFrameFlowProcCheck>(m_pages);
    m_check->setObjectName(QStringLiteral("FrameFlowProcCheck"));
    m_report = TFrameBasecxGrid::Create<TFrameFlowReport>(m_pages);
    m_report->setObjectName(QStringLiteral("FrameFlowReport"));
    m_report->FileFilter = QStringLiteral("*.frf|*.frf|*.fr3|*.fr3");
    m_timer = TFrameBasecxGrid::Create<TFrameFlowUpdate>(m_pages);
    m_timer->setObjectName(QStringLiteral("FrameFlowUpd"));
    m_update = TFrameBasecxGrid::Create<TFrameFlowProcUpdate>(m_pages);
    m_update->setObjectName(QStringLiteral("FrameFlowProcUpdate"));
    // Same order as PageDefs, since the loop pairs the two by index.
    QWidget *frames[] = {m_open, m_close, m_export, m_check, m_report, m_timer, m_update};
    for (int i = 0; i < 7; ++i) {
        const int index = m_pages->addTab(frames[i], QString::fromUtf8(PageDefs[i].Caption));
        m_pages->widget(index)->setProperty("pageName", QString::fromLatin1(PageDefs[i].Name));
    }
}

// The order of destruction makes this necessary: m_links goes right after this body, but the
// frames are child widgets and live until the base class is destroyed. Left bound, they would
// point at a freed list in between.
TFormFlowProcessInDlg::~TFormFlowProcessInDlg()
{
    // The frames show lists of the working copy and of this dialog.
    for (TFrameBasecxGrid *frame :
         std::initializer_list<TFrameBasecxGrid *>{m_open, m_close, m_export, m_check, m_report, m_timer, m_update})
        frame->SetList(nullptr);
}

// TOwnPickEdit is local to this unit; through this method derived dialogs can make such editors
// too.
TqrbDBEdit *TFormFlowProcessInDlg::NewOwnPickEdit(QWidget *parent, std::function<void()> pick)
{
    return new TOwnPickEdit(parent, std::move(pick));
}

// Null when there is no working copy or it is of another class, so callers test the result before
// using it.
TpdProcessIn *TFormFlowProcessInDlg::Process() const
{
    return dynamic_cast<TpdProcessIn *>(WorkingCopy());
}

TqrbDBEdit *TFormFlowProcessInDlg::Editor(const QString &name) const
{
    return findChild<TqrbDBEdit *>(name);
}

TqrbDBCheckEdit *TFormFlowProcessInDlg::Check(const QString &name) const
{
    return findChild<TqrbDBCheckEdit *>(name);
}

// Does not close and open the dataset, whatever the name suggests: it makes sure the head is in
// edit mode and refreshes the editors. On an inactive dataset it does nothing.
void TFormFlowProcessInDlg::ReopenHead()
{
    TDataSet *head = DatasetHead();
    if (!head->Active())
        return;
    if (!head->IsEditing())
        head->Edit();
    RefreshEditFields(this, head, QStringLiteral("1"), false, QString());
}

// The base class comes first, because the working copy and head dataset are used right after it.
// Then a preset tree node is applied, and last the frames are bound to the entry lists of the
// copy.
void TFormFlowProcessInDlg::OpenEditing()
{
    TFormBaseDB::OpenEditing();
    TpdProcessIn *process = Process();
    if (!process)
        return;
    const QVariant param = GetParamValue();
    // Only a new process takes its node from the parameter; an existing one keeps its own. A null
    // identifier leaves the field as it is.
    if (GetEditMode() == emAdd && param.typeId() == QMetaType::QVariantList) {
        const QVariant node = param.toList().value(0);
        const TObjectID treeID = IDFromValue(node);
        if (!treeID.isNull()) {
            if (DatasetHead()->Active() && !DatasetHead()->IsEditing())
                DatasetHead()->Edit();
            process->SetTreeID(treeID);
            ReopenHead();
        }
    }
    const bool readOnly = IsReadOnly() || GetEditMode() == emView;
    // The old list is taken off before kind and process change, so a frame never holds a list
    // together with the settings of another one. The new list comes after both.
    auto bind = [&](TFrameFlowProc *frame, TpdProcessOutList *list, int kind) {
        frame->SetList(nullptr);
        frame->SetKind(kind);
        frame->SetProcessIn(process);
        frame->SetList(list);
        frame->SetReadOnly(readOnly);
    };
    bind(m_open, process->ProcessOpenList(), fekOpen);
    bind(m_close, process->ProcessCloseList(), fekClose);
    bind(m_export, process->ProcessOutList(), fekExport);
    bind(m_report, process->ProcessPrintList(), fekPrint);
    // The check types are filled in before the list that uses them is bound; the update page below
    // does the same.
    m_check->FillCheckTypes();
    bind(m_check, process->ProcessCheckList(), fekCheck);
    m_update->FillCheckTypes();
    bind(m_update, process->ProcessUpdateList(), fekUpdateDoc);

    m_timer->SetList(nullptr);
    // These links belong to the dialog, not to the process. The reset frees the list of an earlier
    // opening, which is why the frame is detached one line above.
    m_links.reset(TpdFlowProcessUpdateList::CreateForProcess(process->GetSession(), process->GetID()));
    m_timer->ProcessIn = process;
    m_timer->SetList(m_links.get());
    m_timer->SetReadOnly(readOnly);
}

void TFormFlowProcessInDlg::FormShow()
{
    TFormBaseDB::FormShow();
    m_pages->setCurrentIndex(0);
}

bool TFormFlowProcessInDlg::ValidateInput()
{
    // Tested before the base class's own checks, so a duplicate code is the first thing the user
    // is told about.
    if (TpdProcessIn *process = Process(); process && process->CountSameKod() > 0) {
        FormMessage(QStringLiteral("Ошибка"), QStringLiteral("Такой код уже существует."), TMsgKind::Error);
        return false;
    }
    return TFormBaseDB::ValidateInput();
}

// Goes from the process's tree node to the node's form and from there to the PD class that form
// shows, which then filters book 6101. Each missing link before the class stops the pick with an
// exception.
void TFormFlowProcessInDlg::PickPDClass()
{
    TpdProcessIn *process = Process();
    if (!process || process->TreeID().isNull())
        throw Exception(QStringLiteral("Не заполнен узел дерева."));
    TpdTree *node = process->Tree();
    if (!node || !node->HasID())
        throw Exception(QStringLiteral("Узел дерева ") + QString::number(process->TreeNum()) +
                        QStringLiteral("не найден"));
    const TFormClass *formClass = FindFormClass(node->Form());
    if (!formClass || !FormClassInherits(*formClass, QStringLiteral("TFormBaseDB")))
        throw Exception(QStringLiteral("Форма ") + node->Form() + QStringLiteral("не найдена"));
    QString shownClass = DataFormPDClass(node->Form());
    // The class registered for the data form wins; the form services are asked only when there is
    // none. If neither knows one, the book is opened with an empty filter.
    if (shownClass.isEmpty()) {
        if (const TPDClass *pdClass = ReferenceFormServices().GetPDObjectClass(*formClass))
            shownClass = pdClass->ClassName();
    }
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("Name");
    params.KeyValue = process->PDSClass();
    params.FilterValue = shownClass;
    params.ListNumber = 2;
    if (!SelectFromReferenceBook(6101, params))
        return;
    if (!DatasetHead()->IsEditing())
        DatasetHead()->Edit();
    // Written through the dataset and not straight into the process, so the head must be in edit
    // mode first.
    DatasetHead()->FieldByName(QStringLiteral("PDSClass"))->SetAsVariant(params.KeyValue.toString());
    ReopenHead();
}

void TFormFlowProcessInDlg::PickForm()
{
    TpdProcessIn *process = Process();
    // The forms offered are filtered by the PD class, so the class has to be chosen before the
    // form.
    if (!process || process->PDSClass().isEmpty())
        throw Exception(QStringLiteral("Не заполнен PD - класс."));
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("Name");
    params.KeyValue = process->Form();
    params.FilterValue = process->PDSClass();
    params.ListNumber = 2;
    if (!SelectFromReferenceBook(6103, params))
        return;
    if (!DatasetHead()->IsEditing())
        DatasetHead()->Edit();
    DatasetHead()->FieldByName(QStringLiteral("Form"))->SetAsVariant(params.KeyValue.toString());
    ReopenHead();
}

// Common part of the two hidden procedure pickers. The book is filtered by the pair of entry kind
// and PD class; unlike PickForm, an empty class is let through.
void TFormFlowProcessInDlg::PickProcedureInto(int kind, const QString &field)
{
    TpdProcessIn *process = Process();
    if (!process)
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("Name");
    params.FilterValue = QVariantList{kind, process->PDSClass()};
    params.ListNumber = 2;
    if (!SelectFromReferenceBook(6102, params))
        return;
    if (!DatasetHead()->IsEditing())
        DatasetHead()->Edit();
    DatasetHead()->FieldByName(field)->SetAsVariant(params.KeyValue.toString());
    ReopenHead();
}

void TFormFlowProcessInDlg::PickProcCreate()
{
    PickProcedureInto(fekCreate, QStringLiteral("ProcCreate"));
}

void TFormFlowProcessInDlg::PickProcImport()
{
    PickProcedureInto(fekImport, QStringLiteral("ProcImport"));
}

// Joins the root node's help address, the dialog's object name and the topic of the current page:
// on the second tab the result ends in "FormFlowProcessInDlg/CloseProc.html". No separator is put
// after the base, so it must bring its own. Without a root node the address is relative.
QString TFormFlowProcessInDlg::HelpAddress() const
{
    IFormServices *services = FormServices();
    TFormTreeNode *root = services ? services->RootTreeNode() : nullptr;
    const QString base = root ? root->HelpURL() : QString();
    // The tab widget reports -1 when no page is current; the bound turns that into the first page
    // and keeps the index inside PageDefs.
    const int page = qBound(0, m_pages->currentIndex(), 6);
    return base + objectName() + QLatin1Char('/') + QString::fromLatin1(PageDefs[page].Topic);
}

// --- the choice of a process ---

bool SelectProcessIn(TObjectID &processID, const QString &extraCondition, TDMSession *session, TFormTreeNode *node)
{
    return ChooseProcessIn(TFormProcessIn::Class(), processID, QString(), 0, session, node, extraCondition);
}

// --- registration ---

void RegisterProcessForms()
{
    // The lookup keeps a class that is already registered from being registered a second time.
    if (!FindFormClass(TFormProcessIn::Class().ClassName()))
        RegisterFormClass(TFormProcessIn::Class(), ListCaption);
    if (!FindFormClass(TFormFlowProcessInDlg::Class().ClassName()))
        RegisterFormClass(TFormFlowProcessInDlg::Class(), DialogCaption);
    RegisterProcessEntryForms();
    const QString package = QStringLiteral("flow_.bpl");
    const QString list = TFormProcessIn::Class().ClassName();
    // The folder is inserted first because the other nodes name it as their parent. Nodes 1021 and
    // 6032 both open the same list form, and the entry forms' nodes follow in the same folder.
    RegisterSchemaScript(QStringLiteral("flow_forms.processes"), 460,
                         TreeNodeInsertSQL(ProcessesFolderID, TreeRootID, QStringLiteral("Документооборот"), QString(),
                                           QString(), 0, 450) +
                             TreeNodeInsertSQL(-1021, ProcessesFolderID, ListCaption, package, list, 1021, 1021) +
                             TreeNodeInsertSQL(-6032, ProcessesFolderID, QStringLiteral("Бизнес-процессы (справочник)"),
                                               package, list, 6032, 6032) +
                             ProcessEntryNodesSQL(ProcessesFolderID));
}
