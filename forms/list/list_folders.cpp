/*
 * Turns a grid list form into a list of folders and records. Each sheet remembers its own folder
 * and path in m_levels, and the condition built from that folder is handed to the list whenever it
 * asks for one, so navigation means changing the folder and then refreshing. Attaching takes over
 * the form's actions, selection rule and keys; the destructor gives back those it saved. Marks on
 * rows of other folders are kept as ids while the grid reloads. An optional tree panel follows the
 * current folder and sets it, with m_positioning telling the program's moves from the user's.
 */
#include "list_folders.h"

#include "dataset/fw_dataset.h"
#include "fw_errors.h"
#include "fw_hierarchy.h"
#include "fw_pdobject.h"
#include "folder_tree_model.h"
#include "form_base_db.h"
#include "form_dialogs.h"
#include "frames/detail_adapter.h"
#include "grid/db_grid.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/list_dialogs.h"
#include "list/list_services.h"
#include "reference_pickers.h"
#include "rs_storage.h"
#include "sql/sql_files.h"
#include "sql/sql_object.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

const QString HierarchyPath = QStringLiteral("\\Config\\IsParented");
using namespace FolderTexts;
// The kind column is looked up under this name and added again under it, so other code that knows
// the column by name still finds it.
const char *const KindColumnName = "DBGridTypeZap111";

// Brings an id to one text form, so that marks and row ids can be compared as strings.
QString IDText(const QVariant &value)
{
    return IDToStr(IDFromValue(value));
}

bool Ask(const QString &text)
{
    return FormAsk(sMs_Question, text, TMsgKind::Confirmation, mbYes | mbNo, mbNo) == mrYes;
}

} // namespace

// The condition is taken over here and not in AttachToListForm, so a list loaded before the
// attachment is already limited by folder. The new handler replaces the former one and does not
// call it.
TFormBaseParent::TFormBaseParent(TFormBaseCxGrid *listForm) : m_listForm(listForm)
{
    if (!listForm)
        throw Exception(QStringLiteral("Нет формы списка для папок"));
    m_savedCondition = listForm->ListController().OnGetCondition;
    listForm->ListController().OnGetCondition = [this](QString &condition) { condition = FolderCondition(); };
    ReadHierarchyOn();
}

TGridView *TFormBaseParent::Grid() const
{
    return m_grid;
}

void TFormBaseParent::ReadHierarchyOn()
{
    // The form loads its stored properties in its show, after this object
    // was made: the first load reads the mode again.
    if (m_listForm->rsStorage)
        m_hierarchyOn = m_listForm->rsStorage->ReadBool(HierarchyPath, true);
    // setChecked does not emit triggered, so bringing the menu item into line does not run
    // ToggleHierarchy.
    if (m_hierarchyItem)
        m_hierarchyItem->setChecked(m_hierarchyOn);
}

TFormBaseParent::~TFormBaseParent()
{
    // Without an attachment only the condition handler was replaced, so nothing else may be put
    // back: the other saved handlers are still empty.
    if (!m_attached) {
        m_listForm->ListController().OnGetCondition = m_savedCondition;
        return;
    }
    // The form may outlive the folders: what was taken over goes back.
    using A = TFormBaseCxGrid::TListAction;
    m_listForm->ListController().OnGetCondition = m_savedCondition;
    m_listForm->OnGetSelected = nullptr;
    m_listForm->SetActionHandler(A::Refresh, m_savedRefresh);
    m_listForm->SetActionHandler(A::Delete, m_savedDelete);
    m_listForm->SetActionHandler(A::Insert, m_savedInsert);
    if (m_grid)
        m_grid->SetCanSelectRow(m_savedCanSelect);
    // The toolbar may sit in the detail's panel, outside the tree panel, so it is deleted by
    // itself.
    delete m_treeToolbar.data();
}

// --- state ------------------------------------------------------------------------------------------

int TFormBaseParent::CurrentLevel() const
{
    QTabBar *tabs = m_listForm->ListSet();
    // A tab bar without a current tab reports -1, which counts as sheet 0, as does a form without
    // tabs.
    return tabs ? std::max(0, tabs->currentIndex()) : 0;
}

// Grows the list on demand, so a sheet opened for the first time starts with a null folder and no
// names. Do not hold the reference across another call: growth may move the items.
TParentIDItem &TFormBaseParent::Level(int index)
{
    index = std::max(0, index);
    if (size_t(index) >= m_levels.size())
        m_levels.resize(size_t(index) + 1);
    return m_levels[size_t(index)];
}

// Reads without growing the list. A sheet that has no entry yet is at the root, which a null id
// stands for.
TObjectID TFormBaseParent::GetCurrentParentID() const
{
    const int level = CurrentLevel();
    return size_t(level) < m_levels.size() ? m_levels[size_t(level)].ParentID : TObjectID();
}

void TFormBaseParent::SetCurrentParentID(TObjectID id)
{
    Level(CurrentLevel()).ParentID = id;
}

// The caller owns the object; the callers here put it straight into a TFWPtr.
TPDObject *TFormBaseParent::NewObject() const
{
    const TPDClass *pdClass = m_listForm->ListController().ObjectClass();
    if (!pdClass)
        throw Exception(QStringLiteral("У списка нет класса объектов"));
    TPDObject *object = pdClass->Create(m_listForm->GetSession());
    HierarchyOf(object);
    return object;
}

// Called before LoadObject where the folder may have been deleted in the meantime. A null id is
// answered without asking the database.
bool TFormBaseParent::RowExists(TObjectID id) const
{
    const TPDClass *pdClass = m_listForm->ListController().ObjectClass();
    return !id.isNull() && m_listForm->GetSession()->GetDMObjectForClass(pdClass)->RecordExists(*pdClass, id);
}

TPDObject *TFormBaseParent::LoadObject(TObjectID id) const
{
    // The holder frees the object if Load throws; release then hands it to the caller.
    TFWPtr<TPDObject> object(NewObject());
    object->Load(id);
    return object.release();
}

QString TFormBaseParent::FolderCondition()
{
    // The stored mode is read again at the first request only. ToggleHierarchy and TreeNodeChanged
    // set the flag themselves, otherwise this read would undo the choice the user has just made.
    if (!m_hierarchyKnown) {
        m_hierarchyKnown = true;
        ReadHierarchyOn();
    }
    // The object is never saved: it is made only because the text of the condition comes from the
    // object's class. With the hierarchy on, the text depends on the sheet's folder; with it off,
    // the folder plays no part.
    TFWPtr<TPDObject> prototype(NewObject());
    IPDHierarchy &hierarchy = HierarchyOf(prototype.get());
    return m_hierarchyOn ? hierarchy.HierarchyTreeCondition(GetCurrentParentID())
                         : hierarchy.HierarchyNotGroupCondition();
}

// Takes the first of the names that exists as a field, even if its value is null. A closed or
// empty list gives an invalid value.
QVariant TFormBaseParent::CurrentValue(const QStringList &names) const
{
    TDataSet *data = m_listForm->ListController().GridDataSet();
    if (!data || !data->Active() || data->IsEmpty())
        return QVariant();
    for (const QString &name : names) {
        if (TField *field = data->FindField(name))
            return field->AsVariant();
    }
    return QVariant();
}

// Gives 0 when there is no current row, so the tests for "1 or more" also fail on an empty list.
int TFormBaseParent::CurrentKind() const
{
    return CurrentValue({QStringLiteral("TypeZap"), QStringLiteral("TYPE_ZAP")}).toInt();
}

// Joins the rows selected in view with the marks kept from other folders: rows 5 and 7 selected
// with 7 and 9 kept give 5, 7, 9. The current row is used only when both are empty, so the caller
// gets at least one entry.
QVariant TFormBaseParent::SelectedValues()
{
    QVariantList values;
    if (m_grid && m_grid->SelectedCount() > 0) {
        for (int row : m_grid->SelectedSourceRows())
            values << IDText(m_listForm->ListController().RowID(row));
    }
    for (const QString &id : std::as_const(m_markedIDs)) {
        if (!values.contains(id))
            values << id;
    }
    if (values.isEmpty())
        values << IDText(m_listForm->ListController().CurrentID());
    return values;
}

void TFormBaseParent::UpdateCaption()
{
    // Built from the saved caption each time, not from the window's present title, so paths do not
    // pile up. The names A and B give the caption, four spaces and "\A\B".
    QString caption = m_baseCaption + QStringLiteral("    ");
    for (const QString &name : std::as_const(Level(CurrentLevel()).Names))
        caption += QLatin1Char('\\') + name;
    m_listForm->setWindowTitle(caption);
}

// --- marks ------------------------------------------------------------------------------------------

bool TFormBaseParent::Marking() const
{
    // For a TqrbDBGrid the answer is its switch for keeping the selection, for another grid its
    // multi-select setting. SetMarking can change only the first, so on other grids switching
    // marks off and on has no effect.
    if (auto *grid = qobject_cast<TqrbDBGrid *>(m_grid))
        return grid->NotDeleteSelection();
    return m_grid && m_grid->MultiSelect();
}

void TFormBaseParent::SetMarking(bool on)
{
    if (auto *grid = qobject_cast<TqrbDBGrid *>(m_grid))
        grid->SetNotDeleteSelection(on);
}

// Adds the selected rows to the marks already kept from other folders. Duplicates are removed
// because RestoreMarks takes out a single copy of each id it finds.
void TFormBaseParent::RememberMarks()
{
    if (!m_grid || !Marking() || m_grid->SelectedCount() == 0)
        return;
    for (int row : m_grid->SelectedSourceRows())
        m_markedIDs << IDText(m_listForm->ListController().RowID(row));
    m_markedIDs.sort();
    m_markedIDs.removeDuplicates();
}

void TFormBaseParent::RestoreMarks()
{
    if (!m_grid)
        return;
    const bool marking = Marking();
    // The grid's mode of keeping its selection is switched off while the selection is cleared,
    // then set back as it was.
    SetMarking(false);
    m_grid->ClearSelection();
    SetMarking(marking);
    if (!marking || m_markedIDs.isEmpty())
        return;
    TGridModel *model = m_grid->Model();
    auto *selection = m_grid->Table()->selectionModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const int source = model->SourceRowOf(row);
        if (source < 0)
            continue;
        const QString id = IDText(m_listForm->ListController().RowID(source));
        // A mark found in the shown rows moves from the list into the grid's selection. What
        // remains in the list belongs to rows not shown here, and SelectedValues adds it. The
        // Select flag without Clear keeps the rows selected by earlier turns of the loop.
        if (m_markedIDs.removeOne(id))
            selection->select(model->index(row, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// --- refresh ----------------------------------------------------------------------------------------

void TFormBaseParent::RefreshList()
{
    // The form's scroll handler is taken off while the list reloads, so it does not run for the
    // rows the reload passes over. The guard puts it back even when the refresh throws.
    TDataSet::TDataSetNotify bound = m_listForm->SetAfterScroll(nullptr);
    auto restore = qScopeGuard([&] { m_listForm->SetAfterScroll(bound); });
    m_listForm->RunAction(TFormBaseCxGrid::TListAction::Refresh, m_listForm);
}

// The marks must be saved before the refresh, because the selection they are read from belongs to
// the rows that are about to be replaced.
void TFormBaseParent::NavigateRefresh()
{
    RememberMarks();
    RefreshList();
    RestoreMarks();
}

// --- attaching ---------------------------------------------------------------------------------------

void TFormBaseParent::AttachToListForm()
{
    using A = TFormBaseCxGrid::TListAction;
    // A second run would save this object's own handlers as the former ones, and the refresh
    // handler would then call itself without end.
    if (m_attached)
        return;
    m_attached = true;
    TFormBaseCxGrid *form = m_listForm;
    // Taken before UpdateCaption adds the first path to the title.
    m_baseCaption = form->windowTitle();
    m_grid = form->Grid();

    // A folder row cannot join the kept selection of marked rows.
    m_savedCanSelect = m_grid->SetCanSelectRow([this](int sourceRow) {
        // The value is read from the row being asked about, which need not be the current one. The
        // rule against folders holds only while marks are kept; otherwise the former rule decides
        // alone, and with no former rule the row may be selected.
        if (Marking()) {
            TDataSet *data = m_listForm->ListController().GridDataSet();
            TField *kind = data ? data->FindField(QStringLiteral("TypeZap")) : nullptr;
            if (!kind && data)
                kind = data->FindField(QStringLiteral("TYPE_ZAP"));
            if (kind && data->ValueAt(sourceRow, kind).toInt() == 1)
                return false;
        }
        return !m_savedCanSelect || m_savedCanSelect(sourceRow);
    });

    form->OnGetSelected = [this](QVariant &value) { value = SelectedValues(); };
    if (QTabBar *tabs = form->ListSet())
        connect(tabs, &QTabBar::currentChanged, this, [this] { Guarded([this] { SheetChanged(); }); });

    // The former handlers are read before they are replaced. DeleteRecord still runs the former
    // delete for the actual work, while InsertRecord does the whole insert itself.
    m_savedDelete = form->ActionHandler(A::Delete);
    m_savedInsert = form->ActionHandler(A::Insert);
    if (ReadOnly) {
        form->SetActionHandler(A::Edit, nullptr);
        form->SetActionHandler(A::Delete, nullptr);
        form->SetActionHandler(A::Insert, nullptr);
    } else {
        form->SetActionHandler(A::Delete, [this](QObject *) { DeleteRecord(); });
        form->SetActionHandler(A::Insert, [this](QObject *) { InsertRecord(); });
    }

    // The forms see every key before their controls through a filter on the
    // application; the folder keys of the grid must come first, so this one
    // watches the form, the grid and its viewport from the application too
    // (installed later, asked first).
    qApp->installEventFilter(this);
    // The former refresh runs first, so OnAfterRefresh sees the new rows. The handler reads
    // m_savedRefresh when it is called, by which time the assignment is done.
    m_savedRefresh = form->SetActionHandler(A::Refresh, [this](QObject *sender) {
        if (m_savedRefresh)
            m_savedRefresh(sender);
        if (OnAfterRefresh)
            OnAfterRefresh(this);
    });

    ReplaceKindColumn();
    AddMenuItems();
    if (ShowTree)
        BuildTreePanel();
    UpdateCaption();
}

void TFormBaseParent::ReplaceKindColumn()
{
    // A list without this column is left as it is; the column is replaced, never introduced.
    const int existing = m_grid->FindColumn(QString::fromLatin1(KindColumnName));
    if (existing < 0)
        return;
    m_grid->RemoveColumn(existing);
    TGridColumn column;
    column.Name = QString::fromLatin1(KindColumnName);
    column.FieldName = QStringLiteral("TypeZap");
    column.Kind = TGridColumnKind::Image;
    column.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    column.Movable = false;
    column.ReadOnly = true;
    column.Focusable = false;
    column.MinWidth = 16;
    column.Width = 60;
    column.Band = 0;
    column.RowIndex = 0;
    column.Groupable = false;
    // Kind 1 shows image 11. Kind 0 and a null kind share image 12, so a row without a kind looks
    // like a plain record.
    column.Items = {{1, QString(), 11}, {0, QString(), 12}, {QVariant(), QString(), 12}};
    column.Tag = 1;
    const int added = m_grid->AddColumn(column);
    m_grid->MoveColumn(added, 0, 0);
    m_grid->SetColumnVisible(added, true);
}

QAction *TFormBaseParent::AddItem(QMenu *menu, int position, const char *name, const QString &caption,
                                  std::function<void()> handler, const QKeySequence &shortcut)
{
    auto *item = new QAction(caption, menu);
    item->setObjectName(QString::fromLatin1(name));
    const QList<QAction *> items = menu->actions();
    // A position below zero or past the last item gives a null action, which makes Qt append the
    // item at the end.
    menu->insertAction(position >= 0 && position < items.size() ? items.at(position) : nullptr, item);
    if (!shortcut.isEmpty()) {
        // The action is added to the form as well, since a shortcut limited to a widget and its
        // children works only through a widget that holds the action, and the menu is closed most
        // of the time.
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_listForm->addAction(item);
    }
    connect(item, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
    return item;
}

// Positions count the items present at that moment, so the order of the calls shapes the menu: the
// hierarchy item goes in at 3 and moves to 4 once the search item is put in at 2.
void TFormBaseParent::AddMenuItems()
{
    QMenu *menu = m_listForm->MainMenu();
    m_hierarchyItem = AddItem(
        menu, 3, "pmIsParented", QStringLiteral("Иерархический"), [this] { ToggleHierarchy(); },
        QKeySequence(Qt::CTRL | Qt::Key_H));
    m_hierarchyItem->setCheckable(true);
    m_hierarchyItem->setChecked(m_hierarchyOn);
    if (!ShowTree)
        AddItem(
            menu, 2, "pmFind", QStringLiteral("Поиск в группах"), [this] { FindInFolders(); },
            QKeySequence(Qt::CTRL | Qt::Key_F));
    // Moving records between folders is offered only to an administrator of the list's node or of
    // the program. The other commands depend on ReadOnly and ShowTree alone.
    const bool administers = ListServices().IsTreeNodeAdmin(m_listForm->ListNode()) || ListServices().IsAdministrator();
    if (!ReadOnly && administers) {
        AddItem(menu, 4, "pmAddToDefinedGroup", QStringLiteral("Переместить в папку"), [this] { MoveToFolder(); });
        AddItem(menu, 5, "pmAddToRoute", QStringLiteral("Переместить в корневой узел"), [this] { MoveToRoot(); });
    }
    if (!ReadOnly && !ShowTree)
        AddItem(
            menu, 3, "pmAddGroup", QStringLiteral("Добавить в папку"), [this] { AddToFolder(); },
            QKeySequence(Qt::CTRL | Qt::Key_Insert));
    // With a tree the folder commands live in the tree's own menu, where deleting is offered too;
    // without one, only creating a folder is added to the form's menu.
    if (ShowTree) {
        m_treeMenu = std::make_unique<QMenu>();
        if (!ReadOnly) {
            AddItem(m_treeMenu.get(), 0, "pmAddRoute", QStringLiteral("Создать папку"), [this] { CreateFolder(); });
            AddItem(m_treeMenu.get(), 1, "pmDeleteFolter", QStringLiteral("Удалить папку"), [this] { DeleteFolder(); });
        }
    } else if (!ReadOnly) {
        AddItem(menu, 6, "pmAddRoute", QStringLiteral("Создать папку"), [this] { CreateFolder(); });
    }
}

// --- events ------------------------------------------------------------------------------------------

bool TFormBaseParent::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and sees events of other windows too. Each branch
    // therefore compares the watched object first, and what matches none of them passes on
    // untouched.
    if (!m_grid)
        return false;
    if (watched == m_grid->Table()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // On an item the list's own double click runs (it opens the record).
        bool consumed = false;
        Guarded([&] {
            // A double click is consumed only when it opened a folder. In the flat mode folders
            // are not opened at all, and the click goes on to the list.
            if (m_hierarchyOn && CurrentKind() >= 1)
                consumed = OpenFolder();
        });
        return consumed;
    }
    if (watched == m_grid->Table() && event->type() == QEvent::ShortcutOverride) {
        // The keys that open and leave folders go to the grid, not to a shortcut of the form.
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (m_hierarchyOn && key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Backspace || (enter && CurrentKind() >= 1))) {
            // An accepted ShortcutOverride makes Qt deliver the key as an ordinary KeyPress, which
            // then arrives in the branch below and goes to GridKey.
            event->accept();
            return true;
        }
        return false;
    }
    if (watched == m_grid->Table() && event->type() == QEvent::KeyPress) {
        bool consumed = false;
        Guarded([&] { consumed = GridKey(static_cast<QKeyEvent *>(event)); });
        return consumed;
    }
    if (watched == m_listForm && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // An Enter that opened a folder must not also act as the form's Enter on the first row of
        // that folder. OpenFolder sets the flag, and the next Enter that reaches the form clears
        // it, being swallowed only while the focus is in the grid.
        if (enter && m_enterHandled) {
            m_enterHandled = false;
            QWidget *focus = QApplication::focusWidget();
            if (focus && (focus == m_grid || m_grid->isAncestorOf(focus)))
                return true;
        }
    }
    return false;
}

bool TFormBaseParent::GridKey(QKeyEvent *event)
{
    if (!m_hierarchyOn || event->modifiers() != Qt::NoModifier)
        return false;
    TDataSet *data = m_listForm->ListController().GridDataSet();
    // While a row is being edited, Backspace and Enter belong to the editor.
    if (data && data->IsEditing())
        return false;
    if (event->key() == Qt::Key_Backspace) {
        // Backspace is consumed even at the root, where GoUp has nowhere to go.
        GoUp();
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && CurrentKind() >= 1)
        return OpenFolder();
    return false;
}

void TFormBaseParent::SheetChanged()
{
    // Each sheet keeps its own folder: the rows follow the sheet's path.
    UpdateCaption();
    // A list that has not been opened yet is not refreshed here; the new sheet's folder reaches it
    // through the condition when it is first loaded.
    if (m_listForm->ListController().GridDataSet() && m_listForm->ListController().GridDataSet()->Active())
        RefreshList();
    PositionTree();
}

// --- navigation --------------------------------------------------------------------------------------

bool TFormBaseParent::OpenFolder()
{
    RememberMarks();
    const bool marking = Marking();
    SetMarking(false);
    bool opened = false;
    {
        // The block ends before RestoreMarks so that the guard has already set marking back:
        // RestoreMarks asks Marking() and would restore nothing on such a grid while it is off.
        auto back = qScopeGuard([&] { SetMarking(marking); });
        if (CurrentKind() >= 1) {
            // The id and name are taken before the refresh, after which the current row is one of
            // the folder's own rows.
            const TObjectID id = IDFromValue(m_listForm->ListController().CurrentID());
            const QString name = CurrentValue({QStringLiteral("Name"), QStringLiteral("NAME")}).toString();
            SetCurrentParentID(id);
            Level(CurrentLevel()).Names << name;
            UpdateCaption();
            RefreshList();
            opened = true;
        }
        m_grid->ClearSelection();
    }
    RestoreMarks();
    if (opened) {
        m_enterHandled = true;
        PositionTree();
    }
    return opened;
}

bool TFormBaseParent::GoUp()
{
    const TObjectID current = GetCurrentParentID();
    // At the root, or when the folder no longer exists, the list stays where it is and the caller
    // gets false.
    if (current.isNull() || !RowExists(current))
        return false;
    TFWPtr<TPDObject> folder(LoadObject(current));
    SetCurrentParentID(HierarchyOf(folder.get()).HierarchyParentId());
    NavigateRefresh();
    // The cursor goes to the folder just left: from folder 30 inside 10 the list shows the rows of
    // 10 with the cursor on 30.
    m_listForm->ListController().LocateID(IDToStr(current));
    QStringList &names = Level(CurrentLevel()).Names;
    // The path can be shorter than the real depth, because FindInFolders sets a folder without
    // adding names.
    if (!names.isEmpty())
        names.removeLast();
    UpdateCaption();
    PositionTree();
    return true;
}

// --- commands ----------------------------------------------------------------------------------------

void TFormBaseParent::InsertRecord()
{
    // At the root the user is asked first, since the new record would lie in no folder.
    if (GetCurrentParentID().isNull() && !Ask(RootQuestion))
        return;
    TDMSession *session = m_listForm->GetSession();
    const bool autoCommit = m_listForm->ListController().AutoCommit();
    // The guard exists only with automatic commit. Leaving before Commit, by a cancelled dialog or
    // an exception, rolls back what was saved below.
    std::optional<TTransactionGuard> transaction;
    if (autoCommit)
        transaction.emplace(session);
    TFWPtr<TPDObject> object(NewObject());
    IPDHierarchy &hierarchy = HierarchyOf(object.get());
    // Parent and kind are set before the first save, so the stored record is in its folder from
    // the start. It is saved again after InitNew, and the dialog opens on a record that already
    // exists in the database.
    hierarchy.SetHierarchyParentId(GetCurrentParentID());
    if (m_creatingFolder)
        hierarchy.SetHierarchyKind(1);
    object->SetModified(true);
    object->Save();
    object->SetModified(true);
    object->InitNew();
    object->Save();

    // Without a dialog class the insert counts as cancelled, and the record just saved is removed
    // again like that of a closed dialog.
    const int result =
        ItemDialogClass ? ShowEditDialogInSession(*ItemDialogClass, object.get(), emAdd, session, EditValue) : mrCancel;
    if (result != 1) {
        // Without automatic commit nothing rolls back: the record saved
        // for the dialog goes, so that no empty record stays behind.
        if (!autoCommit)
            object->Delete();
        return;
    }
    object->BeforeSave();
    object->Save();
    if (transaction)
        transaction->Commit();
    // The list is reloaded after the commit, and only then can the cursor be put on the new row.
    const QString id = IDToStr(object->GetID());
    RefreshList();
    m_listForm->ListController().LocateID(id);
}

void TFormBaseParent::CreateFolder()
{
    {
        // The Insert action has no parameter for the kind, so the flag carries the wish to
        // InsertRecord. The guard clears it even when the insert throws; otherwise the next plain
        // record would become a folder.
        m_creatingFolder = true;
        auto clear = qScopeGuard([this] { m_creatingFolder = false; });
        m_listForm->RunAction(TFormBaseCxGrid::TListAction::Insert, m_listForm);
    }
    TDataSet *data = m_listForm->ListController().GridDataSet();
    // A list still empty after the insert, as when the dialog was cancelled in an empty folder, is
    // left for the folder above.
    if (data && data->Active() && data->IsEmpty())
        GoUp();
    if (m_tree) {
        LoadTree();
        PositionTree();
    }
}

void TFormBaseParent::AddToFolder()
{
    const QVariant id = m_listForm->ListController().CurrentID();
    if (id.isNull())
        return;
    // Id and name come from the current row, so both are read before RefreshList shows the
    // contents of that row.
    const QString name = CurrentValue({QStringLiteral("Name"), QStringLiteral("NAME")}).toString();
    SetCurrentParentID(IDFromValue(id));
    // The path names the folder the rows come from.
    Level(CurrentLevel()).Names << name;
    UpdateCaption();
    RefreshList();
    m_listForm->RunAction(TFormBaseCxGrid::TListAction::Insert, m_listForm);
    TDataSet *data = m_listForm->ListController().GridDataSet();
    // When the insert was cancelled and the entered folder is empty, GoUp returns to the level the
    // command started from, with the cursor on the same row.
    if (data && data->Active() && data->IsEmpty())
        GoUp();
}

void TFormBaseParent::DeleteRecord()
{
    TDataSet *data = m_listForm->ListController().GridDataSet();
    if (m_listForm->IsReadOnly() || !data || !data->Active() || data->IsEmpty() || data->IsEditing())
        return;
    // The row's own id and parent are read now, because the row is gone after the delete.
    const TObjectID id = IDFromValue(m_listForm->ListController().CurrentID());
    const TObjectID parent = IDFromValue(CurrentValue({QStringLiteral("ParentId"), QStringLiteral("PARENT_ID")}));
    bool hasChildren = false;
    if (RowExists(id)) {
        TFWPtr<TPDObject> object(LoadObject(id));
        hasChildren = HierarchyOf(object.get()).HierarchyHasChildren();
    }
    if (!hasChildren) {
        if (m_savedDelete)
            m_savedDelete(m_listForm);
    } else {
        if (!Ask(NotEmptyQuestion))
            return;
        // The question about a folder with contents has just been answered, so the list's own
        // confirmation is switched off for this one delete. The guard restores the setting through
        // the reference, even after an exception.
        bool &confirm = m_listForm->ListController().ConfirmDelete;
        const bool was = confirm;
        confirm = false;
        auto back = qScopeGuard([&] { confirm = was; });
        if (m_savedDelete)
            m_savedDelete(m_listForm);
    }
    data = m_listForm->ListController().GridDataSet();
    // Deleting the last row of a folder closes that folder: with the only row of 30 gone, where 30
    // lies in 10, the list shows 10 with the cursor on 30. At the root the parent is null and the
    // empty list stays.
    if (data && data->Active() && data->IsEmpty() && !parent.isNull() && RowExists(parent)) {
        TFWPtr<TPDObject> folder(LoadObject(parent));
        SetCurrentParentID(HierarchyOf(folder.get()).HierarchyParentId());
        RefreshList();
        m_grid->ClearSelection();
        m_listForm->ListController().LocateID(IDToStr(parent));
        QStringList &names = Level(CurrentLevel()).Names;
        if (!names.isEmpty())
            names.removeLast();
        UpdateCaption();
    }
    // The deleted row may have been a folder shown in the tree, so the tree is read anew before it
    // is positioned.
    if (m_tree) {
        LoadTree();
        PositionTree();
    }
}

void TFormBaseParent::DeleteFolder()
{
    const TObjectID current = GetCurrentParentID();
    if (!current.isNull() && RowExists(current)) {
        TFWPtr<TPDObject> folder(LoadObject(current));
        // A folder with contents is refused outright here, unlike in DeleteRecord, where the user
        // may confirm it.
        if (HierarchyOf(folder.get()).HierarchyHasChildren())
            throw Exception(NotEmptyFolder);
        // The sheet moves to the parent first, so that the refresh below does not ask for the rows
        // of a folder that is gone.
        SetCurrentParentID(HierarchyOf(folder.get()).HierarchyParentId());
        std::optional<TTransactionGuard> transaction;
        if (m_listForm->ListController().AutoCommit())
            transaction.emplace(m_listForm->GetSession());
        folder->BeforeDelete();
        folder->Delete();
        if (transaction)
            transaction->Commit();
        QStringList &names = Level(CurrentLevel()).Names;
        if (!names.isEmpty())
            names.removeLast();
        UpdateCaption();
        RefreshList();
    }
    LoadTree();
    PositionTree();
}

TObjectID TFormBaseParent::TopFolderOf(TObjectID id) const
{
    return HierarchyTopFolder(
        id, HierarchyParentLookup(m_listForm->GetSession(), m_listForm->ListController().ObjectClass()));
}

void TFormBaseParent::MoveToFolder()
{
    TDataSet *data = m_listForm->ListController().GridDataSet();
    if (!data || !data->Active() || data->IsEmpty())
        return;
    TSelectParams params;
    params.Session = m_listForm->GetSession();
    params.KeyField = QStringLiteral("ID");
    // The list's own reference book is used as the picker, narrowed to folders, so a plain record
    // cannot be chosen as the target.
    params.Condition = QStringLiteral(" type_zap = 1 ");
    TFormTreeNode *node = m_listForm->ListNode();
    if (!node)
        throw Exception(QStringLiteral("У списка нет узла дерева задач"));
    if (!SelectFromReferenceBook(node->Num(), params))
        return;
    QVariant picked = params.KeyValue;
    // A picker that returns a list gives its first entry. An empty list gives an invalid value,
    // which the null test below treats as nothing picked.
    if (picked.typeId() == QMetaType::QVariantList)
        picked = picked.toList().value(0);
    if (picked.isNull())
        return;
    MoveSelectedTo(IDFromValue(picked));
}

// A null folder means the root; the check for cycles is then skipped and the new top folder is
// null too.
void TFormBaseParent::MoveSelectedTo(TObjectID folder)
{
    TDataSet *data = m_listForm->ListController().GridDataSet();
    if (!data || !data->Active() || data->IsEmpty())
        return;
    // The ids are gathered before the first move, from the selection or else from the current row.
    QList<TObjectID> ids;
    if (m_grid->SelectedCount() > 0) {
        for (int row : m_grid->SelectedSourceRows())
            ids << IDFromValue(m_listForm->ListController().RowID(row));
    } else {
        ids << IDFromValue(m_listForm->ListController().CurrentID());
    }
    TDMSession *session = m_listForm->GetSession();
    const THierarchyParentOf parentOf = HierarchyParentLookup(session, m_listForm->ListController().ObjectClass());
    // Has to be found before the moves, which change the parents it is worked out from. With
    // several rows it is the old top folder of the first one.
    const TObjectID previousTop = HierarchyTopFolder(ids.value(0), parentOf);

    std::optional<TTransactionGuard> transaction;
    if (m_listForm->ListController().AutoCommit())
        transaction.emplace(session);
    for (TObjectID id : std::as_const(ids)) {
        // A folder moved into itself or below itself would make a cycle of
        // parents; the rows moved before it stay moved.
        if (!folder.isNull() && HierarchyIsWithin(folder, id, parentOf)) {
            // Committing before the exception keeps the earlier moves; the guard would roll them
            // back otherwise. With 12 lying below 10, moving 5 and 10 into 12 moves 5 and stops at
            // 10.
            if (transaction)
                transaction->Commit();
            RefreshList();
            throw Exception(IntoItself);
        }
        TFWPtr<TPDObject> object(LoadObject(id));
        HierarchyOf(object.get()).SetHierarchyParentId(folder);
        object->BeforeSave();
        object->Save();
    }
    const TObjectID newTop = folder.isNull() ? TObjectID() : HierarchyTopFolder(folder, parentOf);
    // The callback runs before the commit, so what it changes in this session joins the same
    // transaction, and an exception from it leaves the moves uncommitted.
    if (OnItemsMoved)
        OnItemsMoved(newTop, previousTop);
    if (transaction)
        transaction->Commit();
    RefreshList();
    if (m_tree) {
        LoadTree();
        PositionTree();
    }
}

void TFormBaseParent::FindInFolders()
{
    QString key;
    if (!ListFileDialogs().InputText(m_listForm, QStringLiteral("Введите параметр"),
                                     QStringLiteral("Введите ключ поиска"), key))
        return;
    TFWPtr<TPDObject> object(NewObject());
    bool found = false;
    try {
        // A blank key is not looked up at all and ends as not found.
        found = !key.trimmed().isEmpty() && object->LoadByKeyValue(key.trimmed()) && RowExists(object->GetID());
    } catch (const EAbort &) {
        // An abort travels on to the caller, while another exception from the lookup is turned
        // into the answer that nothing was found.
        throw;
    } catch (const Exception &) {
        found = false;
    }
    if (!found) {
        RefreshList();
        throw Exception(NotFound);
    }
    // The list goes to the folder that holds the record found, not into the record, and the cursor
    // is then put on it.
    SetCurrentParentID(HierarchyOf(object.get()).HierarchyParentId());
    RefreshList();
    m_listForm->ListController().LocateID(IDToStr(object->GetID()));
    PositionTree();
}

void TFormBaseParent::ToggleHierarchy()
{
    // Keeps FolderCondition from reading the stored mode during the refresh below, where the new
    // mode has not been written yet.
    m_hierarchyKnown = true;
    m_hierarchyOn = !m_hierarchyOn;
    if (m_hierarchyItem)
        m_hierarchyItem->setChecked(m_hierarchyOn);
    // Leaving the hierarchy forgets the folder of the current sheet, so switching it on again
    // starts at the root.
    if (!m_hierarchyOn)
        SetCurrentParentID(TObjectID());
    NavigateRefresh();
    if (m_listForm->rsStorage)
        m_listForm->rsStorage->WriteBool(HierarchyPath, m_hierarchyOn);
    if (m_treeButton)
        m_treeButton->setChecked(m_hierarchyOn);
    if (!m_hierarchyOn)
        Level(CurrentLevel()).Names.clear();
    UpdateCaption();
    PositionTree();
}

// --- the tree panel ----------------------------------------------------------------------------------

void TFormBaseParent::BuildTreePanel()
{
    TFormBaseCxGrid *form = m_listForm;
    QWidget *client = form->ClientArea();
    auto *layout = qobject_cast<QVBoxLayout *>(client->layout());
    // Without a vertical layout there is no panel and m_tree stays null, which is why the tree
    // methods test it.
    if (!layout)
        return;
    // What the client area shows moves to the right of the splitter.
    auto *right = new QWidget;
    right->setObjectName(QStringLiteral("FolderRightPanel"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    // Deleting the layout item does not delete its widget, which gets the right panel as its new
    // parent. The grid panel and the detail's outer panel take the spare height, the rest keep
    // their own.
    while (layout->count() > 0) {
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *widget = item->widget())
            rightLayout->addWidget(widget, widget == form->GridPanel() || widget->objectName() == "OuterPanel" ? 1 : 0);
        delete item;
    }
    m_treeSplitter = new QSplitter(Qt::Horizontal, client);
    m_treeSplitter->setObjectName(QStringLiteral("FolderSplitter"));
    m_treeSplitter->setHandleWidth(7);
    m_treePanel = new QWidget;
    m_treePanel->setObjectName(QStringLiteral("FolderTreePanel"));
    auto *panelLayout = new QVBoxLayout(m_treePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(m_treePanel);
    top->setObjectName(QStringLiteral("FolderTreeTop"));
    top->setFixedHeight(25);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(top);
    m_treeModel = new TFolderTreeModel(m_treePanel);
    m_tree = new QTreeView(m_treePanel);
    m_tree->setObjectName(QStringLiteral("DBTreeList"));
    m_tree->setHeaderHidden(true);
    m_tree->setModel(m_treeModel);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (m_treeMenu)
            m_treeMenu->popup(m_tree->viewport()->mapToGlobal(pos));
    });
    // Connected after setModel, because that call gives the view a new selection model and a
    // connection to the earlier one would stay silent.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { Guarded([this] { TreeNodeChanged(); }); });
    panelLayout->addWidget(m_tree, 1);
    m_treeSplitter->addWidget(m_treePanel);
    m_treeSplitter->addWidget(right);
    m_treeSplitter->setStretchFactor(1, 1);
    // The 207 is the tree's 200 plus the 7 of the handle: a client area 1000 wide leaves 793 for
    // the list, and a narrow one still asks for 200.
    m_treeSplitter->setSizes({200, std::max(200, client->width() - 207)});
    layout->addWidget(m_treeSplitter, 1);

    // The toolbar sits above the detail when the list has one, else above the tree.
    m_treeToolbar = new QToolBar;
    m_treeToolbar->setObjectName(QStringLiteral("FolderTreeToolbar"));
    TDetailAdapter *adapter = form->DetailAdapter;
    if (adapter && adapter->OuterPanel()) {
        m_treeToolbar->setFixedHeight(30);
        if (auto *outer = qobject_cast<QVBoxLayout *>(adapter->OuterPanel()->layout()))
            outer->insertWidget(0, m_treeToolbar);
        else
            m_treeToolbar->setParent(adapter->OuterPanel());
        QAction *back =
            m_treeToolbar->addAction(QStringLiteral("Назад"), this, [this] { Guarded([this] { GoUp(); }); });
        back->setObjectName(QStringLiteral("ButtonBack"));
        back->setToolTip(back->text());
        QAction *lines = m_treeToolbar->addAction(QStringLiteral("Показывать линии"), this, [adapter] {
            Guarded([adapter] {
                if (QAction *item = adapter->ShowDetailItem())
                    item->trigger();
            });
        });
        lines->setObjectName(QStringLiteral("ShowLinesButton"));
        lines->setToolTip(lines->text());
    } else {
        topLayout->addWidget(m_treeToolbar);
    }
    // A click flips the checkable action by itself; ToggleHierarchy then sets it from
    // m_hierarchyOn, so button, menu item and mode agree.
    m_treeButton = m_treeToolbar->addAction(QStringLiteral("Иерархический"), this,
                                            [this] { Guarded([this] { ToggleHierarchy(); }); });
    m_treeButton->setObjectName(QStringLiteral("TreeButton"));
    m_treeButton->setCheckable(true);
    m_treeButton->setChecked(m_hierarchyOn);
    m_treeButton->setToolTip(m_treeButton->text());
    m_showTreeButton = m_treeToolbar->addAction(QStringLiteral("Показать дерево"), this,
                                                [this](bool checked) { SetTreeShown(checked); });
    m_showTreeButton->setObjectName(QStringLiteral("ButttonTree"));
    m_showTreeButton->setCheckable(true);
    m_showTreeButton->setToolTip(m_showTreeButton->text());
    SetTreeShown(true);

    // The tree reads through a query of its own and leaves the list's rows and cursor alone. The
    // query must exist before LoadTree, which does nothing without it.
    m_treeQuery.reset(form->ListController().NewSessionQuery());
    LoadTree();
    PositionTree();
}

void TFormBaseParent::SetTreeShown(bool shown)
{
    m_treeShown = shown;
    if (m_treePanel)
        m_treePanel->setVisible(shown);
    if (m_showTreeButton)
        m_showTreeButton->setChecked(shown);
}

void TFormBaseParent::LoadTree()
{
    if (!m_treeQuery || !m_treeModel)
        return;
    m_treeQuery->Close();
    OpenClassSQLFile(m_listForm->GetSession(), m_listForm->ListController().ObjectClass(), m_treeQuery.get(),
                     QVariant(), QVariant(), QStringLiteral("CreateTree"));
    // Replacing the rows can change the tree's current node. The flag makes TreeNodeChanged ignore
    // that, or loading the tree would move the list to another folder.
    m_positioning = true;
    auto done = qScopeGuard([this] { m_positioning = false; });
    m_treeModel->SetRows(TFolderTreeModel::RowsOf(m_treeQuery.get(), QStringLiteral("ID"), QStringLiteral("PARENT_ID"),
                                                  QStringLiteral("TYPE_ZAP"), QStringLiteral("Name"),
                                                  QStringLiteral("TOV_NOM_ID")));
}

void TFormBaseParent::PositionTree()
{
    if (!m_tree || !m_treeModel)
        return;
    // Setting the current node here follows a change of folder already made; without the flag
    // TreeNodeChanged would set the folder and refresh the list a second time.
    m_positioning = true;
    auto done = qScopeGuard([this] { m_positioning = false; });
    const QModelIndex index = m_treeModel->FindLocate(GetCurrentParentID());
    // A folder that the tree does not hold leaves it without a current node, so a later click on a
    // node counts as a change.
    if (!index.isValid()) {
        m_tree->selectionModel()->clearCurrentIndex();
        return;
    }
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
}

void TFormBaseParent::TreeNodeChanged()
{
    if (m_positioning || !m_tree)
        return;
    const QModelIndex index = m_tree->currentIndex();
    if (!index.isValid())
        return;
    // With the hierarchy off the condition ignores the folder, so choosing a node switches it on
    // first. The stored setting is not touched: only ToggleHierarchy writes it.
    if (!m_hierarchyOn) {
        m_hierarchyKnown = true;
        m_hierarchyOn = true;
        if (m_hierarchyItem)
            m_hierarchyItem->setChecked(true);
        if (m_treeButton)
            m_treeButton->setChecked(true);
    }
    // The folder is set before NavigateRefresh, whose condition is built from it. The marks
    // survive the jump, as they do when going up.
    SetCurrentParentID(m_treeModel->Row(index).ID);
    // The path follows the tree: the chain of folders down to the node.
    Level(CurrentLevel()).Names = m_treeModel->PathNames(index);
    NavigateRefresh();
    UpdateCaption();
}
