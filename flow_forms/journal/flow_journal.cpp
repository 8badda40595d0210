/*
 * A journal grid of flow documents with the commands that finish, reopen, print, edit, log and
 * post them. Commands act on documents loaded afresh from the grid's rows; several batch commands
 * go through RunOnSelected, which commits one transaction at the end. Two switches pick the
 * behaviour: OlderGeneration, for the DB-grid look and rules, and m_routed, set by
 * RouteThroughController, which sends record commands to an operations controller through
 * RunOperation. RouteThroughController must run after the base constructor, whose columns and
 * menus it reworks. FormShow and Localize later complete visibility, state items and captions.
 */
#include "journal/flow_journal.h"

#include "dataset/pd_list_dataset.h"
#include "document/flow_pd_doc.h"
#include "document/flow_pd_export.h"
#include "form_dialogs.h"
#include "form_icons.h"
#include "fw_services.h"
#include "grid/grid_view.h"
#include "journal/flow_print.h"
#include "lang_texts.h"
#include "list/form_base_db_grid.h"
#include "list/grid_builders.h"
#include "list/list_services.h"
#include "model/flow_registry.h"
#include "proc_operations_params.h"
#include "procedures/flow_procedures.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_states.h"
#include "shell_tree.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTableView>
#include <QToolBar>

#include <optional>

namespace {

constexpr int JournalErrorIcon = 3;

TProcessAccountingOpsHook &AccountingOpsHook()
{
    static TProcessAccountingOpsHook hook;
    return hook;
}

// An empty value gives the null identifier; others go through text, so integer and string keys are
// read alike.
TObjectID JournalIdOf(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return TObjectID();
    return StrToID(value.toString());
}

bool StatusInWork(int status)
{
    // Status 1 is a document in work and 5 an imported one, as the item table in FillStatusItems
    // names them; both count as unfinished for the tabs, the status command and the entries.
    return status == 1 || status == 5;
}

// The first value of a selection (a multi-selection gives an array).
QVariant FirstPicked(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList items = value.toList();
        return items.isEmpty() ? QVariant() : items.first();
    }
    return value;
}

// A picked value of a reference book, or false when nothing was picked.
bool Pick(int bookNum, TSelectParams &params, TObjectID &picked)
{
    if (!SelectFromReferenceBook(bookNum, params))
        return false;
    // An accepted selection with no key still returns true, with a null identifier in picked;
    // after false, picked is untouched.
    picked = JournalIdOf(FirstPicked(params.KeyValue));
    return true;
}

TSelectParams BookParams(TDMSession *session, const QString &keyField, int listNumber, const QVariant &filter,
                         bool autoCommit, bool readOnly = false)
{
    TSelectParams params;
    params.KeyField = keyField;
    params.ListNumber = listNumber;
    params.FilterValue = filter;
    params.AutoCommit = autoCommit;
    params.ReadOnly = readOnly;
    params.Session = session;
    return params;
}

// The processes of the documents, each once, in their order.
QList<TObjectID> DistinctProcesses(const std::vector<TFWPtr<TpdFlowDoc>> &docs)
{
    QList<TObjectID> processes;
    for (const TFWPtr<TpdFlowDoc> &doc : docs) {
        // The first occurrence keeps its place: documents of processes 4, 7, 4 give 4, 7. A
        // document without a process adds the null identifier as a process of its own.
        if (!processes.contains(doc->FlowProcessInID()))
            processes << doc->FlowProcessInID();
    }
    return processes;
}

// The status images: imported, in work, closed, queued, exported, posted.
QList<QIcon> StatusImages()
{
    // The order is the image index that FillStatusItems stores: 0 is the import icon, 5 the save
    // icon.
    const char *const names[] = {"document-import", "document-edit",   "dialog-ok-apply",
                                 "view-task",       "document-export", "document-save"};
    QList<QIcon> images;
    for (const char *name : names)
        images << ThemeIcon(QString::fromLatin1(name));
    return images;
}

// The status column's items (value, description, image) in the order given.
void FillStatusItems(TGridColumn &column, const QList<int> &order)
{
    struct Item
    {
        int image;
        const char16_t *text;
    };
    // Row n describes status n + 1, and its image is given apart: status 5 reads row 4, which
    // holds the imported text with image 0. Orders passed in must therefore hold values from 1 to
    // 6.
    static const Item items[] = {{1, u"В работе"},      {2, u"Обработан"},    {3, u"В очереди на экспорт"},
                                 {4, u"Экспортирован"}, {0, u"Импортирован"}, {5, u"Проведен"}};
    column.Items.clear();
    for (int status : order) {
        const Item &item = items[status - 1];
        column.Items << TGridLookupItem{status, QString::fromUtf16(item.text), item.image};
    }
}

// The journal's own captions by their names in the translation file, with
// the English text given when the file has none; the DB-grid journals alone
// are translated, under the names their two classes always had.
struct TNamedCaption
{
    const char *name;
    const char *english;
};

const TNamedCaption FlowDocCaptions[] = {
    {"sFlowDocColumnStatus", "St."},
    {"sFlowDocColumnProcess", "Process"},
};

const TNamedCaption FlowDoc2Captions[] = {
    {"sFlowDocModes", "More"},
    {"sFlowDocModesHint", "Show/hide the modes panel"},
    {"sFlowDocCondition", "State"},
    {"sFlowDocConditionHint", "Change the state"},
    {"sFlowDocColumnCondition", "State"},
    {"sFlowDocFinishWork", "Finish work with the document"},
    {"sFlowDocResumeWork", "Resume work with the document"},
    {"sFlowDocLog", "Log"},
    {"sFlowDocPrintLog", "Printed forms log"},
    {"sFlowDocPrintDocs", "Print document"},
};

// N is deduced from the array, so a caption added to a table is registered without a count to keep
// in step.
template<size_t N>
void RegisterCaptions(const QString &product, const TNamedCaption (&captions)[N])
{
    TResourceStrings strings;
    for (const TNamedCaption &caption : captions)
        strings.append({QLatin1String(caption.name), QLatin1String(caption.english)});
    RegisterResourceStrings(product, strings);
}

QString Caption(const char *name)
{
    return GetResString(QLatin1String(name));
}

// The caption of the grid's column over field, when there is one.
void SetColumnCaption(TGridView *grid, const QString &field, const QString &caption)
{
    const int index = grid->FindColumn(field);
    if (index < 0 || caption.isEmpty())
        return;
    TGridColumn column = grid->Column(index);
    column.Caption = caption;
    grid->UpdateColumn(index, column);
}

void SetActionText(QAction *action, const QString &text, const QString &hint = QString())
{
    // A null action is skipped, and an empty text or hint leaves the present one in place.
    if (!action)
        return;
    if (!text.isEmpty())
        action->setText(text);
    if (!hint.isEmpty())
        action->setToolTip(hint);
}

// The status values of the in-work tabs, written as decimal text.
const QString InWorkText = IDToStr(FlowStatus::InWork);
const QString ImportedText = IDToStr(FlowStatus::Imported);

// The popup item of the caption, in the menu or its submenus.
QAction *FindMenuItem(QMenu *menu, const QString &caption)
{
    // The search goes depth first and compares the whole caption, so the first match in menu order
    // wins.
    for (QAction *action : menu->actions()) {
        if (action->text() == caption)
            return action;
        if (QMenu *sub = action->menu()) {
            if (QAction *found = FindMenuItem(sub, caption))
                return found;
        }
    }
    return nullptr;
}

} // namespace

void SetProcessAccountingOpsHook(TProcessAccountingOpsHook hook)
{
    AccountingOpsHook() = std::move(hook);
}

// --- TFlowDocBookmark ---

void TFlowDocBookmark::FillTabNames(QStringList &names)
{
    // The order of the names is the tab number that GetTabOfObject and GetTabCondition work with:
    // 0, 1 and 2.
    names << QStringLiteral("В обработке") << QStringLiteral("Обработанные") << QStringLiteral("Все");
}

int TFlowDocBookmark::GetTabOfObject(TPDObject *object)
{
    auto *doc = dynamic_cast<TpdFlowDoc *>(object);
    // An object that is no flow document counts as finished, tab 1. Tab 2 shows the whole list and
    // is therefore not answered here.
    return doc && StatusInWork(StatusClass(doc)) ? 0 : 1;
}

QString TFlowDocBookmark::GetTabCondition()
{
    switch (CurrentTab) {
    case 0:
        // The text is appended to a where clause, so it opens with and. The brackets are needed:
        // or binds weaker than and, and without them imported documents would escape the other
        // conditions.
        return QStringLiteral(" and (status = ") + InWorkText + QStringLiteral(" or status = ") + ImportedText +
               QStringLiteral(")");
    case 1:
        return QStringLiteral(" and (status <> ") + InWorkText + QStringLiteral(" and status <> ") + ImportedText +
               QStringLiteral(")");
    default: return QString();
    }
}

// --- TFormFlowcxDoc: the columns and commands of every journal ---

TFormFlowcxDoc::TFormFlowcxDoc(QWidget *owner, const TListGeneration &generation) : TFormBaseCxGrid(owner, generation)
{
    const bool older = OlderGeneration();
    setWindowTitle(older ? QStringLiteral("FormFlowDoc") : QStringLiteral("Документ"));
    TGridView *grid = Grid();
    grid->SetImages(StatusImages());

    // Changes are made to a copy of the column; nothing reaches the grid until UpdateColumn stores
    // it, here and for the columns below.
    TGridColumn id = grid->Column(AddDesignedColumn(QStringLiteral("ID"), QStringLiteral("ID")));
    id.Visible = false;
    if (!older)
        id.FooterSummary = TGridSummaryKind::Count;
    grid->UpdateColumn(grid->FindColumn(QStringLiteral("ID")), id);

    const int statusIndex = AddDesignedColumn(QStringLiteral("Ст."), QStringLiteral("ProcessStatusID"));
    TGridColumn status = grid->Column(statusIndex);
    status.Kind = TGridColumnKind::Image;
    status.MinWidth = 16;
    // The older grid lists the imported status first and left-aligns its image.
    if (older)
        status.Alignment = Qt::AlignLeft;
    FillStatusItems(status, older ? QList<int>{5, 1, 2, 3, 4, 6} : QList<int>{1, 2, 3, 4, 5, 6});
    grid->UpdateColumn(statusIndex, status);
    AddDesignedColumn(QStringLiteral("Процесс"), QStringLiteral("FlowProcessName"));

    QMenu *menu = MainMenu();
    m_entryItems[0] =
        AddCommand(menu, "btMakeEntries", QStringLiteral("Сформировать проводки"), [this] { MakeEntriesExecute(); });
    m_entryItems[1] =
        AddCommand(menu, "btDeleteEntries", QStringLiteral("Удалить проводки"), [this] { DeleteEntriesExecute(); });
    m_entryItems[2] = AddCommand(
        menu, "btShowEntries", QStringLiteral("Показать проводки"), [this] { ShowEntriesExecute(); },
        QKeySequence(Qt::CTRL | Qt::Key_F12));
    // The entry commands stay hidden until FormShow has asked whether the user is an accountant.
    for (QAction *item : m_entryItems)
        item->setVisible(false);
    menu->addSeparator();
    // The keypad modifier limits these keys to the numeric pad's plus and minus.
    QList<QAction *> tableCommands{
        AddCommand(
            menu, "aFinishWork", QStringLiteral("Завершить работу с документом"), [this] { FinishWorkExecute(); },
            QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Plus)),
        AddCommand(
            menu, "aResumeWork", QStringLiteral("Возобновить работу с документом"), [this] { ResumeWorkExecute(); },
            QKeySequence(Qt::CTRL | Qt::KeypadModifier | Qt::Key_Minus))};
    if (older) {
        // The older journal's entries action has no work of its own.
        QAction *entries =
            AddCommand(nullptr, "aEntries", QStringLiteral("Проводки"), nullptr, QKeySequence(Qt::Key_F12));
        entries->setEnabled(false);
        tableCommands << entries;
    }
    for (QAction *action : tableCommands)
        action->setProperty("category", QStringLiteral("Таблица"));
    menu->addSeparator();

    // Without the administrator's submenu its commands are not made at all.
    auto *admin = menu->findChild<QMenu *>(QStringLiteral("btAdmin"));
    if (!admin)
        return;
    if (older) {
        AddCommand(admin, "btRunOpen", QStringLiteral("Запустить Open"), [this] { RunProcsExecute(frpOpen); });
        AddCommand(admin, "btRunExport", QStringLiteral("Запустить Export "), [this] { RunProcsExecute(frpExport); });
        AddCommand(admin, "btRunClose", QStringLiteral("Запустить Close"), [this] { RunProcsExecute(frpClose); });
        return;
    }
    QMenu *procs = admin->addMenu(QStringLiteral("Запустить про-ры"));
    procs->setObjectName(QStringLiteral("btRunProcs"));
    AddCommand(procs, "btRunOpen", QStringLiteral("Open (Открытия)"), [this] { RunProcsExecute(frpOpen); });
    AddCommand(procs, "btRunExport", QStringLiteral("Export (Экспорта)"), [this] { RunProcsExecute(frpExport); });
    AddCommand(procs, "btRunClose", QStringLiteral("Close (Закрытия)"), [this] { RunProcsExecute(frpClose); });
    AddCommand(admin, "btChangeStatus", QStringLiteral("Изменить статус"), [this] { ChangeStatusExecute(); });
}

void TFormFlowcxDoc::RouteThroughController()
{
    const bool older = OlderGeneration();
    // The flag switches the shared handlers, the tree filter and FormShow to their routed
    // branches.
    m_routed = true;
    setWindowTitle(older ? QStringLiteral("Документ") : QStringLiteral("Документы"));
    TGridView *grid = Grid();
    // The older grid keeps no identifier column of its own in SQL mode.
    if (!older)
        KeepColumns({QStringLiteral("ID")});
    KeepColumns({QStringLiteral("ProcessStatusID"), QStringLiteral("FlowProcessName")});
    if (older) {
        // The state shows as its name here; its column needs no items.
        const int state = AddDesignedColumn(QStringLiteral("Состояние"), QStringLiteral("ConditionName"), true);
        TGridColumn stateColumn = grid->Column(state);
        stateColumn.Kind = TGridColumnKind::Text;
        grid->UpdateColumn(state, stateColumn);
    } else {
        // The state shows as its image; the node's states fill the column at show.
        const int state = AddDesignedColumn(QStringLiteral("Состояние"), QStringLiteral("ConditionID"), true);
        TGridColumn stateColumn = grid->Column(state);
        stateColumn.Kind = TGridColumnKind::Image;
        stateColumn.Alignment = Qt::AlignRight;
        grid->UpdateColumn(state, stateColumn);
    }

    // The record commands go through the operations controller.
    const std::pair<TListAction, int> kinds[] = {{TListAction::Insert, pkAdd},
                                                 {TListAction::Edit, pkEdit},
                                                 {TListAction::Form, pkView},
                                                 {TListAction::Copy, pkCopy},
                                                 {TListAction::Delete, pkDelete}};
    // The init-capture copies the kind, as lambdas before C++20 cannot capture a structured
    // binding by name. Passing false for noConfirm leaves the controller's confirmation setting as
    // it is.
    for (const auto &[action, kind] : kinds)
        SetActionHandler(action, [this, kind = kind](QObject *) { RunOperation(kind, false); });
    Action(QStringLiteral("aForm"))->setEnabled(true);
    // Viewing a record opens the whole selection, choosing edit or view for each document by its
    // status.
    OnViewRecord = [this] { OpenSelectedDocuments(); };

    // The save button becomes the status command; the state command stands beside it.
    QAction *status = Action(QStringLiteral("qrbSave"));
    status->setText(QStringLiteral("Статус"));
    status->setToolTip(QStringLiteral("Изменить статус документа"));
    // Rebind drops whatever the button ran before; otherwise one click would do that and change
    // the status as well.
    Rebind(status, [this] { StatusExecute(); });
    QAction *print = Action(QStringLiteral("aPrint"));
    // The print action gives up its keys: F9 belongs to the list printing command added below, and
    // a key held by two actions would be ambiguous.
    print->setShortcuts({});
    Rebind(print, [this] { PrintDocuments(false, 0, false); });
    QList<QAction *> buttons;
    if (older) {
        print->setToolTip(QStringLiteral("Печать документа"));
        QAction *modes = AddCommand(nullptr, "qrbModes", QStringLiteral("Подробнее"), [this] { ModesExecute(); });
        modes->setToolTip(QStringLiteral("Вкл./Выкл. панель режимов"));
        buttons << modes;
    } else {
        // F9 prints the list itself from the menu.
        print->setVisible(false);
    }
    QAction *condition =
        AddCommand(nullptr, "qrbCondition", QStringLiteral("Состояние"), [this] { ConditionExecute(); });
    condition->setToolTip(QStringLiteral("Изменить состояние"));
    QAction *pdf = Action(QStringLiteral("aExportPdf"));
    Rebind(pdf, [this] { PrintDocuments(true, 1, false); });
    buttons << condition << pdf;
    for (QAction *button : buttons)
        ToolButtonsPanel()->addAction(button);

    QMenu *menu = MainMenu();
    auto *list = menu->findChild<QMenu *>(QStringLiteral("pmGridList"));
    if (older && list) {
        // The list menu's print item stands for an action that does nothing.
        QAction *idle = AddCommand(nullptr, "aPrintList", QStringLiteral("Печать списка"), nullptr);
        idle->setProperty("category", QStringLiteral("Таблица"));
        idle->setVisible(false);
        // The idle item is placed by the print item's position, so it goes in before print is
        // taken out. removeAction takes print out of this menu alone and does not delete it.
        list->insertAction(print, idle);
        list->removeAction(print);
    }
    AddCommand(
        menu, "btPrintList", QStringLiteral("Печать списка"), [this] { PrintExecute(); }, QKeySequence(Qt::Key_F9));
    // The older journal changes processes from the administrator's menu and
    // clears logs from the tree administrator's.
    if (auto *processMenu = menu->findChild<QMenu *>(older ? QStringLiteral("btAdmin") : QStringLiteral("btTreeAdmin")))
        AddCommand(processMenu, "btChangeProcess", QStringLiteral("Изменить Б/П"), [this] { ChangeProcessExecute(); });
    auto *treeAdmin = menu->findChild<QMenu *>(QStringLiteral("btTreeAdmin"));
    if (older && treeAdmin)
        AddCommand(treeAdmin, "btClearLog", QStringLiteral("Очистить лог"), [this] { ClearLogExecute(); });
    menu->addSeparator();
    AddCommand(
        menu, "btLog", QStringLiteral("Лог"), [this] { LogExecute(); }, QKeySequence(Qt::SHIFT | Qt::Key_L));
    AddCommand(menu, "btPrintLog", QStringLiteral("Лог печатных форм"), [this] { PrintLogExecute(); });
    menu->addSeparator();
    QAction *printDocs = AddCommand(
        menu, "btPrintDocs", older ? QStringLiteral("Печать документа") : QStringLiteral("Печать"),
        [this] { PrintDocuments(false, 0, false); }, QKeySequence(Qt::CTRL | Qt::Key_F9));
    if (!older)
        printDocs->setToolTip(QStringLiteral("Печать таблицы"));
    AddCommand(
        nullptr, "aProcessList", QStringLiteral("Процессы"), [this] { ProcessListExecute(); },
        QKeySequence(Qt::SHIFT | Qt::Key_F4));

    // The table's viewport, not the table, receives the mouse events that start a row drag, so the
    // filter sits there.
    grid->Table()->viewport()->installEventFilter(this);
}

QAction *TFormFlowcxDoc::AddCommand(QMenu *target, const char *name, const QString &caption,
                                    std::function<void()> handler, const QKeySequence &keys)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Added to the form as well, so its key works even with no menu as target, as for the process
    // list command.
    addAction(action);
    if (target)
        target->addAction(action);
    m_actions.insert(action->objectName(), action);
    // An empty handler makes no connection: the action is a placeholder that can be shown but does
    // nothing.
    if (handler)
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
    return action;
}

void TFormFlowcxDoc::Rebind(QAction *action, std::function<void()> handler)
{
    // The null receiver cuts every connection of the signal, whoever made it.
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
}

void TFormFlowcxDoc::KeepColumns(const QStringList &fields)
{
    TGridView *grid = Grid();
    for (const QString &field : fields) {
        const int index = grid->FindColumn(field);
        // The index is used unchecked, so each field named must already have its column; the calls
        // in RouteThroughController rely on those the constructor added.
        TGridColumn column = grid->Column(index);
        column.Tag = KeptDesignedColumnTag;
        grid->UpdateColumn(index, column);
    }
}

void TFormFlowcxDoc::FormShow()
{
    // The log items are the administrators': others lose them, Shift+L too.
    if (m_routed && !IsAdministrator()) {
        QAction *log = Action(QStringLiteral("btLog"));
        log->setVisible(false);
        // Hiding alone would leave the handler attached, so the log action is also cut off from
        // it.
        QObject::disconnect(log, &QAction::triggered, nullptr, nullptr);
        Action(QStringLiteral("btPrintLog"))->setVisible(false);
    }
    TFormBaseCxGrid::FormShow();
    const bool accountant = IsAccountant();
    for (QAction *item : m_entryItems)
        item->setVisible(accountant);
    if (!m_routed)
        return;
    Action(QStringLiteral("aExportPdf"))->setVisible(true);
    TGridView *grid = Grid();
    // Just the newer routed journal has a ConditionID column to fill; the older one shows the
    // state by name.
    const int index = grid->FindColumn(QStringLiteral("ConditionID"));
    if (OlderGeneration() || index < 0)
        return;
    // The state column's items: the states of the journal class's node.
    TGridColumn column = grid->Column(index);
    // Cleared first, as the form can be shown again and the states would pile up.
    column.Items.clear();
    TFWPtr<TPDList> states(
        TPDList::CreateByFilter(GetSession(), QStringLiteral("tree_num = ") + QString::number(FormClass().GetTreeID()),
                                &TpdCondition::Class()));
    for (int i = 0; i < states->GetCount(); ++i) {
        auto *state = static_cast<TpdCondition *>(states->GetItem(i));
        // The item's value is matched with the row's state as an integer; the icon index is what
        // the image column draws.
        column.Items << TGridLookupItem{QVariant::fromValue(state->GetID().toInt()), state->Name(), state->IconIndex()};
    }
    grid->UpdateColumn(index, column);
}

void TFormFlowcxDoc::Localize()
{
    TFormBaseCxGrid::Localize();
    if (!OlderGeneration())
        return;
    // The English defaults of both DB-grid journals, under their classes' names.
    static const bool registered = [] {
        // The static's initialiser registers both tables on the first call and not again; it must
        // come before the Caption lookups that follow.
        RegisterCaptions(QStringLiteral("TFormFlowDoc"), FlowDocCaptions);
        RegisterCaptions(QStringLiteral("TFormFlowDoc2"), FlowDoc2Captions);
        return true;
    }();
    Q_UNUSED(registered);
    SetColumnCaption(Grid(), QStringLiteral("ProcessStatusID"), Caption("sFlowDocColumnStatus"));
    SetColumnCaption(Grid(), QStringLiteral("FlowProcessName"), Caption("sFlowDocColumnProcess"));
    // The state column, the modes button and the log commands below exist only in a routed
    // journal.
    if (!m_routed)
        return;
    SetColumnCaption(Grid(), QStringLiteral("ConditionName"), Caption("sFlowDocColumnCondition"));
    SetActionText(Action(QStringLiteral("qrbModes")), Caption("sFlowDocModes"), Caption("sFlowDocModesHint"));
    SetActionText(Action(QStringLiteral("qrbCondition")), Caption("sFlowDocCondition"),
                  Caption("sFlowDocConditionHint"));
    SetActionText(Action(QStringLiteral("aFinishWork")), Caption("sFlowDocFinishWork"));
    SetActionText(Action(QStringLiteral("aResumeWork")), Caption("sFlowDocResumeWork"));
    SetActionText(Action(QStringLiteral("btLog")), Caption("sFlowDocLog"));
    SetActionText(Action(QStringLiteral("btPrintLog")), Caption("sFlowDocPrintLog"));
    SetActionText(Action(QStringLiteral("btPrintDocs")), Caption("sFlowDocPrintDocs"));
}

bool TFormFlowcxDoc::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_routed)
        return TFormBaseCxGrid::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // Only the cx grid holds a drag back after a double click.
        if (!OlderGeneration())
            m_afterDoubleClick = true;
        break;
    case QEvent::Leave: m_afterDoubleClick = false; break;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The press position is kept for DragRow, which measures the distance from it and tests
        // the row under it.
        if (mouse->button() == Qt::LeftButton)
            m_pressPos = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove:
        // A started drag swallows the move, so the table does not extend its selection with it;
        // other events go on to the base.
        if (DragRow(static_cast<QMouseEvent *>(event)))
            return true;
        break;
    default: break;
    }
    return TFormBaseCxGrid::eventFilter(watched, event);
}

bool TFormFlowcxDoc::DragRow(QMouseEvent *move)
{
    if (!(move->buttons() & Qt::LeftButton) || !DragAllowed() || ListIsEmpty())
        return false;
    // Small movements are no drag: with a start distance of 10, a move from (100, 40) to (104, 43)
    // measures 4 + 3 = 7 and is ignored.
    if ((move->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return false;
    // The press must have hit a row; starting on empty space drags nothing even when the list has
    // rows.
    if (!Grid()->Table()->indexAt(m_pressPos).isValid())
        return false;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    // The drop target gets the current row's identifier as plain text. The drag owns the data, and
    // Qt disposes of the drag after exec.
    data->setText(ListController().CurrentID().toString());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    return true;
}

// --- the documents of the rows ---

bool TFormFlowcxDoc::ListIsEmpty() const
{
    TDataSet *rows = ListController().GridDataSet();
    return !rows || !rows->Active() || rows->IsEmpty();
}

// The caller owns the document returned. In SQL mode, or without an object class, CreateFlowDoc
// builds it from the row's process and identifier; otherwise an object of the list's class is
// created and loaded by the identifier.
TpdFlowDoc *TFormFlowcxDoc::LoadRowDocument(int sourceRow)
{
    TDataSet *rows = ListController().GridDataSet();
    const TObjectID id = JournalIdOf(ListController().RowID(sourceRow));
    const TPDClass *docClass = ListController().ObjectClass();
    if (ListController().SQLMode || !docClass) {
        TField *processField = rows->FindField(QStringLiteral("FlowProcessInID"));
        const TObjectID processID = processField ? JournalIdOf(rows->ValueAt(sourceRow, processField)) : TObjectID();
        TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(GetSession(), processID));
        TpdFlowDoc *doc = nullptr;
        CreateFlowDoc(doc, process.get(), false, id);
        return doc;
    }
    TFWPtr<TPDObject> object(docClass->Create(GetSession()));
    auto *doc = dynamic_cast<TpdFlowDoc *>(object.get());
    if (!doc)
        throw Exception(QStringLiteral("Класс ") + docClass->ClassName() + QStringLiteral(" не документ"));
    doc->Load(id);
    // Ownership is given up last, so a wrong class or a failed Load still frees the object.
    object.release();
    return doc;
}

// Null for an empty list, so callers that have not tested ListIsEmpty must test the result.
TpdFlowDoc *TFormFlowcxDoc::LoadCurrentDocument()
{
    return ListIsEmpty() ? nullptr : LoadRowDocument(Grid()->CurrentSourceRow());
}

TpdFlowDoc *TFormFlowcxDoc::GetDocumentOfRow()
{
    if (ListController().SQLMode)
        throw Exception(QStringLiteral("Данная операция не поддерживается на быстром списке"));
    return LoadCurrentDocument();
}

std::vector<TFWPtr<TpdFlowDoc>> TFormFlowcxDoc::SelectedDocuments()
{
    std::vector<TFWPtr<TpdFlowDoc>> docs;
    if (ListIsEmpty())
        return docs;
    // Each row gets a freshly loaded document, owned by the vector; an empty list gives an empty
    // vector.
    for (int row : ListController().SelectedRows())
        docs.emplace_back(LoadRowDocument(row));
    return docs;
}

void TFormFlowcxDoc::RunOnSelected(const std::function<void(TpdFlowDoc *doc)> &proc, bool refresh)
{
    // The documents are loaded before the selection is cleared, as the selected rows are what
    // names them.
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    Grid()->ClearSelection();
    // A raise anywhere leaves nothing of the batch committed.
    TTransactionGuard transaction(GetSession());
    for (const TFWPtr<TpdFlowDoc> &doc : docs)
        proc(doc.get());
    transaction.Commit();
    if (refresh)
        RefreshExecute(false);
}

TPDObject *TFormFlowcxDoc::GetCurrentObject()
{
    // SQL mode gives null even with a current row; RunOperation then passes identifiers instead.
    if (ListController().SQLMode || ListIsEmpty())
        return nullptr;
    return ListController().CurrentObject();
}

// --- the list ---

std::unique_ptr<TListBehaviour> TFormFlowcxDoc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

QString TFormFlowcxDoc::TBehaviour::WhereCondition()
{
    const QString condition = TListBehaviour::WhereCondition();
    return Owner().m_routed ? condition + TreeCondition() : condition;
}

// Returns text to append to the where clause, each part opening with and, or nothing without a
// node. The parts can combine: a clone node with a state adds both the state test and the script's
// text.
QString TFormFlowcxDoc::TBehaviour::TreeCondition()
{
    QString result;
    TFormTreeNode *node = Owner().ListNode();
    if (!node)
        return result;
    TFWPtr<TpdTree> tree(TPDObject::CreateById<TpdTree>(List().Session(), node->ID()));
    const bool clone = tree->IsClone() == 1;
    const bool filtered = !node->FilterName().isEmpty();
    const TObjectID condition = node->ConditionID();
    // The process filter is for a plain node: no state, no clone, no named filter. For node 12 it
    // reads: and the process column in (select ID from FLOW_PROCESS_IN where tree_id = 12).
    if (Owner().FilterByTreeProcesses() && condition.isNull() && !clone && !filtered)
        result += QStringLiteral(" and ") + Owner().ProcessColumn() +
                  QStringLiteral(" in (select ID from FLOW_PROCESS_IN where tree_id = ") + IDToStr(node->ID()) +
                  QStringLiteral(")");
    if (!condition.isNull())
        result += QStringLiteral(" and condition_id=") + IDToStr(condition);
    if (clone || filtered) {
        // The node identifiers come from the tree, never from user text.
        const QString file = QStringLiteral("SQL\\FLOW_CONDITION\\FilterByTreeList.sql");
        const QString ids = tree->GetAncestorIds();
        // Packed mode passes the bare relative path; otherwise the reports folder is put before
        // it. The identifiers of the node's ancestors go in as TreeId.
        result += RunSQLScriptFile(PackedMode ? file : ReportsFolder + QStringLiteral("\\") + file,
                                   QStringLiteral("TreeId"), ids);
    }
    return result;
}

const TBookmarkClass &TFormFlowcxDoc::GetBookmarkFormClass() const
{
    if (m_routed && OlderGeneration())
        return TFlowDocBookmark::Class();
    return TFormBaseCxGrid::GetBookmarkFormClass();
}

// --- the controller's operations ---

std::unique_ptr<TProcOperationsDoc> TFormFlowcxDoc::GetOperationsClass()
{
    return std::make_unique<TProcOperationsDoc>(ListController().Generation());
}

// The routed record commands end here: the form's settings are copied into a fresh controller
// object, which then runs the given kind. noConfirm can switch the confirmation off but does not
// switch it on.
void TFormFlowcxDoc::RunOperation(int kind, bool noConfirm)
{
    std::unique_ptr<TProcOperationsDoc> op = GetOperationsClass();
    if (noConfirm)
        op->Confirm = false;
    // The list adapter lives on the stack and op holds its address, so Run has to finish with it
    // before this method returns.
    TGridFormOperationsList list(this);
    op->ParentKey = GetParentKey();
    op->ContextObject = GetCurrentObject();
    op->NoCloseAfterEdit = GetNoCloseAfterEdit();
    op->DialogMode = GetDialogMode();
    op->DefaultProcessInID = GetDefaultProcessInID();
    op->CopyKeepsProcess = GetCopyKeepsProcess();
    op->Session = GetSession();
    op->Kind = kind;
    op->TreeNode = ListNode();
    op->AutoCommit = ListController().AutoCommit();
    op->List = &list;
    op->MultiSelect = GetMultiSelect();
    if (ListController().SQLMode) {
        // The current row gives process and document; an empty list has nothing to run.
        op->ByIdentifier = true;
        // Adding needs no row, so it goes ahead on an empty list too.
        if (kind != pkAdd) {
            if (ListIsEmpty())
                return;
            TDataSet *rows = ListController().GridDataSet();
            op->ProcessInID = JournalIdOf(rows->FieldByName(QStringLiteral("FlowProcessInID"))->AsVariant());
            op->DocumentID = JournalIdOf(rows->FieldByName(QStringLiteral("ID"))->AsVariant());
        }
    }
    // The status tabs follow the documents the operation changes.
    if (OlderGeneration() && Bookmarks())
        op->SetBookmark(Bookmarks());
    op->Run();
}

// Three outcomes: a routed journal closes through the controller, an older unrouted one by itself
// in RunDirect, and a newer unrouted one does nothing here. ResumeWorkExecute mirrors this.
void TFormFlowcxDoc::FinishWorkExecute()
{
    if (m_routed)
        RunOperation(pkClose, false);
    else if (OlderGeneration())
        RunDirect(true);
}

void TFormFlowcxDoc::ResumeWorkExecute()
{
    if (m_routed)
        RunOperation(pkReopen, false);
    else if (OlderGeneration())
        RunDirect(false);
}

// Newer journals delete as the base does, routed older ones through the controller. The older
// unrouted journal refuses a document whose status is not in work, imported ones included; without
// a status field the check is skipped.
void TFormFlowcxDoc::TBehaviour::DeleteRecords()
{
    if (!Owner().OlderGeneration())
        return TListBehaviour::DeleteRecords();
    if (Owner().m_routed)
        return Owner().RunOperation(pkDelete, false);
    if (Owner().ListIsEmpty())
        return;
    const TField *field = List().GridDataSet()->FindField(QStringLiteral("ProcessStatusID"));
    if (field &&
        JournalIdOf(List().GridDataSet()->ValueAt(Owner().Grid()->CurrentSourceRow(), field)) != FlowStatus::InWork) {
        FormMessage(MsgError, MsgClosedDocumentNotDeleted, TMsgKind::Error);
        return;
    }
    TListBehaviour::DeleteRecords();
}

// Closes or reopens one document and tells whether the run may go on; false makes RunDirect give
// up the whole batch.
bool TFormFlowcxDoc::DirectOne(TpdFlowDoc *doc, int sourceRow, bool close)
{
    if (close) {
        const int status = doc ? StatusClass(doc) : 0;
        // Closing a document already finished (2) or queued for export (3) fails without a message
        // of its own; RunDirect reports it.
        if (!doc || status == 2 || status == 3)
            return false;
    }
    if (!doc || !ListController().HasRowRight(sourceRow)) {
        FormMessage(MsgError, MsgNoRight, TMsgKind::Error);
        return false;
    }
    try {
        if (close)
            doc->Close();
        else
            doc->Open();
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &error) {
        // The run's transaction is rolled back by its guard.
        FormMessage(MsgError, error.message(), TMsgKind::Error);
        return false;
    }
    return true;
}

// Works all or nothing: the first refused row ends the loop, the transaction is left uncommitted,
// and the list is refreshed either way. Of five selected rows, a failure on the third also undoes
// the first two.
void TFormFlowcxDoc::RunDirect(bool close)
{
    TFWPtr<TpdFlowDoc> current(LoadCurrentDocument());
    // Nothing to do when the current document is already finished (2) on closing or in work (1) on
    // reopening.
    if (!current || StatusClass(current.get()) == (close ? 2 : 1))
        return;
    if (!CheckListLockResult(current->Lock()))
        return;
    const TObjectID remembered = current->GetID();
    bool failed = false;
    {
        // The guard lives in an inner block, so a failed run is rolled back by the time the list
        // is read again below.
        TTransactionGuard transaction(GetSession());
        const QList<int> rows =
            Grid()->SelectedCount() > 0 ? Grid()->SelectedSourceRows() : QList<int>{Grid()->CurrentSourceRow()};
        for (int row : rows) {
            TFWPtr<TpdFlowDoc> doc;
            try {
                // The current row reuses the document already loaded and locked; release hands it
                // over, so it is freed with this pass of the loop.
                doc.reset(row == Grid()->CurrentSourceRow() ? current.release() : LoadRowDocument(row));
            } catch (const EAbort &) {
            } catch (const Exception &) {
                // A row whose document is gone fails the run.
            }
            if (!DirectOne(doc.get(), row, close)) {
                failed = true;
                break;
            }
        }
        if (failed)
            FormMessage(MsgError, close ? MsgCloseDocumentFailed : MsgReopenDocumentFailed, TMsgKind::Error);
        else
            transaction.Commit();
    }
    RunAction(TListAction::Refresh, this);
    // Refreshing can move the current row; the remembered identifier brings it back.
    ListController().LocateID(QVariant::fromValue(remembered.toInt()));
}

// --- printing ---

TObjectID TFormFlowcxDoc::PrintCondition()
{
    TFormTreeNode *node = ListNode();
    // Finds the state that marks printed documents: the first of that type under the node's
    // number, or the null identifier when there is none, which PrintDocuments takes as no change.
    TFWPtr<TpdConditionList> states(
        ListBySQLFile<TpdConditionList>(GetSession(), TpdCondition::Class(), QStringLiteral("CreateByType"),
                                        {{QStringLiteral("TreeNum"), node ? node->Num() : 0},
                                         {QStringLiteral("type"), int(TpdCondition::tcPrinted)},
                                         {QStringLiteral("typeobject"), int(TpdCondition::toDocument)}},
                                        true));
    return states->GetCount() > 0 ? states->Item(0)->GetID() : TObjectID();
}

void TFormFlowcxDoc::PrintDocuments(bool withExtra, int extra, bool singleOnly)
{
    SetMultiSelect(PrintSelectedTogether() && GetMultiSelect());
    if (ListIsEmpty())
        return;
    // The older journal neither gives printed documents their state nor runs
    // the after-print procedures, and checks with the current document alone.
    const bool older = OlderGeneration();
    const TObjectID condition = older ? TObjectID() : PrintCondition();
    // No scroll handler runs while this method works; the scope guard puts the old one back on
    // every exit, exceptions included.
    TDataSet::TDataSetNotify handler = SetAfterScroll(nullptr);
    auto restore = qScopeGuard([&] { SetAfterScroll(handler); });
    TFWPtr<TpdFlowDoc> doc(LoadCurrentDocument());
    // The grid answers the current row when nothing is selected.
    const QList<int> selected = Grid()->SelectedCount() > 0 ? Grid()->SelectedSourceRows() : QList<int>();
    const QVariant docID = QVariant::fromValue(doc->GetID().toInt());
    // Single printing is chosen without multi-selection, with nothing selected or on request; then
    // the current document is printed. Otherwise the selected rows' identifiers go along.
    const bool single = !GetMultiSelect() || selected.isEmpty() || singleOnly;
    QVariantList ids;
    if (!single) {
        for (int row : selected)
            ids << ListController().RowID(row);
    }
    QString messages;
    // Checks and procedures of kind 2 run before printing, so an exception from them stops it; in
    // the newer journal procedures of kind 5 follow the printing.
    doc->RunChecks(2, messages);
    doc->RunUpdateDocProcs(2, single || older ? docID : QVariant(ids));
    if (single)
        PrintFlowDoc(doc.get(), true, withExtra, QString(), TObjectID(), extra);
    else
        PrintFlowDocWithParams(doc.get(), ids, false, withExtra, extra);
    if (older)
        return;
    doc->RunUpdateDocProcs(5, single ? docID : QVariant(ListController().GetSelectedIDs(QStringLiteral("ID"))));
    if (!condition.isNull()) {
        doc->SetConditionID(condition);
        doc->Save();
    }
}

// --- the state, process and log commands ---

void TFormFlowcxDoc::StatusExecute()
{
    if (ListIsEmpty())
        return;
    TDataSet *rows = ListController().GridDataSet();
    const TField *field = rows->FieldByName(QStringLiteral("ProcessStatusID"));
    int inWork = 0;
    int closed = 0;
    // The conditional picks which counter to raise. Statuses 1 and 5 give two in work and finish
    // the documents; 1 and 2 give one of each and raise the exception, as one button cannot do
    // both.
    for (int row : ListController().SelectedRows())
        ++(StatusInWork(qRound(JournalIdOf(rows->ValueAt(row, field)).toDouble())) ? inWork : closed);
    if (inWork > 0 && closed > 0)
        throw Exception(MsgDifferentStatuses);
    if (inWork > 0)
        FinishWorkExecute();
    else
        ResumeWorkExecute();
}

void TFormFlowcxDoc::ConditionExecute()
{
    if (ListIsEmpty())
        return;
    TFormTreeNode *node = ListNode();
    TSelectParams params = BookParams(
        GetSession(), QStringLiteral("ID"), 1,
        QVariantList{node ? node->Num() : 0, QVariant::fromValue(quint8(0)), QVariant::fromValue(quint8(0))}, true);
    TObjectID picked;
    if (!Pick(1030, params, picked))
        return;
    RunOnSelected([&](TpdFlowDoc *doc) {
        // A blocked state refuses the change for this document alone: return leaves the lambda,
        // and the rest of the batch goes on and is committed.
        if (!doc->ConditionID().isNull() && doc->Condition()->IsBlocked() == 1) {
            ShowTrayHint(StateChangeTitle, StateChangeRefused, JournalErrorIcon);
            return;
        }
        doc->SetConditionID(picked);
        doc->SetModified(true);
        doc->Save();
    });
}

void TFormFlowcxDoc::ChangeProcessExecute()
{
    if (ListIsEmpty())
        return;
    // The class of the present process narrows the choice through list 19; without one, list 0 is
    // offered with no filter. The older SQL list takes its own object class and so loads no
    // document for this.
    QString pdsClass;
    if (OlderGeneration() && ListController().SQLMode) {
        pdsClass = ListController().ObjectClass() ? ListController().ObjectClass()->ClassName() : QString();
    } else {
        TFWPtr<TpdFlowDoc> current(LoadCurrentDocument());
        pdsClass = current->FlowProcessInID().isNull() ? QString() : current->FlowProcessIn()->PDSClass();
    }
    TSelectParams params = pdsClass.isEmpty()
                               ? BookParams(GetSession(), QStringLiteral("ID"), 0, QVariant(), true, true)
                               : BookParams(GetSession(), QStringLiteral("ID"), 19, pdsClass, true, true);
    TObjectID picked;
    if (!Pick(6032, params, picked))
        return;
    // The selection is read and cleared after the pick, so a cancelled dialog leaves it standing.
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    Grid()->ClearSelection();
    // A transaction is opened here only in auto-commit mode; otherwise the saves are not committed
    // by this method.
    std::optional<TTransactionGuard> transaction;
    if (ListController().AutoCommit())
        transaction.emplace(GetSession());
    for (const TFWPtr<TpdFlowDoc> &doc : docs) {
        doc->SetModified(true);
        doc->SetFlowProcessInID(picked);
        doc->Save();
    }
    if (transaction)
        transaction->Commit();
    RefreshExecute(false);
}

void TFormFlowcxDoc::LogExecute()
{
    if (ListIsEmpty() || !IsAdministrator())
        return;
    TFWPtr<TpdFlowDoc> doc(LoadCurrentDocument());
    // The change log matches the pair (document, table): without the table
    // name it would show nothing, whichever way the list was loaded.
    const QString tableName = doc->GetDMObject()->TableName().toUpper();
    // The null test must come first: FlowProcessIn is asked only when the document has a process.
    if (doc->FlowProcessInID().isNull() || doc->FlowProcessIn()->IsLoged() == 0)
        throw Exception(MsgNoProcessLog);
    // Two key fields are joined by a semicolon, and the filter gives their values in the same
    // order.
    TSelectParams params =
        BookParams(GetSession(), QStringLiteral("ID;TableName"), 1,
                   QVariantList{ListController().RowID(Grid()->CurrentSourceRow()), tableName}, true, true);
    SelectFromReferenceBook(1022, params);
}

void TFormFlowcxDoc::PrintLogExecute()
{
    if (ListIsEmpty())
        return;
    TSelectParams params = BookParams(GetSession(), QStringLiteral("ID"), 1,
                                      ListController().RowID(Grid()->CurrentSourceRow()), false, true);
    SelectFromReferenceBook(1025, params);
}

void TFormFlowcxDoc::ProcessListExecute()
{
    TFormTreeNode *node = ListNode();
    // Works on an empty list too, as it depends on the tree node alone; without a node the filter
    // carries an empty identifier and name. The picked value is not used.
    TSelectParams params = BookParams(
        GetSession(), QString(), 16,
        QVariantList{node ? QVariant(IDToStr(node->ID())) : QVariant(), node ? node->Name() : QString()}, true);
    SelectFromReferenceBook(6032, params);
}

void TFormFlowcxDoc::ClearLogExecute()
{
    if (ListIsEmpty())
        return;
    TFWPtr<TpdFlowDoc> doc(LoadCurrentDocument());
    if (doc->FlowProcessInID().isNull() || doc->FlowProcessIn()->IsLoged() == 0)
        throw Exception(MsgNoProcessLog);
    // Names and values are parallel: position 0 is the document, position 1 its table in upper
    // case, as LogExecute writes it. The same values also go in as query parameters.
    const QVariantList names{QStringLiteral("DocID"), QStringLiteral("TableName")};
    const QVariantList values{QVariant(qlonglong(doc->GetID().toInt())), doc->GetDMObject()->TableName().toUpper()};
    TSQLParams params;
    params.SetValue(QStringLiteral("DocID"), values.at(0));
    params.SetValue(QStringLiteral("TableName"), values.at(1));
    TTransactionGuard transaction(GetSession());
    // The log's own table holds the query: the document bases name none.
    OpenClassSQLFile(GetSession(), &TpdFlowDocLog::Class(), nullptr, values, names, QStringLiteral("ClearLog"),
                     &params);
    transaction.Commit();
}

void TFormFlowcxDoc::ModesExecute()
{
    // The button triggers the menu item of that caption, found in a submenu too; without the item
    // nothing happens.
    if (QAction *item = FindMenuItem(MainMenu(), QStringLiteral("Окно режимов")))
        item->trigger();
}

// --- opening documents ---

void TFormFlowcxDoc::OpenSelectedDocuments()
{
    if (ListIsEmpty())
        return;
    // Identifiers are collected up front, since opening a document can refresh the list and make
    // row numbers stale. A row that has gone by its turn is skipped.
    QList<QVariant> ids;
    for (int row : ListController().SelectedRows())
        ids << ListController().RowID(row);
    Grid()->ClearSelection();
    for (const QVariant &id : ids) {
        if (!ListController().LocateID(id))
            continue;
        TFWPtr<TpdFlowDoc> doc(LoadCurrentDocument());
        if (!OlderGeneration()) {
            OpenDocument(doc.get());
            continue;
        }
        // The status is read before an imported document is moved into work, so the test below
        // still sees 5 and opens it for editing.
        const int status = StatusClass(doc.get());
        if (status == 5) {
            // An imported document is taken into work without a lock check.
            doc->SetProcessStatusID(FlowStatus::InWork);
            doc->Save();
        }
        // Freed here, so this method holds no second copy of the document while the controller
        // works on the row.
        doc.reset();
        RunOperation(status == 1 || status == 5 ? pkEdit : pkView, false);
    }
}

void TFormFlowcxDoc::OpenDocument(TpdFlowDoc *doc)
{
    // A document in work opens for editing; an imported one is first locked and moved into work,
    // and a failed lock check leaves its status untouched and opens nothing. Other statuses open
    // for viewing.
    const int status = StatusClass(doc);
    if (status == 1) {
        RunAction(TListAction::Edit, this);
    } else if (status == 5) {
        if (!CheckLockResult(doc->Lock()))
            return;
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->Save();
        RunAction(TListAction::Edit, this);
    } else {
        RunAction(TListAction::Form, this);
    }
}

// --- entries and the administrator's runs ---

void TFormFlowcxDoc::MakeEntriesExecute()
{
    if (ListIsEmpty())
        return;
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    const QList<TObjectID> processes = DistinctProcesses(docs);
    // Operation 0 stays when no process offers a choice or the picker is left without one. A
    // single operation, or none, needs no question.
    QString operation = QStringLiteral("0");
    for (TObjectID process : processes) {
        // Without a hook set, each process counts as having no operations.
        const QList<TObjectID> ops =
            AccountingOpsHook() ? AccountingOpsHook()(GetSession(), process) : QList<TObjectID>();
        if (ops.size() <= 1)
            continue;
        // One picked operation serves the whole batch, so a process with two operations is refused
        // when another process is selected beside it.
        if (processes.size() > 1)
            throw Exception(QStringLiteral("На процессы есть разные учетные операции"));
        TSelectParams params =
            BookParams(GetSession(), QStringLiteral("id"), 2, QVariant::fromValue(IDToStr(process)), true);
        TObjectID picked;
        if (Pick(12019, params, picked))
            operation = IDToStr(picked);
    }
    // The documents are loaded again for the batch, and those still in work are reported and
    // skipped without stopping the others.
    RunOnSelected([&](TpdFlowDoc *doc) {
        if (StatusInWork(StatusClass(doc))) {
            ShowMsg(QStringLiteral("Работа с документом не завершена. Формировать проводки нельзя."));
            return;
        }
        TpdFlowTools::MakeEntries(doc, operation);
    });
}

void TFormFlowcxDoc::DeleteEntriesExecute()
{
    if (ListIsEmpty())
        return;
    RunOnSelected([](TpdFlowDoc *doc) { TpdFlowTools::DeleteEntries(doc); });
}

void TFormFlowcxDoc::ShowEntriesExecute()
{
    if (ListIsEmpty())
        return;
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    Grid()->ClearSelection();
    for (const TFWPtr<TpdFlowDoc> &doc : docs) {
        TSelectParams params =
            BookParams(GetSession(), QStringLiteral("id"), 1,
                       QVariantList{IDToStr(doc->GetID()), IDToStr(doc->FlowProcessInID())}, true, true);
        SelectFromReferenceBook(1243, params);
    }
}

void TFormFlowcxDoc::RunProcsExecute(int entryKind)
{
    if (ListIsEmpty())
        return;
    std::vector<TFWPtr<TpdFlowDoc>> docs = SelectedDocuments();
    const QList<TObjectID> processes = DistinctProcesses(docs);
    // The procedure is picked once for the batch from the entries of one process, so the documents
    // must share it.
    if (processes.size() > 1)
        throw Exception(QStringLiteral("Выберите документы с одинаковым процессом"));
    const TObjectID process = docs.front()->FlowProcessInID();
    TSelectParams params =
        BookParams(GetSession(), QStringLiteral("ID"), 1, QVariantList{IDToStr(process), entryKind}, true);
    TObjectID picked;
    if (!Pick(6110, params, picked))
        return;
    // These copies served to find the process; RunOnSelected loads its own.
    docs.clear();
    TDMSession *session = GetSession();
    try {
        RunOnSelected([&](TpdFlowDoc *doc) {
            TFWPtr<TpdProcessOut> entry(TPDObject::CreateById<TpdProcessOut>(session, picked));
            // The following process is found by its code and matters to the export alone.
            TFWPtr<TpdProcessIn> next(TpdProcessIn::CreateByKod(session, entry->KodNextProcess()));
            bool abort = false;
            switch (entryKind) {
            case frpExport:
                TFlowExportFactory::Instance()->RunExportProc(entry->ProcExport(), session, entry->Info(), doc,
                                                              doc->GetID(), next->GetID(), nullptr);
                break;
            case frpClose:
                TFlowCloseFactory::Instance()->RunCloseProc(entry->ProcExport(), doc, abort, doc->FlowProcessInID());
                break;
            case frpOpen:
                TFlowOpenFactory::Instance()->RunOpenProc(entry->ProcExport(), doc, abort, doc->FlowProcessInID());
                break;
            default: break;
            }
        });
    } catch (const EAbort &) {
        // EAbort passes as it is, so a quiet cancel is not turned into an error.
        throw;
    } catch (const Exception &error) {
        // Rolled back by the batch's guard; the message goes on as a plain error.
        throw Exception(error.message());
    }
}

void TFormFlowcxDoc::ChangeStatusExecute()
{
    TSelectParams params = BookParams(GetSession(), QStringLiteral("ID"), 0, QVariant(), true);
    TObjectID picked;
    if (!Pick(1034, params, picked))
        return;
    RunOnSelected([&](TpdFlowDoc *doc) {
        // The old name has to be read before the status is set, since the same call then gives the
        // new one; both go into the log text.
        const QString oldName = doc->ProcessStatusName();
        doc->SetProcessStatusID(picked);
        const QString text = QStringLiteral("Изменение статуса администратором с ") + oldName + QStringLiteral(" на ") +
                             doc->ProcessStatusName();
        doc->WriteDocLog(pkEdit, text, qRound(picked.toDouble()), doc->ConditionName());
        doc->Save();
    });
}

// --- TFormFlowcxDoc2 ---

TFormFlowcxDoc2::TFormFlowcxDoc2(QWidget *owner) : TFormFlowcxDoc(owner)
{
    // The base constructor has already built the columns and menus that this call reworks.
    RouteThroughController();
}
