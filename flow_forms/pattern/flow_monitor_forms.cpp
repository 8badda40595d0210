/*
 * Shows running process pattern lines in a list form, in an embeddable grid frame, and in a form
 * holding three such frames as tabs. A user command becomes an operation kind, and RunOperation
 * hands it to TProcOperationsPattern with an adapter through which the controller reaches the
 * list. The frame loads its lines by a named query, drops those the page or the tree rights
 * exclude, then binds the rest to its dataset; after a command it filters the loaded lines again.
 * The tabbed form must give its frames session, page kind and page datasets before the first load.
 */
#include "pattern/flow_monitor_forms.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "pattern/flow_pattern_operations.h"
#include "pattern/flow_pd_pattern.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm.h"
#include "fw_rights.h"
#include "grid/grid_view.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr qint64 FlowFolderID = -1000500;
// The support module's monitor: the node of lines the frame starts.
constexpr int SupportMonitorNode = 12092;

// Shared by the list form and the frame, so a change here alters both. ID is present but hidden.
const struct
{
    const char *caption;
    const char *field;
    bool visible;
} MonitorColumns[] = {
    {"Идентификатор", "ID", false},
    {"Название б/п", "FlowPattern.Name", true},
    {"Тип", "FlowPatternObject.FLowObject.ObjectType.Name", true},
    {"№ экз. б/п", "Name", true},
    {"Бизнес объект", "FlowPatternObject.FLowObject.Name", true},
    {"Статус", "MonitorStatus.Name", true},
    {"ИД документа", "IdDoc", true},
    {"Примечание", "Info", true},
    {"Пользователь", "Owner", true},
    {"Созданная линия", "ChildID", true},
    {"Время изменения", "ChangeTime", true},
};

// Gives -1 for no line, which must match no fot constant: LastLine dereferences the line after
// testing just the type.
int LineType(TpdFlowMonitorLine *line)
{
    return line ? line->ProcessObject()->ObjectTypeInt() : -1;
}

// What the controller needs of a frame's list.
class TFrameOperationsList : public IProcOperationsList
{
public:
    TFrameOperationsList(TFrameFlowMonitor *frame, std::function<void()> refresh)
        : m_frame(frame), m_refresh(std::move(refresh))
    {}
    bool SQLMode() const override { return false; }
    TPDListDataset *ListDataset() const override { return m_frame->Dataset(); }
    TDataSet *SqlDataset() const override { return nullptr; }
    TFormBaseCxGrid *ListForm() const override { return nullptr; }
    QStringList SelectedIDs() const override { return {}; }
    QList<int> SelectedRows() const override { return {}; }
    void SelectRows(const QList<int> &) override {}
    void ClearSelection() override {}
    bool IsFiltered() const override { return false; }
    void Refresh() override { m_refresh(); }
    void BeforeLoadList() override {}
    TDataSet::TDataSetNotify SetAfterScroll(TDataSet::TDataSetNotify handler) override
    {
        TDataSet::TDataSetNotify previous = std::move(m_frame->Dataset()->AfterScroll);
        m_frame->Dataset()->AfterScroll = std::move(handler);
        return previous;
    }

private:
    TFrameFlowMonitor *m_frame;
    std::function<void()> m_refresh;
};

QAction *StepAction(QWidget *owner, const QString &name, const QString &caption, Qt::Key key,
                    std::function<void()> handler)
{
    auto *action = new QAction(caption, owner);
    action->setObjectName(name);
    // The keypad modifier ties the shortcut to the numeric keypad, and the context below limits it
    // to times when the focus is in the owner or its children.
    action->setShortcut(QKeySequence(Qt::KeypadModifier | key));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(action);
    QObject::connect(action, &QAction::triggered, owner, [handler] { Guarded(handler); });
    return action;
}

} // namespace

// --- the list ---

TFormFlowMonitor::TFormFlowMonitor(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdFlowMonitorLine::Class());
    ListController().SetListClass(&TpdFlowMonitorLineList::Class());
    setWindowTitle(QStringLiteral("Монитор б/о"));
    TGridView *grid = Grid();
    if (grid->BandCount() > 0) {
        // Bands and columns are edited here as local copies, so nothing reaches the grid until
        // SetBand or UpdateColumn writes the copy back.
        TGridBand band = grid->Band(0);
        band.Caption = QStringLiteral("Дополнительно");
        grid->SetBand(0, band);
    }
    for (const auto &def : MonitorColumns) {
        const QString field = QString::fromLatin1(def.field);
        AddDesignedColumn(QString::fromUtf8(def.caption), field);
        const int column = grid->FindColumn(field);
        TGridColumn value = grid->Column(column);
        value.Visible = def.visible;
        if (field == QLatin1String("Name"))
            value.Format = QStringLiteral("\"");
        if (field == QLatin1String("MonitorStatus.Name")) {
            value.Kind = TGridColumnKind::Lookup;
            for (const QString &name : FlowLineStatusNames())
                value.Items << TGridLookupItem{name, name, -1};
        }
        grid->UpdateColumn(column, value);
    }
    auto *label = new QLabel(QStringLiteral("Тип бизнес объекта"), this);
    label->setObjectName(QStringLiteral("lbObjectType"));
    if (auto *layout = qobject_cast<QVBoxLayout *>(ClientArea()->layout()))
        layout->insertWidget(0, label);
    m_next =
        StepAction(this, QStringLiteral("btNext"), QStringLiteral("Вперед"), Qt::Key_Plus, [this] { NextExecute(); });
    m_last =
        StepAction(this, QStringLiteral("btLast"), QStringLiteral("Назад"), Qt::Key_Minus, [this] { LastExecute(); });
    if (MainMenu()) {
        MainMenu()->addSeparator();
        MainMenu()->addAction(m_next);
        MainMenu()->addAction(m_last);
    }
}

class TFormFlowMonitor::TBehaviour : public TFormBehaviour<TFormFlowMonitor, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // 1: the lines of (process object, line left out, status) of the filter value.
    TPDList *CreateNumberedList() override;
    void EditRecord() override;
    void InsertRecord(bool copy) override;
    void DeleteRecords() override;
};

std::unique_ptr<TListBehaviour> TFormFlowMonitor::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormFlowMonitor::TBehaviour::CreateNumberedList()
{
    if (List().ListNumber == 1) {
        const QVariantList values = List().Params() ? List().Params()->FilterValue.toList() : QVariantList();
        auto id = [&](int index) {
            if (index >= values.size())
                return TObjectID();
            const QVariant &value = values.at(index);
            return value.metaType() == QMetaType::fromType<TObjectID>() ? value.value<TObjectID>()
                                                                        : StrToID(value.toString());
        };
        const int status = values.size() > 2 ? values.at(2).toInt() : 0;
        return TpdFlowMonitorLineList::CreateByObject(List().Session(), status, id(1), id(0));
    }
    return TListBehaviour::CreateNumberedList();
}

void TFormFlowMonitor::TBehaviour::EditRecord()
{
    if (LineType(Owner().CurrentLine()) == fotDocument)
        Owner().RunOperation(pkEdit);
}

void TFormFlowMonitor::TBehaviour::InsertRecord(bool copy)
{
    Q_UNUSED(copy);
    Owner().RunOperation(pkPattern);
}

void TFormFlowMonitor::TBehaviour::DeleteRecords()
{
    if (Owner().CurrentLine())
        Owner().RunOperation(pkDelete);
}

TpdFlowMonitorLine *TFormFlowMonitor::CurrentLine() const
{
    return dynamic_cast<TpdFlowMonitorLine *>(ListController().CurrentObject());
}

// The adapter and the controller live on the stack for one command. Committing follows the list
// controller, whereas the frame sets it to true.
void TFormFlowMonitor::RunOperation(int kind)
{
    TGridFormOperationsList list(this);
    TProcOperationsPattern operations;
    operations.Session = GetSession();
    operations.Kind = kind;
    operations.List = &list;
    operations.TreeNode = ListNode();
    operations.AutoCommit = ListController().AutoCommit();
    operations.ByIdentifier = true;
    operations.MultiSelect = false;
    operations.Run();
}

void TFormFlowMonitor::NextExecute()
{
    if (CurrentLine())
        RunOperation(pkClose);
}

void TFormFlowMonitor::LastExecute()
{
    if (CurrentLine())
        RunOperation(pkReopen);
}

// --- the frame ---

TFrameFlowMonitor::TFrameFlowMonitor(QWidget *parent) : TFrameBaseGrid(parent)
{
    setObjectName(QStringLiteral("FrameFlowMonitor"));
    TGridView *grid = Grid();
    if (grid->BandCount() == 0)
        grid->AddBand(TGridBand{QStringLiteral("Дополнительно")});
    grid->SetShowGroupPanel(true);
    for (const auto &def : MonitorColumns) {
        TGridColumn column;
        column.Caption = QString::fromUtf8(def.caption);
        column.FieldName = QString::fromLatin1(def.field);
        column.Visible = def.visible;
        column.ReadOnly = true;
        if (column.FieldName == QLatin1String("Name"))
            column.Format = QStringLiteral("\"");
        grid->AddColumn(column);
    }
    Dataset()->SetStringWidth(100);
    SetHandler(QStringLiteral("aRefresh"), [this] { RefreshLines(); });
    SetHandler(QStringLiteral("aInsert"), [this] { InsertLine(); });
    SetHandler(QStringLiteral("aEdit"), [this] { EditLine(); });
    SetHandler(QStringLiteral("aDelete"), [this] { DeleteLine(); });
    AddMenuSeparator(QStringLiteral("pmStepSeparator"));
    AddMenuCommand(
        QStringLiteral("pmNext"), QStringLiteral("Вперед"), [this] { NextLine(); },
        QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    AddMenuCommand(
        QStringLiteral("pmLast"), QStringLiteral("Назад"), [this] { LastLine(); },
        QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));
}

TFrameFlowMonitor::~TFrameFlowMonitor()
{
    // m_lines is released after this body ends, so the dataset lets go of the list first;
    // otherwise it would still point at freed lines while the base part is destroyed.
    Dataset()->Close();
    Dataset()->SetPDList(nullptr);
}

TDMSession *TFrameFlowMonitor::Session() const
{
    return m_session;
}

TpdFlowMonitorLine *TFrameFlowMonitor::CurrentLine() const
{
    return dynamic_cast<TpdFlowMonitorLine *>(CurrentObject());
}

void TFrameFlowMonitor::FilterLines(TPDList *list) const
{
    FilterLinesOf(list, m_pageKind);
}

// The items must be TpdFlowMonitorLine, as the cast is unchecked. The walk goes from the end
// because a freed line leaves the list, which would shift the index of lines not yet looked at.
void TFrameFlowMonitor::FilterLinesOf(TPDList *list, int pageKind) const
{
    const QString user = CurrentUserName();
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        auto *line = static_cast<TpdFlowMonitorLine *>(list->GetItem(i));
        bool visible = true;
        // A page kind outside this range, such as the default -1, skips the owner and status test
        // and leaves just the rights test.
        if (pageKind >= fmpWork && pageKind <= fmpMine) {
            const bool mine = line->GetOwner().compare(user, Qt::CaseInsensitive) == 0;
            const bool closed = line->MonitorStatusInt() == flsClosed;
            // The status must agree with the page. The user's own closed line gives true == false
            // on the work page and is dropped, gives true == true on the closed page and stays,
            // and stays on the fmpMine page in either state.
            visible = mine && (pageKind == fmpMine || closed == (pageKind == fmpClosed));
        }
        const int num = line->FlowPatternObject()->TreeNum();
        // Number 0 means no node is named, so no rights are checked. A line already excluded skips
        // the lookup, so its missing node raises no error.
        if (visible && num != 0) {
            const TTreeRightsNode *node = FindTreeNodeByNum(num);
            if (!node)
                throw Exception(QStringLiteral("Узел дерева ") + QString::number(num) + QStringLiteral(" не найден."));
            visible = CanOpenTreeNode(node);
        }
        if (!visible)
            line->Free();
    }
}

// The old list is detached before it is released, so the dataset never points at freed lines. The
// new one stays in a local until it is filtered, so an exception from the query or FilterLines
// leaves the frame closed and empty.
void TFrameFlowMonitor::RefreshLines()
{
    Dataset()->Close();
    Dataset()->SetPDList(nullptr);
    m_lines.reset();
    TFWPtr<TpdFlowMonitorLineList> lines(
        ListBySQLFile<TpdFlowMonitorLineList>(Session(), TpdFlowMonitorLine::Class(), QStringLiteral("CreateByOrg"),
                                              {{QStringLiteral("OrgID"), IDToStr(m_objectID)}}));
    FilterLines(lines.get());
    m_lines = std::move(lines);
    Dataset()->SetPDList(m_lines.get());
    Dataset()->Open();
}

// For kinds other than pkPattern the node comes from the current line, so the callers first check
// that there is one.
void TFrameFlowMonitor::RunOperation(int kind)
{
    TFrameOperationsList list(this, [this] { RefreshLines(); });
    TProcOperationsPattern operations;
    operations.Session = Session();
    operations.Kind = kind;
    operations.List = &list;
    operations.AutoCommit = true;
    operations.ByIdentifier = true;
    operations.MultiSelect = false;
    operations.SetPageDatasets(m_pages);
    operations.ObjectID = m_objectID;
    if (kind == pkPattern) {
        // Absent until the support module gives it; the controller then has none.
        operations.TreeNode = FormServices() ? FormServices()->FindTreeNodeByNum(SupportMonitorNode) : nullptr;
    } else {
        operations.TreeNode = PatternLineNode(CurrentLine());
    }
    // The lists show the outcome whether or not the command went through.
    auto after = qScopeGuard([this] { AfterCommand(); });
    operations.Run();
}

// Filters again because a command can change a line's status and so the page it belongs to. With
// page datasets set, it covers the loaded list of each page, since two pages can show the same
// line.
void TFrameFlowMonitor::AfterCommand()
{
    if (!m_pages.isEmpty()) {
        for (int page = 0; page < m_pages.size(); ++page) {
            TPDListDataset *dataset = m_pages.at(page);
            if (!dataset || !dataset->PDList())
                continue;
            dataset->Close();
            // Each page keeps the lines of its own kind.
            FilterLinesOf(dataset->PDList(), page);
            dataset->Open();
        }
        return;
    }
    if (!Dataset()->PDList())
        return;
    // Read before Close, so the same line can be found again after the reopening.
    const TObjectID id = CurrentID();
    Dataset()->Close();
    FilterLines(Dataset()->PDList());
    Dataset()->Open();
    if (!id.isNull())
        LocateID(id);
}

void TFrameFlowMonitor::InsertLine()
{
    RunOperation(pkPattern);
}

void TFrameFlowMonitor::EditLine()
{
    if (LineType(CurrentLine()) == fotDocument)
        RunOperation(pkEdit);
}

void TFrameFlowMonitor::DeleteLine()
{
    if (CurrentLine())
        RunOperation(pkDelete);
}

void TFrameFlowMonitor::NextLine()
{
    const int type = LineType(CurrentLine());
    if (type == fotDocument || type == fotCondition)
        RunOperation(pkClose);
}

void TFrameFlowMonitor::LastLine()
{
    TpdFlowMonitorLine *line = CurrentLine();
    const int type = LineType(line);
    if (type != fotDocument && type != fotCondition)
        return;
    // Stepping back from a closed line reopens it; in any other status the step removes the line
    // through pkDelete.
    RunOperation(line->MonitorStatusInt() == flsClosed ? pkReopen : pkDelete);
}

// --- the three-page monitor ---

TFormFlowMonitor2::TFormFlowMonitor2(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Монитор бизнес процесов"));
    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("pcMain"));
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    const struct
    {
        const char *caption;
        const char *name;
    } pages[] = {{"В работе", "FrameWork"}, {"Обработанные", "FrameClosed"}, {"Все мои документы", "FrameMy"}};
    for (const auto &page : pages) {
        auto *frame = new TFrameFlowMonitor(m_pages);
        frame->setObjectName(QString::fromLatin1(page.name));
        m_pages->addTab(frame, QString::fromUtf8(page.caption));
        m_frames << frame;
    }
    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged and would start a load before any session is set.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) { Guarded([&] { PageChanged(page); }); });
}

// The pointers are gathered once and kept, which holds because the frames are made in the
// constructor and not replaced.
QList<TPDListDataset *> TFormFlowMonitor2::PageDatasets()
{
    if (m_datasets.isEmpty()) {
        for (TFrameFlowMonitor *frame : m_frames)
            m_datasets << frame->Dataset();
    }
    return m_datasets;
}

void TFormFlowMonitor2::FormShow()
{
    TFormBaseDB::FormShow();
    m_workRefreshed = false;
    m_closedRefreshed = false;
    {
        // If another tab was current, the change to tab 0 would call PageChanged before the frames
        // are set up; the signal is held back and the load is called by hand below.
        const QSignalBlocker block(m_pages);
        m_pages->setCurrentIndex(0);
    }
    for (int i = 0; i < m_frames.size(); ++i) {
        TFrameFlowMonitor *frame = m_frames.at(i);
        frame->LoadGridLayout();
        frame->SetSession(GetSession());
        frame->SetPageKind(i);
        frame->SetPageDatasets(PageDatasets());
    }
    PageChanged(0);
}

// The work and closed pages load once per showing, while the fmpMine page loads on every visit.
// The flag is set after RefreshLines, so a load that throws is tried again on the next visit.
void TFormFlowMonitor2::PageChanged(int page)
{
    if (page == fmpWork && !m_workRefreshed) {
        m_frames.at(fmpWork)->RefreshLines();
        m_workRefreshed = true;
    } else if (page == fmpClosed && !m_closedRefreshed) {
        m_frames.at(fmpClosed)->RefreshLines();
        m_closedRefreshed = true;
    } else if (page == fmpMine) {
        m_frames.at(fmpMine)->RefreshLines();
    }
}

// --- registration ---

void RegisterMonitorForms()
{
    if (!FindFormClass(TFormFlowMonitor::Class().ClassName()))
        RegisterFormClass(TFormFlowMonitor::Class(), QStringLiteral("Монитор б/о"));
    if (!FindFormClass(TFormFlowMonitor2::Class().ClassName()))
        RegisterFormClass(TFormFlowMonitor2::Class(), QStringLiteral("Монитор бизнес процесов"));
    const QString package = QStringLiteral("flow_.bpl");
    // The numbers 1015 and 1016 are those GetTreeID returns for the two forms, so a change belongs
    // in both places.
    RegisterSchemaScript(QStringLiteral("flow_forms.monitors"), 462,
                         TreeNodeInsertSQL(-1015, FlowFolderID, QStringLiteral("Монитор б/о"), package,
                                           TFormFlowMonitor::Class().ClassName(), 1015, 1015) +
                             TreeNodeInsertSQL(-1016, FlowFolderID, QStringLiteral("Монитор бизнес процесов"), package,
                                               TFormFlowMonitor2::Class().ClassName(), 1016, 1016));
}
