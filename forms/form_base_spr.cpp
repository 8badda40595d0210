/*
 * Turns a list form into a folder browser: the tree on the left picks a folder and the grid on the
 * right shows that folder's children, with TYPEZAP 1 marking a folder row and 0 an item row. A
 * change of tree node leads through TreeNodeChanged to a reload, and LoadList copies the node's ID
 * into m_currentFolderID, which new rows then take as their parent. When code itself moves the
 * tree, m_positioning holds that reload back, so the mover must load the grid itself. Dropping
 * rows or folders on the tree rewrites their parent IDs and then rebuilds the tree. A flat mode
 * hands loading back to the inherited list.
 */
#include "form_base_spr.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_hierarchy.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "grid/db_grid.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/folder_tree_model.h"
#include "list/list_folders.h"
#include "sql/sql_object.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>

using namespace FolderTexts;

TFormBaseSpr::TFormBaseSpr(QWidget *owner) : TFormBaseEQGrid(owner)
{
    setWindowTitle(QStringLiteral("FormBaseSpr"));
    BuildTree();
    PlaceGrid();
    DesignGrid();

    m_mainMenu->addSeparator();
    m_insertGroupItem = m_mainMenu->addAction(QStringLiteral("Добавить группу"));
    m_insertGroupItem->setObjectName(QStringLiteral("pmInsertGroup"));
    m_insertGroupItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    m_insertGroupItem->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with this context fires while the focus is inside a widget the action belongs to,
    // so the action is added to the form as well as to the menu.
    addAction(m_insertGroupItem);
    connect(m_insertGroupItem, &QAction::triggered, this, [this] { Guarded([this] { InsertGroup(); }); });
    m_treeModeItem = m_mainMenu->addAction(QStringLiteral("Иерархический"));
    m_treeModeItem->setObjectName(QStringLiteral("pmTreeMode"));
    m_treeModeItem->setCheckable(true);
    m_treeModeItem->setChecked(true);
    m_treeModeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    m_treeModeItem->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_treeModeItem);
    // QAction emits triggered on a user's choice but not on setChecked, so SetTreeMode can set the
    // check mark without calling itself again.
    connect(m_treeModeItem, &QAction::triggered, this, [this](bool on) { Guarded([&] { SetTreeMode(on); }); });

    // A folder is no choice: OK on one opens it in place.
    disconnect(OkButton(), nullptr, this, nullptr);
    // The disconnect above drops whatever OK was wired to on this form; otherwise the earlier slot
    // would run as well as OkClick and could accept a folder.
    connect(OkButton(), &QPushButton::clicked, this, [this] { Guarded([this] { OkClick(); }); });

    Grid()->Table()->installEventFilter(this);
    // Qt delivers key events to the table and mouse events to its viewport, so eventFilter has to
    // watch both.
    Grid()->Table()->viewport()->installEventFilter(this);
    Grid()->Table()->setAcceptDrops(false);

    // The new-row and after-post steps of this book go before the list's own.
    TPDListDataset *data = ListController().Dataset();
    // The dataset holds one handler per event, so the previous one is kept before being replaced;
    // NewRecord and AfterPost call it as their last step.
    m_inheritedNewRecord = data->OnNewRecord;
    data->OnNewRecord = [this](TDataSet *dataSet) { NewRecord(dataSet); };
    m_inheritedAfterPost = data->AfterPost;
    data->AfterPost = [this](TDataSet *dataSet) { AfterPost(dataSet); };
}

TFormBaseSpr::~TFormBaseSpr() = default;

void TFormBaseSpr::BuildTree()
{
    m_panelCenter = new QWidget(ClientArea());
    m_panelCenter->setObjectName(QStringLiteral("PanelCenter"));
    auto *layout = new QVBoxLayout(m_panelCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, m_panelCenter);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    layout->addWidget(m_splitter);
    m_treeModel = new TFolderTreeModel(this);
    // Images by kind: an item, then a folder.
    m_treeModel->SetImages({style()->standardIcon(QStyle::SP_FileIcon), style()->standardIcon(QStyle::SP_DirIcon)});
    m_tree = new QTreeView(m_splitter);
    m_tree->setObjectName(QStringLiteral("dxDBTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setModel(m_treeModel);
    m_tree->setAcceptDrops(true);
    m_tree->viewport()->installEventFilter(this);
    m_gridHolder = new QWidget(m_splitter);
    m_gridHolder->setObjectName(QStringLiteral("GridHolder"));
    auto *holder = new QVBoxLayout(m_gridHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_gridHolder);
    // Index 1 is the grid holder, so extra width goes to the grid when the form is resized.
    m_splitter->setStretchFactor(1, 1);
    if (auto *client = qobject_cast<QVBoxLayout *>(ClientArea()->layout()))
        client->addWidget(m_panelCenter, 1);
    // This must follow setModel, which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { Guarded([this] { TreeNodeChanged(); }); });
}

// Can be repeated at will, since a widget already in the holder is left alone. It runs at
// construction, after each settings load and after the inherited FormShow.
void TFormBaseSpr::PlaceGrid()
{
    // The grid and its sheet tabs belong in the centre panel; a layout load
    // or a docked detail may have put them elsewhere.
    auto *holder = qobject_cast<QVBoxLayout *>(m_gridHolder->layout());
    if (!holder || !GridPanel())
        return;
    if (GridPanel()->parentWidget() != m_gridHolder)
        holder->addWidget(GridPanel(), 1);
    if (ListSet() && ListSet()->parentWidget() != m_gridHolder)
        holder->addWidget(ListSet());
}

void TFormBaseSpr::DesignGrid()
{
    TGridView *grid = Grid();
    TGridBand fixed;
    fixed.Caption = QStringLiteral("fixed");
    fixed.Fixed = TGridFixedKind::Left;
    TGridBand scrolled;
    scrolled.Caption = QStringLiteral("no fixed");
    grid->SetBands({fixed, scrolled});
    grid->SetShowBands(false);

    const int kind = AddDesignedColumn(QString(), QStringLiteral("TYPEZAP"));
    TGridColumn column = grid->Column(kind);
    column.Name = QStringLiteral("DBGridTYPE_ZAP");
    column.Kind = TGridColumnKind::Image;
    column.ReadOnly = true;
    column.Focusable = false;
    column.MinWidth = 16;
    column.Width = 32;
    column.Band = 0;
    column.Items = {{1, QString(), 11}, {0, QString(), 13}};
    grid->UpdateColumn(kind, column);
    grid->MoveColumn(kind, 0, 0);

    // Column returns a copy here, so the name and band take effect only through UpdateColumn.
    auto named = [grid](int index, const char *name, bool visible) {
        TGridColumn value = grid->Column(index);
        value.Name = QString::fromLatin1(name);
        value.Band = 1;
        grid->UpdateColumn(index, value);
        grid->MoveColumn(index, 1);
        grid->SetColumnVisible(index, visible);
    };
    named(AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("NAME")), "DBGridNAME", true);
    named(AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("OWNER")), "DBGridOWNER", false);
    named(AddDesignedColumn(QStringLiteral("Изменение"), QStringLiteral("CHANGETIME")), "DBGridCHANGETIME", false);
    // Descending order on TYPEZAP puts folders (1) above items (0).
    grid->SortBy(kind, Qt::DescendingOrder);
    TGridGroupSummary totals;
    totals.FieldName = QStringLiteral("NAME");
    totals.Kind = TGridSummaryKind::Count;
    totals.Format = QStringLiteral("ИТОГИ: 0");
    grid->AddGroupSummary(totals);
}

// --- class-level answers ---------------------------------------------------------------------------

QString TFormBaseSpr::GetTreeRootCaption() const
{
    return windowTitle();
}

// Rebuilds the tree from the database. The prototype object is never saved; it serves to ask the
// class for its hierarchy list. The selection is not restored here, so callers follow up with
// LocateTree.
void TFormBaseSpr::LoadFolderTree()
{
    m_folderList.reset();
    TFWPtr<TPDObject> prototype(ListController().ObjectClass()->Create(GetSession()));
    m_folderList.reset(HierarchyOf(prototype.get()).CreateHierarchyList(GetSession(), QString()));
    // Node changes caused by swapping the rows must not reload the grid; the guard lowers the flag
    // even if SetRows throws.
    m_positioning = true;
    auto done = qScopeGuard([this] { m_positioning = false; });
    m_treeModel->SetRows(TFolderTreeModel::RowsOf(m_folderList.get()));
}

// Writes 1 into the code field of a new object when the book numbers its items. A numbering book
// whose hierarchy names no code field is a setup error and raises an exception.
void TFormBaseSpr::InitNewItem(TPDObject *object)
{
    if (!NumbersNewItems() || !object)
        return;
    const QString kod = HierarchyOf(object).HierarchyKodFieldName();
    if (kod.isEmpty())
        throw Exception(QStringLiteral("Name field for Kod must be defined"));
    SetPropValueByPath(object, kod, 1);
}

// --- the list ------------------------------------------------------------------------------------------

TObjectID TFormBaseSpr::TreeFolderID() const
{
    return m_treeModel->Row(m_tree->currentIndex()).ID;
}

// Selects and scrolls to a folder without loading the grid, because TreeNodeChanged returns early
// while m_positioning is set. Callers that want the folder's rows call LoadAndOpen or run a
// refresh afterwards. An ID that is not in the tree gives false and leaves the selection as it
// was.
bool TFormBaseSpr::LocateTree(TObjectID id)
{
    const QModelIndex index = m_treeModel->FindID(id);
    if (!index.isValid())
        return false;
    m_positioning = true;
    auto done = qScopeGuard([this] { m_positioning = false; });
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    return true;
}

std::unique_ptr<TListBehaviour> TFormBaseSpr::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormBaseSpr::TBehaviour::LoadList()
{
    if (!m_spr->m_treeMode) {
        TListBehaviour::LoadList();
        return;
    }
    TListController &list = List();
    // Set by SetTreeMode: the tree moves to the folder of the row that was current in the flat
    // list. This has to come before the list is freed below, as the current object belongs to it.
    // Flat loads return earlier and leave the flag set for the next load in folder mode.
    if (m_spr->m_reposition) {
        if (TPDObject *current = list.CurrentObject())
            m_spr->LocateTree(HierarchyOf(current).HierarchyParentId());
    }
    m_spr->m_reposition = false;
    m_spr->m_currentFolderID = m_spr->TreeFolderID();
    if (!list.HasGridDataSet())
        list.SetGridDataSet(list.Dataset());
    // The dataset is closed before its list is freed, so that it does not stay open on rows that
    // are gone.
    list.Dataset()->Close();
    list.FreeLoadedList();
    TPDList *rows = nullptr;
    // List number 0 is the plain folder view: the children of the current folder, narrowed by the
    // where condition. Other numbers build their own list, and the folder plays no part in this
    // call.
    if (list.ListNumber == 0) {
        TFWPtr<TPDObject> prototype(ObjectClass()->Create(list.Session()));
        rows = HierarchyOf(prototype.get())
                   .CreateHierarchyChildren(list.Session(), WhereCondition(), m_spr->m_currentFolderID);
    } else {
        rows = CreateNumberedList();
    }
    list.AttachList(rows);
}

void TFormBaseSpr::LoadAndOpen()
{
    RefreshExecute(true);
}

void TFormBaseSpr::LoadListSettings(const QString &listSetName)
{
    TFormBaseEQGrid::LoadListSettings(listSetName);
    PlaceGrid();
}

// Rebuilds the tree and returns to the given folder. If that folder no longer exists, LocateTree
// fails quietly and the selection stays as the rebuild left it.
void TFormBaseSpr::ReloadTreeKeeping(TObjectID id)
{
    LoadFolderTree();
    LocateTree(id);
}

// --- show ------------------------------------------------------------------------------------------------

void TFormBaseSpr::FormShow()
{
    // Every opening starts in folder mode.
    m_treeModeItem->setChecked(true);
    m_treeMode = true;
    m_currentFolderID = TObjectID();
    setWindowTitle(GetTreeRootCaption());
    LoadFolderTree();

    // A record to select puts the tree on its folder first.
    TParamsCxGrid *params = GridParams();
    if (params && params->KeyField.toLower().startsWith(QStringLiteral("id"))) {
        QVariant key = params->KeyValue;
        // A multiple key arrives as a list; its first record decides which folder is opened.
        if (key.typeId() == QMetaType::QVariantList)
            key = key.toList().value(0);
        const TObjectID id = IDFromValue(key);
        if (key.isValid() && !key.isNull() && !id.isNull()) {
            const TPDClass *pdClass = ListController().ObjectClass();
            // The existence check comes first, so an outdated key skips the positioning instead of
            // creating an object for a missing record.
            if (GetSession()->GetDMObjectForClass(pdClass)->RecordExists(*pdClass, id)) {
                TFWPtr<TPDObject> object(pdClass->CreateById(GetSession(), id));
                const TObjectID parent = HierarchyOf(object.get()).HierarchyParentId();
                // A record at the top level has no folder node to select. Its key is dropped
                // before the inherited FormShow runs, and the tree falls back to its first node
                // below.
                if (parent.isNull())
                    params->KeyValue = QVariant();
                else
                    LocateTree(parent);
            }
        }
    }
    if (!m_tree->currentIndex().isValid() && m_treeModel->rowCount() > 0)
        LocateTree(m_treeModel->Row(m_treeModel->index(0, 0)).ID);

    TFormBaseEQGrid::FormShow();
    PlaceGrid();

    // An empty book gets one folder named after the form.
    if (m_treeModel->NodeCount() == 0 && !IsReadOnly()) {
        // While this flag is up, NewRecord writes TYPEZAP 1, which makes the inserted row a
        // folder. It is lowered again before Post, and the guard covers a refused insert or an
        // exception.
        m_creatingGroup = true;
        auto clear = qScopeGuard([this] { m_creatingGroup = false; });
        if (ListController().Insert(false)) {
            ListController().Dataset()->FieldByName(QStringLiteral("Name"))->SetAsString(GetTreeRootCaption());
            InitNewItem(ListController().CurrentObject());
            m_creatingGroup = false;
            ListController().Dataset()->Post();
        }
        LoadFolderTree();
        if (m_treeModel->rowCount() > 0)
            LocateTree(m_treeModel->Row(m_treeModel->index(0, 0)).ID);
        // LocateTree does not load anything, so the grid needs an explicit refresh to show the new
        // folder's contents.
        RunAction(TListAction::Refresh, this);
    }
    if (!ListController().Dataset()->Active() && ListController().GridDataSet() == ListController().Dataset())
        LoadAndOpen();
    Grid()->Table()->setFocus();
}

// --- rows ------------------------------------------------------------------------------------------------

int TFormBaseSpr::CurrentKind() const
{
    // Gives 1 for a folder, 0 for an item and -1 when there is no current row. A dataset without a
    // TYPEZAP field counts as holding items only.
    TDataSet *data = ListController().GridDataSet();
    if (!data || !data->Active() || data->IsEmpty())
        return -1;
    TField *field = data->FindField(QStringLiteral("TYPEZAP"));
    return field ? field->AsInteger() : 0;
}

void TFormBaseSpr::NewRecord(TDataSet *data)
{
    if (TField *kind = data->FindField(QStringLiteral("TYPEZAP")))
        kind->SetAsInteger(m_creatingGroup ? 1 : 0);
    if (TField *parent = data->FindField(QStringLiteral("PARENTID"))) {
        // In folder mode the parent is the folder whose rows were last loaded; in flat mode it is
        // the node selected in the tree. No folder means an empty PARENTID, which puts the record
        // at the top level.
        const TObjectID folder = m_treeMode ? m_currentFolderID : TreeFolderID();
        if (folder.isNull())
            parent->Clear();
        else
            parent->SetAsFloat(folder.toDouble());
    }
    if (m_inheritedNewRecord)
        m_inheritedNewRecord(data);
}

// A posted folder may be new or renamed, so the tree is rebuilt around the current node. Posting
// an item leaves the tree alone.
void TFormBaseSpr::AfterPost(TDataSet *data)
{
    TField *kind = data->FindField(QStringLiteral("TYPEZAP"));
    if (kind && kind->AsInteger() == 1)
        ReloadTreeKeeping(TreeFolderID());
    if (m_inheritedAfterPost)
        m_inheritedAfterPost(data);
}

// The flag has to be up while the insert action runs, because NewRecord reads it to choose between
// folder and item.
void TFormBaseSpr::InsertGroup()
{
    m_creatingGroup = true;
    auto clear = qScopeGuard([this] { m_creatingGroup = false; });
    RunAction(TListAction::Insert, this);
}

// Items take the inherited path. A folder with children gets its own question with No as the
// default button, and a folder without children gets the inherited handling. Nothing happens while
// a row is being edited.
void TFormBaseSpr::TBehaviour::DeleteRecords()
{
    TDataSet *data = List().GridDataSet();
    if (m_spr->IsReadOnly() || !data || !data->Active() || data->IsEmpty() || data->IsEditing())
        return;
    if (m_spr->CurrentKind() != 1) {
        TListBehaviour::DeleteRecords();
        return;
    }
    bool hasChildren = false;
    if (TPDObject *object = List().CurrentObject())
        hasChildren = HierarchyOf(object).HierarchyHasChildren();
    if (hasChildren) {
        if (FormAsk(sMs_Question, NotEmptyQuestion, TMsgKind::Confirmation, mbYes | mbNo, mbNo) != mrYes)
            return;
        // The user has already agreed, so the inherited confirmation is switched off for this one
        // delete; the guard restores the earlier setting even if the delete throws.
        const bool was = List().ConfirmDelete;
        List().ConfirmDelete = false;
        auto back = qScopeGuard([&] { List().ConfirmDelete = was; });
        TListBehaviour::DeleteRecords();
    } else {
        TListBehaviour::DeleteRecords();
    }
    m_spr->ReloadTreeKeeping(m_spr->TreeFolderID());
}

// --- navigation ------------------------------------------------------------------------------------------

void TFormBaseSpr::OpenCurrentFolder()
{
    const TObjectID id = IDFromValue(ListController().CurrentID());
    if (LocateTree(id))
        LoadAndOpen();
}

// Moves to the parent folder and puts the grid cursor on the folder just left. From folder 7
// inside folder 3, the tree goes to 3, the grid loads the children of 3 and row 7 becomes current.
// False means there was no folder selected or its parent is not in the tree.
bool TFormBaseSpr::GoUp()
{
    const TObjectID left = TreeFolderID();
    if (left.isNull())
        return false;
    const TObjectID parent = m_treeModel->Row(m_tree->currentIndex()).ParentID;
    if (!LocateTree(parent))
        return false;
    LoadAndOpen();
    ListController().LocateID(IDToStr(left));
    return true;
}

void TFormBaseSpr::TreeNodeChanged()
{
    if (m_positioning)
        return;
    LoadAndOpen();
}

// The reposition request must be set before the refresh, since LoadList consumes it during that
// load.
void TFormBaseSpr::SetTreeMode(bool on)
{
    m_treeModeItem->setChecked(on);
    m_treeMode = on;
    m_reposition = true;
    RunAction(TListAction::Refresh, this);
}

// Handles the folder keys and returns true when the key is used up. Flat mode has no folder keys.
bool TFormBaseSpr::GridKey(QKeyEvent *event)
{
    TDataSet *data = ListController().GridDataSet();
    if (!m_treeMode || !data)
        return false;
    const bool ctrl = event->modifiers() == Qt::ControlModifier;
    const bool plain = event->modifiers() == Qt::NoModifier;
    const bool ctrlArrow = ctrl && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down);
    // During an edit, Enter and Backspace belong to the cell editor; only Ctrl+Up and Ctrl+Down go
    // on, and they post the row first because loading another folder closes the dataset.
    if (data->IsEditing() && !ctrlArrow)
        return false;
    if (ctrl && event->key() == Qt::Key_Up) {
        if (data->IsEditing())
            data->Post();
        GoUp();
        return true;
    }
    if (plain && event->key() == Qt::Key_Backspace) {
        GoUp();
        return true;
    }
    const bool enter = plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
    if ((enter || (ctrl && event->key() == Qt::Key_Down)) && CurrentKind() == 1) {
        if (data->IsEditing())
            data->Post();
        OpenCurrentFolder();
        return true;
    }
    if (enter && CurrentKind() == 0) {
        // An item opens as a double click opens it; the form takes no Enter.
        emit Grid()->rowDoubleClicked(Grid()->CurrentSourceRow(), 1);
        return true;
    }
    return false;
}

// The folder keys count only while the focus is in the grid or one of its child widgets, so
// Backspace in another field keeps its usual meaning.
bool TFormBaseSpr::ControlKey(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    QWidget *table = Grid()->Table();
    if (focus && (focus == table || table->isAncestorOf(focus)) && GridKey(event))
        return true;
    return TFormBaseEQGrid::ControlKey(event);
}

bool TFormBaseSpr::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid()->Table() && event->type() == QEvent::ShortcutOverride && m_treeMode) {
        // The folder keys go to the grid, not to a shortcut of the form.
        auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = key->modifiers() == Qt::NoModifier;
        const bool ctrl = key->modifiers() == Qt::ControlModifier;
        if ((plain &&
             (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Backspace)) ||
            (ctrl && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down))) {
            // Accepting a ShortcutOverride makes Qt send the key again as an ordinary KeyPress,
            // and that event does the actual work through GridKey.
            event->accept();
            return true;
        }
    } else if (watched == Grid()->Table() && event->type() == QEvent::KeyPress) {
        bool consumed = false;
        Guarded([&] { consumed = GridKey(static_cast<QKeyEvent *>(event)); });
        if (consumed)
            return true;
    } else if (watched == Grid()->Table()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        bool consumed = false;
        Guarded([&] {
            if (m_treeMode && CurrentKind() == 1) {
                OpenCurrentFolder();
                consumed = true;
            } else if (!m_treeMode) {
                // In flat mode a double click also points the tree at the row's folder. It is not
                // consumed, so the usual double-click handling follows.
                if (TPDObject *object = ListController().CurrentObject())
                    LocateTree(HierarchyOf(object).HierarchyParentId());
            }
        });
        if (consumed)
            return true;
    }
    if ((watched == Grid()->Table()->viewport() || (m_tree && watched == m_tree->viewport())) &&
        DragStartEvent(static_cast<QWidget *>(watched), event))
        return true;
    if (m_tree && watched == m_tree->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Only rows of this form's grid and folders of its own tree are taken.
            auto *drag = static_cast<QDropEvent *>(event);
            const QMimeData *data = drag->mimeData();
            if (data && (data->hasFormat(GridRowsFormat) || data->hasFormat(TreeFolderFormat)))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            Guarded([&] { DropEvent(drop); });
            return true;
        }
        default: break;
        }
    }
    return TFormBaseEQGrid::eventFilter(watched, event);
}

// Press and release are only noted, never consumed, so normal selection still works. A move starts
// a drag when the press began on the same viewport, the left button is still down and the distance
// is reached: from (10,10) to (14,17) is 4 + 7 = 11, enough for a limit of 10.
bool TFormBaseSpr::DragStartEvent(QWidget *viewport, QEvent *event)
{
    // Both the grid and the tree start their drags themselves, as soon as
    // the pressed mouse has moved far enough.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressAt = mouse->position().toPoint();
            m_pressOn = viewport;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: m_pressOn = nullptr; return false;
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressOn != viewport || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared before the drag starts, because the drag takes over the mouse and the viewport
        // may not see the release.
        m_pressOn = nullptr;
        bool started = false;
        Guarded([&] { started = StartDrag(viewport == Grid()->Table()->viewport()); });
        return started;
    }
    default: return false;
    }
}

// Packs the dragged IDs as comma-separated Latin-1 text, for example "12,15", under a format that
// tells grid rows from a tree folder. Returns null when there is nothing to drag; otherwise the
// caller owns the result.
QMimeData *TFormBaseSpr::DragData(bool fromGrid) const
{
    QStringList ids;
    QString format;
    if (fromGrid) {
        ids = CollectDraggedIDs();
        format = GridRowsFormat;
    } else {
        // The press position is used because the cursor has moved on by now and may be over
        // another node.
        QModelIndex node = m_tree->indexAt(m_pressAt);
        if (!node.isValid())
            node = m_tree->currentIndex();
        const TObjectID id = m_treeModel->Row(node).ID;
        if (!id.isNull())
            ids << IDToStr(id);
        format = TreeFolderFormat;
    }
    if (ids.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(format, ids.join(QLatin1Char(',')).toLatin1());
    return data;
}

bool TFormBaseSpr::StartDrag(bool fromGrid)
{
    QMimeData *data = DragData(fromGrid);
    if (!data)
        return false;
    m_dragSource = fromGrid ? static_cast<QWidget *>(Grid()->Table()) : static_cast<QWidget *>(m_tree);
    m_draggedIDs =
        QString::fromLatin1(data->data(fromGrid ? GridRowsFormat : TreeFolderFormat)).split(QLatin1Char(','));
    auto *drag = new QDrag(m_dragSource);
    // The QDrag takes ownership of the data, so it is not deleted here.
    drag->setMimeData(data);
    // The call returns when the drag has ended, so m_dragSource and m_draggedIDs are valid only
    // for its duration. The result is true even if no target accepted the drop.
    drag->exec(Qt::MoveAction);
    m_draggedIDs.clear();
    m_dragSource = nullptr;
    return true;
}

void TFormBaseSpr::DropEvent(QDropEvent *drop)
{
    const QModelIndex target = m_tree->indexAt(drop->position().toPoint());
    const QMimeData *data = drop->mimeData();
    drop->acceptProposedAction();
    if (data->hasFormat(TreeFolderFormat)) {
        const TObjectID moved = StrToID(QString::fromLatin1(data->data(TreeFolderFormat)));
        MoveTreeNode(moved, m_treeModel->Row(target).ID);
        return;
    }
    if (!data->hasFormat(GridRowsFormat))
        return;
    // The rows go into the folder they were dropped on, which the tree then shows.
    if (target.isValid())
        LocateTree(m_treeModel->Row(target).ID);
    // LocateTree loads nothing, so the folder is copied by hand for DropOnTree, which takes it as
    // its target. A drop beside the nodes leaves the selected folder as the target.
    m_currentFolderID = TreeFolderID();
    DropOnTree(QString::fromLatin1(data->data(GridRowsFormat)).split(QLatin1Char(','), Qt::SkipEmptyParts));
}

// With single selection, OK on a folder row only returns the focus to the grid and the form stays
// open. With multiple selection the press always goes on to btnOkClick.
void TFormBaseSpr::OkClick()
{
    if (CurrentKind() == 1 && !GetMultiSelect()) {
        Grid()->Table()->setFocus();
        return;
    }
    btnOkClick();
}

// --- moving ----------------------------------------------------------------------------------------------

QStringList TFormBaseSpr::CollectDraggedIDs() const
{
    // In multiple selection the selected rows are dragged; without any selected, or in single
    // selection, the current row is. No current row gives an empty list.
    QStringList ids;
    if (GetMultiSelect() && Grid()->SelectedCount() > 0) {
        for (int row : Grid()->SelectedSourceRows())
            ids << IDToStr(IDFromValue(ListController().RowID(row)));
    } else if (!ListController().CurrentID().isNull()) {
        ids << IDToStr(IDFromValue(ListController().CurrentID()));
    }
    return ids;
}

// Refuses a move that would place a record inside its own branch, since that would close the
// parent chain into a loop.
void TFormBaseSpr::CheckNotWithin(TObjectID target, TObjectID id) const
{
    if (HierarchyIsWithin(target, id, HierarchyParentLookup(GetSession(), ListController().ObjectClass())))
        throw Exception(IntoItself);
}

void TFormBaseSpr::DropOnTree(const QStringList &ids)
{
    const TObjectID target = m_currentFolderID;
    std::optional<TTransactionGuard> transaction;
    // A transaction of its own is opened only when the list commits by itself; otherwise the saves
    // join the one managed outside.
    if (ListController().AutoCommit())
        transaction.emplace(GetSession());
    auto commit = [&] {
        if (transaction)
            transaction->Commit();
        transaction.reset();
    };
    for (const QString &text : ids) {
        const TObjectID id = StrToID(text);
        // Checked row by row instead of in advance. With rows 4, 7 and 9 and a target inside 7,
        // row 4 is moved and committed, 7 raises the error and 9 is not touched. A null target is
        // the top level, which lies inside no record.
        if (!target.isNull() &&
            HierarchyIsWithin(target, id, HierarchyParentLookup(GetSession(), ListController().ObjectClass()))) {
            // The rows dropped before stay where they went.
            commit();
            RunAction(TListAction::Refresh, this);
            throw Exception(IntoItself);
        }
        TFWPtr<TPDObject> object(ListController().ObjectClass()->CreateById(GetSession(), id));
        HierarchyOf(object.get()).SetHierarchyParentId(target);
        object->Save();
    }
    commit();
    // The tree comes first, because the refresh loads the children of whichever node is selected
    // in it.
    ReloadTreeKeeping(target);
    RunAction(TListAction::Refresh, this);
}

void TFormBaseSpr::MoveTreeNode(TObjectID id, TObjectID newParent)
{
    if (id.isNull())
        return;
    // Runs before the transaction is opened, so a refused move changes nothing.
    CheckNotWithin(newParent, id);
    std::optional<TTransactionGuard> transaction;
    if (ListController().AutoCommit())
        transaction.emplace(GetSession());
    TFWPtr<TPDObject> object(ListController().ObjectClass()->CreateById(GetSession(), id));
    HierarchyOf(object.get()).SetHierarchyParentId(newParent);
    object->Save();
    if (transaction)
        transaction->Commit();
    // The moved folder stays the current node, now shown at its new place.
    ReloadTreeKeeping(id);
}
