/*
 * Drives the editable grid panel over a list dataset: the constructor builds the grid, its
 * actions, menu and layout store, and filtered key, mouse and focus events are turned into edit,
 * insert, delete and post calls on the controller or the dataset. Changes of the focused column
 * meet in DBGridChangeColumn, which opens the cell editor, the picker or the drop-down, or takes
 * up editing on the row Enter has just moved to. That last step rests on m_resumeEdit and
 * m_resumeRow, set by the Enter handling and read back when the focus moves. The layout is kept
 * per form class and frame name: LoadGridLayout reads it and the destructor writes it back under
 * the same path.
 */
#include "frame_base_grid.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_reference_edits.h"
#include "form_base.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "grid/db_grid.h"
#include "grid/db_grid_menus.h"
#include "grid/grid_layout.h"
#include "list/list_detail.h"
#include "list/list_export.h"
#include "list/list_services.h"
#include "rs_prop_saver.h"
#include "rs_reg_data.h"
#include "select_builders.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Relative to the frame's root path and shared by loading and saving; under another name the
// layouts users have already stored would not be found.
const QString LayoutValue = QStringLiteral("\\Config\\DBGrid");
const QString DataCategory = QStringLiteral("База данных");
// The frame's fixed protection identifier of its property storage.
constexpr qint32 FrameStorageEncryptId = 0x46424752;
// Header and footer colours while the focus is inside the grid and after it has left. Until the
// first focus change they keep SchemeColor from the constructor.
const QColor HeaderFocused(0xC0, 0xC0, 0xC0);
const QColor HeaderNormal(0xF0, 0xF0, 0xF0);

// The form a frame is placed on: the nearest form up the parent chain, else
// the top widget.
QWidget *OwnerForm(QWidget *widget)
{
    // The walk starts at the widget itself, so a form passed directly is its own answer. A null
    // widget gives null.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<TFormBase *>(w))
            return w;
    }
    return widget ? widget->window() : nullptr;
}

bool IsArrowKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

} // namespace

TFrameBaseGrid::TFrameBaseGrid(QWidget *owner) : TFrameGridBase(owner)
{
    // Taken once, at construction: RegistryRootPath builds the layout path from it, so moving the
    // frame to another form later does not change where its layout is kept. Without an owner the
    // class part of the path stays empty.
    if (QWidget *form = OwnerForm(owner))
        m_ownerClass = QString::fromLatin1(form->metaObject()->className());

    auto *grid = new TqrbDBGrid(this);
    grid->setObjectName(QStringLiteral("DBGrid"));
    // Enter belongs to the grid (it walks the columns), not to the dialog.
    grid->setProperty("keepsEnterKey", true);
    grid->SetShowFooter(true);
    InstallGrid(grid);
    HookDatasetEvents();
    Dataset()->SetStringWidth(100);

    m_regData = new TrsRegData(this);
    m_regData->setObjectName(QStringLiteral("rsRegData"));
    m_regData->SetRootKey(rkCurrentUser);
    m_storage = new TrsStorage(this);
    m_storage->setObjectName(QStringLiteral("rsStorage"));
    m_storage->SetEncryptId(FrameStorageEncryptId);
    m_storage->SetStorageData(m_regData);
    m_storage->SetOptions({});
    m_propSaver = new TrsPropSaver(this);
    m_propSaver->setObjectName(QStringLiteral("rsPropSaver"));
    m_propSaver->SetStorage(m_storage);
    m_propSaver->SetOptions({});
    // Manual on both sides: the properties move only when LoadGridLayout and the destructor ask
    // for it, after the root path is known.
    m_propSaver->SetWhenLoad(wlManual);
    m_propSaver->SetWhenSave(wsManual);
    m_propSaver->SetActive(true);

    // The user's font size and the colour scheme.
    QFont font = grid->font();
    font.setPointSize(ListServices().DefaultFontSize());
    grid->setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, SchemeColor);
    setPalette(palette);
    setAutoFillBackground(true);
    SetHeaderColor(SchemeColor);

    // The names given to the actions are also their keys: the menu items, RunHandler and
    // HasHandler refer to them by these strings, so a name has to change in all those places
    // together.
    AddAction(
        QStringLiteral("aRefresh"), QStringLiteral("Обновить"), [this] { RefreshExecute(); },
        QStringLiteral("Зачитать данные из базы"), QKeySequence(Qt::CTRL | Qt::Key_R), DataCategory);
    AddAction(
        QStringLiteral("aEdit"), QStringLiteral("Редактировать"), [this] { EditExecute(); },
        QStringLiteral("Редактировать текущую запись"), QKeySequence(Qt::Key_F4), DataCategory);
    AddAction(
        QStringLiteral("aInsert"), QStringLiteral("Добавить"), [this] { InsertExecute(false); }, QString(),
        QKeySequence(Qt::Key_Insert), DataCategory);
    AddAction(
        QStringLiteral("aDelete"), QStringLiteral("Удалить"), [this] { DeleteExecute(); },
        QStringLiteral("Удалить текущую запись"), QKeySequence(), DataCategory);
    AddAction(
        QStringLiteral("aCopy"), QStringLiteral("Копировать"), [this] { InsertExecute(true); },
        QStringLiteral("Копировать текущую строку в новую"), QKeySequence(Qt::Key_F5), DataCategory)
        ->setEnabled(false);
    // The view of a line is the descendants' own.
    AddAction(QStringLiteral("aForm"), QStringLiteral("Подробнее"), {}, QString(), QKeySequence(Qt::Key_F3));

    AddMenuItem(QStringLiteral("pmEdit"), QStringLiteral("aEdit"));
    AddMenuItem(QStringLiteral("pmInsert"), QStringLiteral("aInsert"));
    AddMenuItem(QStringLiteral("pmCopy"), QStringLiteral("aCopy"), QKeySequence(), false);
    AddMenuItem(QStringLiteral("pmDelete"), QStringLiteral("aDelete"), QKeySequence(Qt::Key_Delete));
    AddMenuSeparator(QStringLiteral("N1"), false);
    AddMenuItem(QStringLiteral("pmRefresh"), QStringLiteral("aRefresh"), QKeySequence(), false);
    AddMenuCommand(QStringLiteral("btShowPD"), QStringLiteral("Показать ПД"), [this] { ShowPDClick(); });
    AddMenuCommand(
        QStringLiteral("btFilter"), QStringLiteral("Фильтр"), [this] { FilterClick(); }, QKeySequence(Qt::Key_F11));
    AddMenuCommand(QStringLiteral("btExport"), QStringLiteral("Экспорт..."), [this] { ExportClick(); });
    AddMenuSeparator(QStringLiteral("N2"), false);
    AddMenuItem(QStringLiteral("pmForm"), QStringLiteral("aForm"), QKeySequence(Qt::CTRL | Qt::Key_Return), false);

    SetDefaultDBGridOptions(grid);
    // A cancelled insert takes its row away: the cell editor on it goes first.
    Dataset()->BeforeCancel = [this](TDataSet *) {
        CloseCellEditor();
        SetEditingOptions(false);
    };

    // Both the table and its viewport are watched because Qt sends keys to the focused table but
    // mouse events to the viewport. The side panes are separate tables and need the same
    // treatment.
    for (TGridTable *table : {grid->Table(), grid->LeftPane(), grid->RightPane()}) {
        table->installEventFilter(this);
        table->viewport()->installEventFilter(this);
    }
    connect(grid->Table()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // A move up or down within one column is not a column change and is dropped here.
                // The Enter handling in DBGridKeyDown has its own check for that case.
                if (current.column() == previous.column() && previous.isValid())
                    return;
                Guarded([this] { DBGridChangeColumn(true); });
            });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *old, QWidget *now) { Guarded([this, old, now] { FocusChanged(old, now); }); });
}

TFrameBaseGrid::~TFrameBaseGrid()
{
    // The handler captures this, so it is detached first; a cancel during the rest of the
    // destruction must not reach a partly destroyed frame.
    Dataset()->BeforeCancel = nullptr;
    // The layout goes into the store before the saver and the store keep theirs.
    Guarded([this] {
        SaveGridLayout();
        m_propSaver->SaveProperties();
        if (!m_regData->RootPath().isEmpty())
            m_storage->Save();
    });
}

TqrbDBGrid *TFrameBaseGrid::DBGrid() const
{
    // The unchecked cast holds because the constructor installs a TqrbDBGrid. Installing a grid of
    // another type would make it undefined behaviour.
    return static_cast<TqrbDBGrid *>(Grid());
}

QString TFrameBaseGrid::RegistryRootPath() const
{
    // Once a layout has been loaded or saved the path is fixed, so a later change of the object
    // name cannot split loading and saving. Before that it is composed: owner class TOrderForm and
    // object name Lines give the user root, a backslash and TOrderForm_Lines.
    if (!m_rootPath.isEmpty())
        return m_rootPath;
    return UserRegistryRoot + QLatin1Char('\\') + m_ownerClass + QLatin1Char('_') + objectName();
}

void TFrameBaseGrid::LoadGridLayout()
{
    m_rootPath = RegistryRootPath();
    m_regData->SetRootPath(m_rootPath);
    m_storage->Load();
    // The default settings also replace the stored ones: the emptied store is written back at
    // once, and the grid keeps the columns it was built with.
    if (UseDefaultSettings) {
        m_storage->Clear();
        m_storage->Save();
        return;
    }
    m_propSaver->LoadProperties();
    QBuffer stored;
    stored.open(QIODevice::WriteOnly);
    // Nothing stored under this path, as on a first opening: the column widths are left to be
    // fitted when the rows arrive.
    if (m_storage->ReadBinaryData(LayoutValue, stored) <= 0) {
        DBGrid()->BestFitWhenFilled();
        return;
    }
    TGridLayout layout;
    try {
        layout = TGridLayout::FromText(stored.data());
    } catch (const Exception &error) {
        // The grid keeps its own layout and stays on its data.
        throw Exception(QStringLiteral("Не удалось прочитать сохраненный вид таблицы: ") + error.message());
    }
    DBGrid()->RestoreLayout(layout);
    DBGrid()->BestFit();
}

void TFrameBaseGrid::SaveGridLayout()
{
    // A frame whose layout was never loaded has no path yet and gets it here, before anything is
    // written.
    if (m_regData->RootPath().isEmpty()) {
        m_rootPath = RegistryRootPath();
        m_regData->SetRootPath(m_rootPath);
    }
    m_storage->WriteBinary(LayoutValue, DBGrid()->SaveLayout().ToText());
}

void TFrameBaseGrid::FillReferenceEdits()
{
    if (!Dataset()->Active() || Dataset()->IsEmpty())
        return;
    // The session is asked for inside the loop, so a frame without reference edits does not need
    // one.
    for (TqrbDBNsiEdit *edit : findChildren<TqrbDBNsiEdit *>())
        FillNsiEditList(RequireSession(FormSessionOf(this)), edit, Dataset());
}

// Gives column numbers in walking order, leaving out hidden columns and columns of hidden bands; a
// column outside any band counts by its own visibility. With walk order 2, 0, 1 and column 0
// hidden the result is 2, 1, so a position in this list is not a column number.
QList<int> TFrameBaseGrid::ShownColumns() const
{
    QList<int> shown;
    TqrbDBGrid *grid = DBGrid();
    for (int column : DBGridWalkOrder(grid)) {
        const int band = grid->BandOfColumn(column);
        if (grid->Column(column).Visible && (band < 0 || grid->Band(band).Visible))
            shown << column;
    }
    return shown;
}

// Gives -1 when there is no current cell or its column is hidden.
int TFrameBaseGrid::FocusedVisibleIndex() const
{
    return int(ShownColumns().indexOf(DBGrid()->Table()->currentIndex().column()));
}

// Tells whether no focusable column is left from this position on. Enter passes the focused
// position plus one: with columns 2, 1, 4 shown and 4 not focusable, from column 2 it asks for
// position 1 and gets false, so the focus moves on to column 1; from there it asks for position 2
// and gets true, so the row is finished. A negative position counts as 0.
bool TFrameBaseGrid::IsLast(int visibleIndex) const
{
    const QList<int> shown = ShownColumns();
    for (int i = qMax(0, visibleIndex); i < shown.size(); ++i) {
        if (DBGrid()->Column(shown.at(i)).Focusable)
            return false;
    }
    return true;
}

void TFrameBaseGrid::SetFrameGridReadOnly(TFrameBaseGrid *frame, bool readOnly)
{
    frame->SetReadOnly(readOnly);
}

void TFrameBaseGrid::ApplyGridReadOnly(bool readOnly)
{
    SetDBGridReadOnly(DBGrid(), readOnly);
}

void TFrameBaseGrid::SetEditingOptions(bool editing)
{
    SetDBGridEditingOptions(DBGrid(), editing);
}

bool TFrameBaseGrid::Editing() const
{
    return Dataset()->Active() && Dataset()->IsEditing();
}

// --- actions -----------------------------------------------------------------------------------------

void TFrameBaseGrid::EditExecute()
{
    // A line being edited is posted instead.
    if (!Controller()->Edit())
        return;
    // Starting to edit does not move the focus, so no column change would come from the grid.
    // False marks an explicit request: a button column then opens its picker even when it holds a
    // value.
    DBGridChangeColumn(false);
}

void TFrameBaseGrid::InsertExecute(bool copy)
{
    TPDListDataset *data = Dataset();
    if (!data->Active())
        return;
    TqrbDBGrid *grid = DBGrid();
    // The focus goes to the first shown column before the insert, so that filling in the new row
    // starts at its left end. NoUpdate keeps the selection as it was. If that column cannot take
    // the focus, the next editable one is chosen after the insert.
    const QList<int> shown = ShownColumns();
    const int first = shown.isEmpty() ? -1 : shown.first();
    TGridTable *table = grid->Table();
    if (first >= 0 && table->currentIndex().isValid())
        table->selectionModel()->setCurrentIndex(table->currentIndex().siblingAtColumn(first),
                                                 QItemSelectionModel::NoUpdate);
    if (!Controller()->Insert(copy))
        return;
    if (first >= 0 && !grid->Column(first).Focusable)
        FocusNextEditableColumn(grid, data, first, false, IsAutoEdit());
}

void TFrameBaseGrid::DeleteExecute()
{
    // Deleting the selection with none selected deletes nothing.
    if (DeleteSelection() && DBGrid()->SelectedCount() == 0)
        return;
    // Read before the delete, since the refresh rebuilds the rows. The focus can return to this
    // row when the deleted selection did not include it.
    const TObjectID current = CurrentID();
    // Passed on at each delete, so the controller follows the current value of DeleteSelection.
    Controller()->SetMultiSelect(DeleteSelection());
    if (!Controller()->Delete())
        return;
    RefreshExecute();
    LocateID(current);
}

void TFrameBaseGrid::RefreshExecute()
{
    TPDListDataset *data = Dataset();
    if (!data->PDList())
        return;
    // The guard pairs this call with EnableControls on every way out, also when reopening throws;
    // otherwise the dataset would stay cut off from its controls.
    data->DisableControls();
    auto enable = qScopeGuard([data] { data->EnableControls(); });
    ReopenAtCurrent();
}

void TFrameBaseGrid::FilterClick()
{
    QAction *filter = Action(QStringLiteral("btFilter"));
    filter->setCheckable(true);
    // The new state comes from the grid, not from the action: Qt has already toggled a checkable
    // action when its handler runs, so the check mark is set again to match the grid.
    const bool on = !DBGrid()->FilterActive();
    filter->setChecked(on);
    DBGrid()->SetFilterActive(on);
}

void TFrameBaseGrid::ExportClick()
{
    ExportDBGridToFile(this, DBGrid());
}

void TFrameBaseGrid::ShowPDClick()
{
    // The lines' class is the current line's: without a line there is nothing to show.
    if (!ListServices().IsAdministrator())
        throw Exception(AdminOnlyText());
    // Looked up after the administrator check, so other users get the refusal even on an empty
    // grid.
    TPDObject *current = CurrentObject();
    if (!current)
        return;
    ShowStoredData(QVariantList{QString::fromLatin1(current->GetClass().MetaObject()->className()),
                                QString::fromLatin1(metaObject()->className())});
}

// --- grid events -------------------------------------------------------------------------------------

bool TFrameBaseGrid::eventFilter(QObject *watched, QEvent *event)
{
    TqrbDBGrid *grid = DBGrid();
    bool used = false;
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Insert and Delete on the grid follow the grid's rules, not the shortcuts.
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press, which
        // then reaches DBGridKeyDown. Otherwise the Insert shortcut of the action could take the
        // key in the middle of an edit. Modifiers are not tested, so Ctrl+Insert comes the same
        // way.
        if (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete) {
            event->accept();
            return true;
        }
        break;
    }
    // A key press ends here without the base filter: true keeps the key from the table, false lets
    // the table handle it.
    case QEvent::KeyPress: Guarded([&] { used = DBGridKeyDown(static_cast<QKeyEvent *>(event)); }); return used;
    case QEvent::KeyRelease: Guarded([&] { DBGridKeyUp(static_cast<QKeyEvent *>(event)); }); break;
    case QEvent::MouseButtonPress:
        if (watched != grid->Table() && watched != grid->LeftPane() && watched != grid->RightPane())
            Guarded([&] { DBGridMouseDown(static_cast<QMouseEvent *>(event)); });
        break;
    case QEvent::MouseButtonDblClick:
        if (!Editing())
            return true; // a browsing grid ignores double clicks
        // The double click is used up in both cases, so the table's own edit trigger does not act
        // on it as well.
        Guarded([&] { DBGridDblClick(); });
        return true;
    default: break;
    }
    return TFrameGridBase::eventFilter(watched, event);
}

// Returns true when the key is used up. Most branches depend on whether a row is being edited:
// Enter and Escape, for example, belong to the frame only during an edit.
bool TFrameBaseGrid::DBGridKeyDown(QKeyEvent *event)
{
    TqrbDBGrid *grid = DBGrid();
    TPDListDataset *data = Dataset();
    // Qt marks keypad keys with a modifier of their own. It is removed here so that the keypad
    // Enter equals Return, and kept separately for the expand and collapse keys, which must come
    // from the keypad.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const bool editing = Editing();
    TGridTable *table = grid->Table();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (mods != Qt::NoModifier || !editing)
            return false;
        const int row = table->currentIndex().row();
        const int column = table->currentIndex().column();
        // The focused column is the last one with a tab stop.
        if (!IsLast(FocusedVisibleIndex() + 1)) {
            // The next editable column, whether or not a cell editor is open
            // (moving on commits what it holds).
            FocusNextEditableColumn(grid, data, column, false, IsAutoEdit());
            return true;
        }
        const int next = row + 1;
        TGridModel *model = grid->Model();
        // The row below is a group heading with data rows under it: the edited row is posted, the
        // focus goes to the heading and editing is started from here. The resume flag is cleared
        // first, so the column change inside the edit handler does not start it a second time.
        if (next < model->rowCount() && model->IsGroupRow(next) && model->GroupDataRowCount(next) > 0) {
            data->Post();
            table->selectionModel()->setCurrentIndex(table->currentIndex().siblingAtRow(next),
                                                     QItemSelectionModel::NoUpdate);
            m_resumeEdit = false;
            RunHandler(QStringLiteral("aEdit"));
            return true;
        }
        if (row >= 0 && next < model->rowCount()) {
            // The row is posted and the next one taken up; its first column
            // change edits it.
            m_resumeEdit = true;
            // The flag and the row being left must be set before the focus moves, because the
            // selection model reports the move during the call below and DBGridChangeColumn
            // compares against them.
            m_resumeRow = row;
            FocusNextEditableColumn(grid, data, column, false, true);
            // Covers a move that changed the row but not the column. If column 3 is the only
            // editable one, going from row 4 to row 5 stays in column 3, the column handler is not
            // called and the flag is still set, so editing starts here.
            if (m_resumeEdit && table->currentIndex().row() != row) {
                m_resumeEdit = false;
                RunHandler(QStringLiteral("aEdit"));
            }
            return true;
        }
        // On the last row Enter only posts; no new row is added.
        data->Post();
        return true;
    }
    case Qt::Key_Escape:
        if (!editing)
            return false;
        data->Cancel();
        return true;
    case Qt::Key_Down:
        if (mods != Qt::AltModifier || !editing)
            return false;
        // Alt+Down opens the drop-down or picker of the focused cell without a focus move, a
        // filled button column included.
        DBGridChangeColumn(false);
        return true;
    case Qt::Key_Insert:
        // Insert is used up during an edit, so it neither adds a record nor copies rows.
        if (editing)
            return true;
        if (mods == Qt::NoModifier)
            RunHandler(QStringLiteral("aInsert"));
        else if (mods == Qt::ControlModifier)
            CopyRowsAsText();
        return true;
    case Qt::Key_Delete:
        // During an edit Delete is left to the table. Auto edit is the exception: there a click or
        // an arrow key has already put the row into editing, and the record could otherwise hardly
        // be deleted from the keyboard.
        if (mods != Qt::NoModifier || !data->Active() || (editing && !IsAutoEdit()))
            return false;
        RunHandler(QStringLiteral("aDelete"));
        return true;
    case Qt::Key_Asterisk:
    case Qt::Key_Minus:
        if (mods != Qt::ControlModifier || !keypad)
            return false;
        if (event->key() == Qt::Key_Asterisk)
            grid->Model()->ExpandAll();
        else
            grid->Model()->CollapseAll();
        return true;
    default: return false;
    }
}

void TFrameBaseGrid::DBGridKeyUp(QKeyEvent *event)
{
    // Editing starts on release, when the table has already handled the press and moved the focus;
    // on the press it would start on the row being left. Alt is excluded because Alt+Down belongs
    // to the drop-down.
    if (!IsAutoEdit() || !IsArrowKey(event->key()) || (event->modifiers() & Qt::AltModifier))
        return;
    if (Dataset()->Active() && !Dataset()->IsEditing() && CurrentObject() && !IsReadOnly())
        Controller()->Edit();
}

void TFrameBaseGrid::DBGridDblClick()
{
    if (!Editing())
        return;
    // The constructor adds aForm without a handler, so the line's own view opens only where a
    // descendant supplies one; otherwise the cell editor opens.
    if (HasHandler(QStringLiteral("aForm"))) {
        RunHandler(QStringLiteral("aForm"));
        return;
    }
    TGridTable *table = DBGrid()->Table();
    if (table->currentIndex().isValid())
        table->edit(table->currentIndex());
}

void TFrameBaseGrid::DBGridMouseDown(QMouseEvent *event)
{
    Q_UNUSED(event);
    if (IsAutoEdit() && Dataset()->Active() && !Dataset()->IsEditing() && CurrentObject() && !IsReadOnly())
        Controller()->Edit();
}

void TFrameBaseGrid::GridContextMenu(const QPoint &pos)
{
    // Over a footer cell or a group row's summaries the grid's own menus show.
    if (ShowPopupMenu(DBGrid(), DBGrid()->mapToGlobal(pos)))
        return;
    TFrameGridBase::GridContextMenu(pos);
}

// With auto edit, arriving in the grid is enough to start editing, under the same conditions as a
// click or an arrow key: an open dataset not yet in editing, a current line and no read-only
// state.
void TFrameBaseGrid::DBGridEnter()
{
    if (IsAutoEdit() && Dataset()->Active() && !Dataset()->IsEditing() && CurrentObject() && !IsReadOnly())
        Controller()->Edit();
    SetHeaderColor(HeaderFocused);
}

void TFrameBaseGrid::DBGridExit()
{
    // Leaving the grid posts the row. The colour changes afterwards, so if the post throws, the
    // header keeps its focused look.
    if (Editing())
        Dataset()->Post();
    SetHeaderColor(HeaderNormal);
}

bool TFrameBaseGrid::InGrid(const QWidget *widget) const
{
    return widget && (widget == Grid() || Grid()->isAncestorOf(widget));
}

void TFrameBaseGrid::FocusChanged(QWidget *old, QWidget *now)
{
    Q_UNUSED(old);
    // A drop-down opened from a cell keeps the grid entered.
    if (!now || now->window()->windowType() == Qt::Popup)
        return;
    // Moves between the table, its panes and an open cell editor all count as inside, so they
    // neither post the row nor start an edit. The null focus Qt reports when the application is
    // left has already returned above, so switching to another program does not post either.
    const bool inGrid = InGrid(now);
    if (inGrid == m_inGrid)
        return;
    // Stored before the handlers run, so that a focus change they cause is compared with the new
    // state.
    m_inGrid = inGrid;
    if (inGrid)
        DBGridEnter();
    else
        DBGridExit();
}

void TFrameBaseGrid::SetHeaderColor(const QColor &color)
{
    TqrbDBGrid *grid = DBGrid();
    // Each pane has its own header, and all three must be coloured for the grid to look like one
    // table.
    for (TGridTable *table : {grid->Table(), grid->LeftPane(), grid->RightPane()}) {
        QPalette palette = table->BandedHeader()->palette();
        palette.setColor(QPalette::Button, color);
        palette.setColor(QPalette::Window, color);
        table->BandedHeader()->setPalette(palette);
    }
    QPalette footer = grid->FooterBar()->palette();
    footer.setColor(QPalette::Window, color);
    footer.setColor(QPalette::Button, color);
    grid->FooterBar()->setPalette(footer);
}

// Acts on the focused cell according to its column kind. With fromGrid true the focus has just
// arrived; false is an explicit request by the edit action or Alt+Down, and only button columns
// treat the two differently.
void TFrameBaseGrid::DBGridChangeColumn(bool fromGrid)
{
    m_columnChanged = true;
    TqrbDBGrid *grid = DBGrid();
    TGridTable *table = grid->Table();
    const QModelIndex index = table->currentIndex();
    // The walk to the next row passes the row number on its way.
    if (!index.isValid() || !ShownColumns().contains(index.column()))
        return;
    // Tested before Editing() because the row left behind may already be posted, so that check
    // would end the method. The flag is cleared before the handler runs, since EditExecute calls
    // this method again.
    if (m_resumeEdit && index.row() != m_resumeRow) {
        m_resumeEdit = false;
        RunHandler(QStringLiteral("aEdit"));
        return; // the edit handler came back here for the focused column
    }
    if (!Editing())
        return;
    const TGridColumn &column = grid->Column(index.column());
    if (column.Kind == TGridColumnKind::Button) {
        TField *field = column.FieldName.isEmpty() ? nullptr : Dataset()->FindField(column.FieldName);
        // An empty read-only field can only be filled through its picker, so arriving there opens
        // it at once. A field that already holds a value waits for an explicit request, otherwise
        // walking along the row would open a picker each time.
        const bool emptyReadOnly = field && (field->IsNull() || field->AsString().isEmpty()) && field->ReadOnly();
        if (!fromGrid || emptyReadOnly)
            grid->EmitButtonClicked(index);
        return;
    }
    if (index.flags() & Qt::ItemIsEditable)
        table->edit(index);
    if (column.Kind == TGridColumnKind::Lookup || column.Kind == TGridColumnKind::Image ||
        column.Kind == TGridColumnKind::CurrencyIso) {
        // The edit call above has just created the combo box inside the viewport. Only a visible
        // one is opened, because Qt hides a closed editor and deletes it later, so an old one may
        // still be among the children.
        for (QComboBox *combo : table->viewport()->findChildren<QComboBox *>()) {
            if (combo->isVisible()) {
                combo->showPopup();
                break;
            }
        }
    }
}

void TFrameBaseGrid::CloseCellEditor()
{
    TqrbDBGrid *grid = DBGrid();
    for (TGridTable *table : {grid->Table(), grid->LeftPane(), grid->RightPane()}) {
        if (!table->IsEditing())
            continue;
        // Only direct children are taken, as the inner widgets of a compound editor are not
        // editors themselves. The slot is protected in Qt and is therefore invoked by name; the
        // direct connection completes it before the caller goes on to cancel the row. Typed text
        // is not committed.
        for (QWidget *editor : table->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            QMetaObject::invokeMethod(
                table, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, editor),
                Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
        }
    }
}

void TFrameBaseGrid::CopyRowsAsText()
{
    TqrbDBGrid *grid = DBGrid();
    const QList<int> columns = ShownColumns();
    QStringList lines;
    // The selection holds source rows, while cells are read by their place in the grid, so each
    // row is translated and one without a place is skipped. Cells are joined by tabs and rows by
    // line breaks: A1, Bolt and A2, Nut become two lines of two fields, in the shown column order
    // and with the displayed text.
    for (int sourceRow : grid->SelectedSourceRows()) {
        const int row = grid->Model()->RowOfSource(sourceRow);
        if (row < 0)
            continue;
        QStringList cells;
        for (int column : columns)
            cells << grid->Model()->index(row, column).data(Qt::DisplayRole).toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}
