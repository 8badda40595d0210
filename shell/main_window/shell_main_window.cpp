/*
 * Builds the main window and runs the child windows inside it: a splitter with the task tree on
 * the left and an MDI area on the right, plus menus, toolbars, a status bar and a tray menu. A
 * node opened in the tree goes through OpenTreeNode, which reuses a window or makes one in
 * ShowNewChild and gives it a button on the windows bar. Timer1 ticks every 300 ms and brings the
 * command states and that bar in line with the active child. Closing asks first, then saves,
 * closes the children and runs the exit jobs, in that order.
 */
#include "main_window/shell_main_window.h"

#include "form_base.h"
#include "form_dialogs.h"
#include "form_icons.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "lang_texts.h"
#include "list/form_base_cx_grid.h"
#include "report/form_report_base.h"
#include "rs_prop_saver.h"
#include "script/shared_data.h"
#include "../public/shell_session.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// A date field of the bars: the empty date shows as a blank (the field's
// first day, the earliest Qt's date fields take), and a typed date counts
// once the editing ends, not at every key.
QDateEdit *NewBarDateEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setMinimumDate(QDate(100, 1, 1));
    // The blank shows while the value equals the minimum, so 01.01.0100 reads as empty and
    // 02.01.0100 as a date. Code that wants to clear the field has to set that minimum.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setKeyboardTracking(false);
    return edit;
}

// A status text that gives way when the bar is narrow: it asks for its whole
// text but takes less, cut in the middle (its beginning and end stay, the
// whole text is its tool tip).
class TElidedStatusLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // Caps the least width at twelve average characters. With 7 pixels a character the cap is 84:
    // a text that needs 300 may shrink to 84, one that needs 40 keeps its 40. sizeHint is left
    // alone, so the label still asks for its full width.
    QSize minimumSizeHint() const override
    {
        const QSize hint = QLabel::minimumSizeHint();
        return QSize(qMin(hint.width(), fontMetrics().averageCharWidth() * 12), hint.height());
    }

protected:
    // Replaces QLabel's own painting, so the frame has to be drawn here and the text comes out
    // plain. Just the drawn string is cut; text() still returns the whole, which StatusMessage and
    // CurrentUserText rely on.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect room = contentsRect().adjusted(margin() + indent(), margin(), -margin(), -margin());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
        drawFrame(&painter);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(room, int(alignment()), shown);
    }
};

QPointer<TMainForm> &instanceSlot()
{
    // A QPointer, so a deleted window reads as null even if the slot was not cleared by hand.
    static QPointer<TMainForm> instance;
    return instance;
}

// The grid list forms of the forms library carry their commands as named
// actions; other list windows implement IMainWindowClient.
class TCxGridClient : public IMainWindowClient
{
public:
    // Holds the bare form pointer and is made anew by ListClientOf for each use. Do not keep one
    // beyond the form's life.
    explicit TCxGridClient(TFormBaseCxGrid *form) : m_form(form) {}
    bool IsGridListForm() const override { return true; }
    bool CommandEnabled(TListCommand command) const override
    {
        // An action that is enabled but invisible counts as disabled here. Refresh is judged by
        // its action as well, although RunCommand does not go through that action.
        QAction *action = m_form->Action(ActionName(command));
        return action && action->isEnabled() && action->isVisible();
    }
    void RunCommand(TListCommand command) override
    {
        // Refresh calls the form directly, so it works whatever the state of the form's own
        // action; OpenFilterWindow uses this to reload a reused window. The other commands trigger
        // the form's action and do nothing while it is missing or disabled.
        if (command == TListCommand::Refresh) {
            m_form->RefreshExecute(true);
            return;
        }
        if (QAction *action = m_form->Action(ActionName(command)); action && action->isEnabled())
            action->trigger();
    }

private:
    static QString ActionName(TListCommand command)
    {
        switch (command) {
        case TListCommand::Edit: return QStringLiteral("aEdit");
        case TListCommand::Insert: return QStringLiteral("aInsert");
        case TListCommand::Copy: return QStringLiteral("aCopy");
        case TListCommand::Refresh: return QStringLiteral("aRefresh");
        case TListCommand::Delete: return QStringLiteral("aDelete");
        case TListCommand::Filter: return QStringLiteral("aFilter");
        case TListCommand::Search: return QStringLiteral("aSearch");
        case TListCommand::Print: return QStringLiteral("aPrint");
        case TListCommand::View: return QStringLiteral("aForm");
        case TListCommand::Sort: return QStringLiteral("aSort");
        // Modes has no named action on these forms and falls through to the empty name.
        case TListCommand::Modes: break;
        }
        return QString();
    }

    TFormBaseCxGrid *m_form;
};

// The list side of a child window, or null for a window that is no list.
std::unique_ptr<IMainWindowClient, void (*)(IMainWindowClient *)> ListClientOf(QWidget *form)
{
    // The deleter carries the ownership: a form that implements the interface is returned as
    // itself with a deleter that does nothing, while the adapter for a grid form is deleted with
    // the pointer. The interface is tried first, so a grid form that implements it answers for
    // itself. A null form passes both casts as null, so callers may hand over ActiveChildForm
    // unchecked.
    if (auto *client = dynamic_cast<IMainWindowClient *>(form))
        return {client, [](IMainWindowClient *) {}};
    if (auto *grid = qobject_cast<TFormBaseCxGrid *>(form))
        return {new TCxGridClient(grid), [](IMainWindowClient *client) { delete client; }};
    return {nullptr, [](IMainWindowClient *) {}};
}

// The pictures of the main window's commands, by caption; a command without
// one, or whose picture the theme lacks, shows its caption.
void SetCommandIcons(QWidget *window)
{
    // Keyed by the caption as first set, so this has to run after the actions are made and before
    // a language change rewrites their texts. Commands with the same caption share a picture, as
    // the tree's and the list's delete do.
    static const QHash<QString, QString> names = {
        {QStringLiteral("Сменить пользователя"), QStringLiteral("system-switch-user")},
        {QStringLiteral("Выход"), QStringLiteral("application-exit")},
        {QStringLiteral("Скрыть / показать каталог"), QStringLiteral("view-sidetree")},
        {QStringLiteral("Перейти на каталог"), QStringLiteral("view-list-tree")},
        {QStringLiteral("Перейти на окно"), QStringLiteral("window")},
        {QStringLiteral("Найти"), QStringLiteral("edit-find")},
        {QStringLiteral("Узел"), QStringLiteral("folder-new")},
        {QStringLiteral("Удалить"), QStringLiteral("edit-delete")},
        {QStringLiteral("Свойства"), QStringLiteral("document-properties")},
        {QStringLiteral("Экспортировать"), QStringLiteral("document-export")},
        {QStringLiteral("Импортировать"), QStringLiteral("document-import")},
        {QStringLiteral("Экспортировать в файл"), QStringLiteral("document-save-as")},
        {QStringLiteral("Импортировать из файла"), QStringLiteral("document-open")},
        {QStringLiteral("Обновить"), QStringLiteral("view-refresh")},
        {QStringLiteral("Копировать узел"), QStringLiteral("edit-copy")},
        {QStringLiteral("Создать фильтр"), QStringLiteral("view-filter")},
        {QStringLiteral("Каскадом"), QStringLiteral("window-duplicate")},
        {QStringLiteral("Упорядочить вертикально"), QStringLiteral("view-split-left-right")},
        {QStringLiteral("Упорядочить горизонтально"), QStringLiteral("view-split-top-bottom")},
        {QStringLiteral("Свернуть"), QStringLiteral("window-minimize")},
        {QStringLiteral("Закрыть все"), QStringLiteral("window-close")},
        {QStringLiteral("Фискальный регистратор"), QStringLiteral("printer")},
        {QStringLiteral("Сортировка по возрастанию"), QStringLiteral("view-sort-ascending")},
        {QStringLiteral("Сортировка по убыванию"), QStringLiteral("view-sort-descending")},
        {QStringLiteral("Группировать по этой колонке"), QStringLiteral("view-group")},
        {QStringLiteral("Скрыть колонку"), QStringLiteral("view-hidden")},
        {QStringLiteral("Настройка колонок"), QStringLiteral("configure")},
        {QStringLiteral("Выравнивание по левому краю"), QStringLiteral("format-justify-left")},
        {QStringLiteral("Выравнивание по центру"), QStringLiteral("format-justify-center")},
        {QStringLiteral("Выравнивание по правому краю"), QStringLiteral("format-justify-right")},
        {QStringLiteral("Автоподбор ширины (все колонки)"), QStringLiteral("zoom-fit-width")},
        {QStringLiteral("Развернуть таблицу"), QStringLiteral("expand-all")},
        {QStringLiteral("Свернуть таблицу"), QStringLiteral("collapse-all")},
        {QStringLiteral("Панель итогов"), QStringLiteral("view-statistics")},
        {QStringLiteral("Редактировать"), QStringLiteral("document-edit")},
        {QStringLiteral("Добавить"), QStringLiteral("list-add")},
        {QStringLiteral("Копировать"), QStringLiteral("edit-copy")},
        {QStringLiteral("Фильтр"), QStringLiteral("view-filter")},
        {QStringLiteral("Поиск"), QStringLiteral("edit-find")},
        {QStringLiteral("Печать"), QStringLiteral("document-print")},
        {QStringLiteral("Просмотр"), QStringLiteral("document-preview")},
        {QStringLiteral("Сортировка"), QStringLiteral("view-sort-ascending")},
        {QStringLiteral("Окно режимов"), QStringLiteral("view-list-details")},
    };
    // Searches the whole window, so actions owned by bars and menus are reached too. The tray menu
    // is made after this call and is not covered.
    const QList<QAction *> actions = window->findChildren<QAction *>();
    for (QAction *action : actions)
        SetActionIcon(action, names.value(action->text()));
}

} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Korvel")
                                                                    : QApplication::applicationDisplayName());
    // Registered first, so code called while the rest is being built already finds the window
    // through Instance.
    instanceSlot() = this;

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("SplitterTree"));
    m_panelTree = new QWidget(m_splitter);
    m_panelTree->setObjectName(QStringLiteral("PanelTree"));
    auto *panelLayout = new QVBoxLayout(m_panelTree);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_treeView = new TShellTreeWindow(m_panelTree);
    panelLayout->addWidget(m_treeView, 3);
    m_pcWeb = new QTabWidget(m_panelTree);
    m_pcWeb->setObjectName(QStringLiteral("pcWeb"));
    m_pcWeb->hide();
    panelLayout->addWidget(m_pcWeb, 1);
    m_mdiArea = new QMdiArea(m_splitter);
    m_mdiArea->setObjectName(QStringLiteral("ClientArea"));
    m_mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // The order fixes the splitter indexes: 0 is the tree panel and 1 the MDI area. Every later
    // use of sizes().value(0) as the tree's width depends on it.
    m_splitter->addWidget(m_panelTree);
    m_splitter->addWidget(m_mdiArea);
    // Extra width goes to the MDI area when the window grows; the tree panel keeps its own.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({m_treeWidth, 760});
    setCentralWidget(m_splitter);
    // Remembers the last width above zero. Dragging the panel shut reports 0, which is ignored, so
    // ToggleTreePanel has a width to open it with again. Calls of setSizes do not raise this
    // signal.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        if (const int shown = m_splitter->sizes().value(0); shown > 0)
            m_treeWidth = shown;
    });

    // The actions come first because SetCommandIcons looks through those that exist. The status
    // bar must be ready before the first tick, which may write the object count into it.
    CreateActions();
    SetCommandIcons(this);
    CreateStatusBar();
    CreateTrayMenu();

    connect(m_treeView, &TShellTreeWindow::openRequested, this,
            [this](TFormTreeNode *node) { Guarded([&] { OpenTreeNode(node); }); });
    // Runs the tick at once on a change of child, so the commands do not show the previous
    // window's state for up to 300 ms.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { Guarded([this] { Timer1Timer(); }); });

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(300);
    connect(m_timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
    m_timer1->start();
    m_timerProc = new QTimer(this);
    m_timerProc->setObjectName(QStringLiteral("TimerProc"));
    // This timer and TimerMessage are set up but not started here; FormClose stops both.
    m_timerProc->setInterval(60000);
    m_timerMessage = new QTimer(this);
    m_timerMessage->setObjectName(QStringLiteral("TimerMessage"));
    m_timerMessage->setInterval(60000);
    m_timerMessage->setSingleShot(true);

    resize(1024, 768);
    // On a screen wider than 1024 the window takes the free area less a twentieth at the right and
    // at the bottom: 1920 by 1040 gives 1824 by 988. On a smaller one it starts at the top left
    // corner with 1024 by 768 cut down to what is free.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        if (available.width() > 1024)
            setGeometry(available.adjusted(0, 0, -available.width() / 20, -available.height() / 20));
        else
            setGeometry(QRect(available.topLeft(), size().boundedTo(available.size())));
    }

    m_placementSaver = new TrsPropSaver(this);
    m_placementSaver->setObjectName(QStringLiteral("rsPlacementSaver"));
    m_placementSaver->SetProperties({QStringLiteral("TreeWidth,,EUD")});
    m_placementSaver->OnGetUserProperty = [this](TrsPropSaver *, const QString &, QVariant &value) {
        // A collapsed panel has width 0, so the last width above zero is stored instead and the
        // next start does not lose it.
        const int shown = m_splitter->sizes().value(0);
        value = shown > 0 ? shown : m_treeWidth;
    };
    m_placementSaver->OnSetUserProperty = [this](TrsPropSaver *, const QString &, QVariant &value) {
        bool ok = false;
        const int stored = value.toInt(&ok);
        // A value that is no number, or not above zero, leaves the present width alone.
        if (!ok || stored <= 0)
            return;
        m_treeWidth = stored;
        const QList<int> sizes = m_splitter->sizes();
        // A collapsed panel stays collapsed and just remembers the new width. For an open one the
        // MDI area gets the rest: stored 300, panes of 250 and 750 and a window 1024 wide give 300
        // and 724. The larger of the two totals is used because the panes may not have been laid
        // out to the window's width yet.
        if (sizes.value(0) > 0) {
            const int total = qMax(sizes.value(0) + sizes.value(1), width());
            m_splitter->setSizes({stored, qMax(0, total - stored)});
        }
    };
}

TMainForm::~TMainForm()
{
    // Clears the slot just for itself, so a window registered later stays registered when an older
    // one goes.
    if (instanceSlot() == this)
        instanceSlot() = nullptr;
}

TMainForm *TMainForm::Instance()
{
    return instanceSlot();
}

// The window is the parent with or without a menu, because Action finds these commands among the
// window's direct children. Without a menu the action is added to the window itself, which is what
// lets its shortcut work.
QAction *TMainForm::AddAction(QMenu *menu, const QString &name, const QString &text, const QKeySequence &shortcut)
{
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (menu)
        menu->addAction(action);
    else
        addAction(action);
    return action;
}

QToolBar *TMainForm::AddToolbar(const QString &name, const QString &title, Qt::ToolBarArea area)
{
    auto *bar = new QToolBar(title, this);
    bar->setObjectName(name);
    addToolBar(area, bar);
    m_toolbars << bar;
    return bar;
}

QToolBar *TMainForm::Toolbar(const QString &name) const
{
    for (QToolBar *bar : m_toolbars) {
        if (bar->objectName() == name)
            return bar;
    }
    return nullptr;
}

QAction *TMainForm::Action(const QString &name) const
{
    // The window's own commands, its bars' and its menus'; the child windows'
    // actions (a list form's "aRefresh") are theirs.
    if (name.isEmpty())
        return nullptr;
    // Limited to direct children, since a recursive search would go down into the child windows
    // and could return a list form's action of the same name. For aRefresh this gives the tree's
    // refresh command.
    if (auto *action = findChild<QAction *>(name, Qt::FindDirectChildrenOnly))
        return action;
    // Actions parented to a bar, such as the list commands and the bars' own show and hide
    // actions, are not direct children of the window and need this second search.
    for (QToolBar *bar : m_toolbars) {
        if (auto *action = bar->findChild<QAction *>(name))
            return action;
    }
    // AddMenu names a menu's action after the menu with Item added, so dxBarSubItemAdminItem here
    // is the action of the menu dxBarSubItemAdmin.
    for (QMenu *menu : m_menus) {
        if (menu->menuAction()->objectName() == name)
            return menu->menuAction();
    }
    return nullptr;
}

QMenu *TMainForm::Menu(const QString &name) const
{
    for (QMenu *menu : m_menus) {
        if (menu->objectName() == name)
            return menu;
    }
    return nullptr;
}

// The order matters: the tree and window menus supply actions that their toolbars show again, and
// CreateToolbarMenu comes last because it walks the bars made so far.
void TMainForm::CreateActions()
{
    // Commands, menus and bars are found by object name, never by caption:
    // the interface language changes the captions.
    CreateFileMenu();
    QAction *treeToggle = CreateTreeMenu();
    QMenu *windows = CreateWindowsMenu();
    CreateOtherMenus();
    // Toolbars: the grid commands, the list commands of the active list
    // window, the window commands and the filter period.
    CreateGridBar();
    CreateTreeBar(treeToggle);
    CreateListCommandsBar();
    CreateWindowBars(windows);
    CreateToolbarMenu();
}

// Puts the menu in m_menus, which is where Menu and Action look; a menu added to the menu bar
// directly is not found by them. A null parent makes a top-level menu.
QMenu *TMainForm::AddMenu(QMenu *parent, const QString &name, const QString &title)
{
    QMenu *menu = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name + QStringLiteral("Item"));
    m_menus << menu;
    return menu;
}

void TMainForm::CreateFileMenu()
{
    QMenu *file = AddMenu(nullptr, QStringLiteral("dxBarSubItemFile"), QStringLiteral("Файл"));
    AddAction(file, QStringLiteral("dxBarButtonConnect"), QStringLiteral("Сменить пользователя"),
              QKeySequence(QStringLiteral("Ctrl+L")));
    QMenu *updates = AddMenu(file, QStringLiteral("dxBarSubItemHelpUpdates"), QStringLiteral("Проверить обновления"));
    // These start disabled and get no handler here. fromUtf8 is needed because the captions are
    // narrow literals with Cyrillic text.
    for (const auto &[name, text] :
         {std::pair{"dxBarCheckUpdatePrg", "Программы"}, std::pair{"dxBarCheckUpateRep", "Отчетов"},
          std::pair{"dxBarCheckUpdateDB", "Базы"}})
        AddAction(updates, QLatin1String(name), QString::fromUtf8(text))->setEnabled(false);
    file->addSeparator();
    QAction *exit = AddAction(file, QStringLiteral("dxBarButtonExit"), QStringLiteral("Выход"));
    // Goes through closeEvent like the frame's own close button, so the question and the saving
    // are not bypassed.
    connect(exit, &QAction::triggered, this, [this] { close(); });
}

QAction *TMainForm::CreateTreeMenu()
{
    QMenu *tree = AddMenu(nullptr, QStringLiteral("dxBarSubItemTree"), QStringLiteral("Дерево задач"));
    QAction *toggle = AddAction(tree, QStringLiteral("dxBarButtonTreeView"),
                                QStringLiteral("Скрыть / показать каталог"), QKeySequence(QStringLiteral("Ctrl+Q")));
    // Checked means hidden. triggered arrives after the mark has flipped, so ToggleTreePanel reads
    // the state the user has just chosen.
    toggle->setCheckable(true);
    connect(toggle, &QAction::triggered, this, [this] { ToggleTreePanel(); });
    connect(AddAction(tree, QStringLiteral("dxBarSetTree"), QStringLiteral("Перейти на каталог"),
                      QKeySequence(QStringLiteral("Ctrl+1"))),
            &QAction::triggered, this, [this] { FocusTree(); });
    connect(AddAction(tree, QStringLiteral("dxBarSetWindow"), QStringLiteral("Перейти на окно"),
                      QKeySequence(QStringLiteral("Ctrl+2"))),
            &QAction::triggered, this, [this] { FocusActiveWindow(); });
    AddAction(tree, QStringLiteral("pmFind"), QStringLiteral("Найти"), QKeySequence(QStringLiteral("Ctrl+F")));
    tree->addSeparator();
    // The order of this list is part of the code: the refresh command is taken from it by position
    // below. The commands start disabled until EnableTreeAdministration switches them.
    for (const auto &[name, text] :
         {std::pair{"btAdd", "Узел"}, std::pair{"miTreeDelete", "Удалить"}, std::pair{"btEdit", "Свойства"},
          std::pair{"miExport", "Экспортировать"}, std::pair{"miImport", "Импортировать"},
          std::pair{"btProcess", "Бизнесс процессы"}, std::pair{"btAddFromDict", "Из справочника"},
          std::pair{"btAddNsi", "Справочник"}, std::pair{"btExportFile", "Экспортировать в файл"},
          std::pair{"btImportFile", "Импортировать из файла"}, std::pair{"aRefresh", "Обновить"},
          std::pair{"btCopyTree", "Копировать узел"}, std::pair{"btCloneTree", "Создать фильтр"}}) {
        QAction *action = AddAction(tree, QLatin1String(name), QString::fromUtf8(text));
        action->setEnabled(false);
        m_treeAdminActions << action;
    }
    // Position 10, counted from 0, is aRefresh; an entry inserted before it would move the handler
    // to another command. The null id makes LoadTaskTree load the tree shown last.
    connect(m_treeAdminActions.at(10), &QAction::triggered, this,
            [this] { Guarded([this] { LoadTaskTree(TObjectID()); }); });
    return toggle;
}

// The first five commands must stay the first five, in front of the separator: CreateWindowBars
// copies exactly those to the toolbar.
QMenu *TMainForm::CreateWindowsMenu()
{
    QMenu *windows = AddMenu(nullptr, QStringLiteral("dxBarSubItemWindows"), QStringLiteral("Окна"));
    connect(AddAction(windows, QStringLiteral("dxBarButtonCascade"), QStringLiteral("Каскадом")), &QAction::triggered,
            this, [this] { CascadeWindows(); });
    connect(AddAction(windows, QStringLiteral("dxBarButtonVert"), QStringLiteral("Упорядочить вертикально")),
            &QAction::triggered, this, [this] { TileVertically(); });
    connect(AddAction(windows, QStringLiteral("dxBarButtonHoriz"), QStringLiteral("Упорядочить горизонтально")),
            &QAction::triggered, this, [this] { TileHorizontally(); });
    connect(AddAction(windows, QStringLiteral("dxBarButtonMinimize"), QStringLiteral("Свернуть")), &QAction::triggered,
            this, [this] { MinimizeWindows(); });
    connect(AddAction(windows, QStringLiteral("dxBarButtonCloseAll"), QStringLiteral("Закрыть все")),
            &QAction::triggered, this, [this] { Guarded([this] { CloseAllWindows(); }); });
    windows->addSeparator();
    QAction *details =
        AddAction(windows, QStringLiteral("dxBarButtonLoadDetails"), QStringLiteral("Загружать по умолчанию"));
    details->setCheckable(true);
    // Connected to toggled, not triggered, so that SetLoadDetailsByDefault reaches the field
    // through setChecked as well as a click does.
    connect(details, &QAction::toggled, this, [this](bool on) { m_loadDetails = on; });
    return windows;
}

void TMainForm::CreateOtherMenus()
{
    // The administrator menu and the module settings start hidden; ShowAdministratorMenus shows
    // them once the user's rights are known. The language menu starts hidden too.
    QMenu *admin = AddMenu(nullptr, QStringLiteral("dxBarSubItemAdmin"), QStringLiteral("Администратор"));
    admin->menuAction()->setVisible(false);
    AddAction(admin, QStringLiteral("dxBarConst"), QStringLiteral("Настройка модуля"))->setVisible(false);
    AddMenu(admin, QStringLiteral("dxBarMailIn"), QStringLiteral("Почта"));

    QMenu *language = AddMenu(nullptr, QStringLiteral("dxBarSubItemLanguage"), QStringLiteral("Язык"));
    language->menuAction()->setVisible(false);
    AddMenu(nullptr, QStringLiteral("dxBarProcUpdate"), QStringLiteral("Прочее"));
    AddMenu(nullptr, QStringLiteral("dxBarSubItemForDocs"), QStringLiteral("Для документов"));
}

void TMainForm::CreateGridBar()
{
    // The actions belong to the window and also go into m_gridActions, which Timer1Timer enables
    // while an item view has the focus. The names are looked up again by TShellGridCommands, so a
    // change of spelling here has to be made there as well. The bar stays hidden until
    // ShowNewChild opens a grid list.
    QToolBar *grid = AddToolbar(QStringLiteral("BarGrid"), QStringLiteral("Таблица"), Qt::TopToolBarArea);
    for (const auto &[name, text] : {std::pair{"dxBarButtonGridSordAsc", "Сортировка по возрастанию"},
                                     std::pair{"dxBarButtonGridSortDesc", "Сортировка по убыванию"},
                                     std::pair{"dxBarButtonGridGroup", "Группировать по этой колонке"},
                                     std::pair{"dxBarButtonGridHide", "Скрыть колонку"},
                                     std::pair{"dxBarButtonGridCustomize", "Настройка колонок"},
                                     std::pair{"dxBarButtonGridAlighLeft", "Выравнивание по левому краю"},
                                     std::pair{"dxBarButtonGridAlignCenter", "Выравнивание по центру"},
                                     std::pair{"dxBarButtonGridAlignRight", "Выравнивание по правому краю"},
                                     std::pair{"dxBarButtonGridBestFit", "Автоподбор ширины (все колонки)"},
                                     std::pair{"dxBarButtonGridExpand", "Развернуть таблицу"},
                                     std::pair{"dxBarButtonGridCollapse", "Свернуть таблицу"},
                                     std::pair{"dxBarButtonGridGroupPanel", "Панель группировки"},
                                     std::pair{"dxBarButtonGridPanelItog", "Панель итогов"},
                                     std::pair{"dxBarButtonGridPanelSum", "Панель итогов по группам"}}) {
        QAction *action = AddAction(nullptr, QLatin1String(name), QString::fromUtf8(text));
        action->setEnabled(false);
        grid->addAction(action);
        m_gridActions << action;
    }
    grid->hide();
}

void TMainForm::CreateTreeBar(QAction *treeToggle)
{
    QToolBar *treeBar = AddToolbar(QStringLiteral("BarTree"), QStringLiteral("Дерево задач"), Qt::TopToolBarArea);
    treeBar->addAction(treeToggle);
    // Made with the window as parent and put on the bar alone, in no menu; Action still finds it,
    // which is how the command is connected elsewhere.
    QAction *rates = new QAction(QString(), this);
    rates->setObjectName(QStringLiteral("dxBarCurrencyKursLastDat"));
    rates->setText(QStringLiteral("Курсы валют"));
    rates->setIconText(QString());
    treeBar->addAction(rates);
    QAction *fiscal = new QAction(QStringLiteral("Фискальный регистратор"), this);
    fiscal->setObjectName(QStringLiteral("dxBarButtonFr"));
    fiscal->setToolTip(QStringLiteral("Фискальный регистратор"));
    // Hidden at first, like the error item after it. SetFrImage and ShowFrConnectionState change
    // their texts and picture but not their visibility.
    fiscal->setVisible(false);
    treeBar->addAction(fiscal);
    // The register's state in a word, with the details as its hint.
    QAction *frError = new QAction(QString(), this);
    frError->setObjectName(QStringLiteral("caBarItemFrError"));
    frError->setVisible(false);
    treeBar->addAction(frError);
}

void TMainForm::CreateListCommandsBar()
{
    QToolBar *base = AddToolbar(QStringLiteral("BarBase"), QStringLiteral("База"), Qt::TopToolBarArea);
    struct TListCommandItem
    {
        TListCommand command;
        const char *name;
        const char *text;
    };
    const QList<TListCommandItem> listCommands = {{TListCommand::Edit, "dxBarButtonListEdit", "Редактировать"},
                                                  {TListCommand::Insert, "dxBarButtonListAdd", "Добавить"},
                                                  {TListCommand::Copy, "dxBarButtonListCopy", "Копировать"},
                                                  {TListCommand::Refresh, "dxBarButtonListRefresh", "Обновить"},
                                                  {TListCommand::Delete, "dxBarButtonListDelete", "Удалить"},
                                                  {TListCommand::Filter, "dxBarButtonListFilter", "Фильтр"},
                                                  {TListCommand::Search, "dxBarButtonListFind", "Поиск"},
                                                  {TListCommand::Print, "dxBarButtonListPrint", "Печать"},
                                                  {TListCommand::View, "dxBarButtonListForm", "Просмотр"},
                                                  {TListCommand::Sort, "dxBarButtonListSort", "Сортировка"},
                                                  {TListCommand::Modes, "dxBarButtonIsShow", "Окно режимов"}};
    // These actions are children of the bar, not of the window, so Action finds them in its search
    // of the bars.
    for (const auto &[command, name, text] : listCommands) {
        auto *action = new QAction(QString::fromUtf8(text), base);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(false);
        base->addAction(action);
        // A plain copy for the handler, since a structured binding cannot be captured portably
        // before C++20.
        const TListCommand c = command;
        connect(action, &QAction::triggered, this, [this, c] {
            Guarded([&] {
                // The list is asked for at the click, not remembered, so the command goes to the
                // window active then and does nothing when that window is no list.
                if (auto client = ListClientOf(ActiveChildForm()))
                    client->RunCommand(c);
            });
        });
        m_listActions << qMakePair(command, action);
    }
}

void TMainForm::CreateWindowBars(QMenu *windows)
{
    QToolBar *windowControl =
        AddToolbar(QStringLiteral("BarWindowControl"), QStringLiteral("Управление окнами"), Qt::TopToolBarArea);
    // The same action objects as in the windows menu, so a change to one shows in both places.
    // Their order there decides what appears here.
    windowControl->addActions(windows->actions().mid(0, 5));
    QToolBar *filter = AddToolbar(QStringLiteral("BarManagerBar9"), QStringLiteral("Фильтр"), Qt::TopToolBarArea);
    filter->addWidget(new QLabel(QStringLiteral(" Год "), filter));
    auto *year = new QLineEdit(filter);
    year->setObjectName(QStringLiteral("dxBarFilterYear"));
    year->setMaxLength(4);
    year->setMaximumWidth(50);
    filter->addWidget(year);
    filter->addWidget(new QLabel(QStringLiteral(" Квартал "), filter));
    auto *quarter = new QComboBox(filter);
    quarter->setObjectName(QStringLiteral("dxBarFilterQuarter"));
    quarter->addItems({QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    filter->addWidget(quarter);
    filter->addWidget(new QLabel(QStringLiteral(" Месяц "), filter));
    auto *month = new QComboBox(filter);
    month->setObjectName(QStringLiteral("dxBarFilterMonth"));
    month->addItems({QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март"),
                     QStringLiteral("апрель"), QStringLiteral("май"), QStringLiteral("июнь"), QStringLiteral("июль"),
                     QStringLiteral("август"), QStringLiteral("сентябрь"), QStringLiteral("октябрь"),
                     QStringLiteral("ноябрь"), QStringLiteral("декабрь")});
    // No month is chosen at first. The quarter box has a blank first entry for that; this one has
    // none and needs index -1.
    month->setCurrentIndex(-1);
    filter->addWidget(month);
    filter->addWidget(new QLabel(QStringLiteral(" Период с "), filter));
    filter->addWidget(NewBarDateEdit(filter, QStringLiteral("BarFilterFrom")));
    filter->addWidget(new QLabel(QStringLiteral(" по "), filter));
    filter->addWidget(NewBarDateEdit(filter, QStringLiteral("BarFilterTo")));
    filter->hide();

    m_windowsBar = AddToolbar(QStringLiteral("WindowsBar"), QStringLiteral("Окна"), Qt::BottomToolBarArea);
    m_windowsBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Empty and hidden until a child window gets its button; UpdateWindowsBar shows and hides it
    // from then on.
    m_windowsBar->hide();
}

void TMainForm::CreateToolbarMenu()
{
    QMenu *view = AddMenu(nullptr, QStringLiteral("dxBarSubItemToolBar"), QStringLiteral("Панель инструментов"));
    const QMap<QString, QString> showNames = {
        {QStringLiteral("BarTree"), QStringLiteral("dxBarButtonShowTree")},
        {QStringLiteral("BarBase"), QStringLiteral("dxBarButtonShowBase")},
        {QStringLiteral("BarGrid"), QStringLiteral("dxBarButtonShowTable")},
        {QStringLiteral("BarWindowControl"), QStringLiteral("dxBarButtonShowWindow")},
        {QStringLiteral("BarManagerBar9"), QStringLiteral("dxBarButtonShowFilter")}};
    for (QToolBar *bar : std::as_const(m_toolbars)) {
        QAction *show = bar->toggleViewAction();
        // A bar without an entry in the table gets its own name with Show added, so WindowsBar
        // becomes WindowsBarShow.
        show->setObjectName(showNames.value(bar->objectName(), bar->objectName() + QStringLiteral("Show")));
        // The windows bar is left out of the menu because UpdateWindowsBar sets its visibility by
        // whether it has buttons.
        if (bar != m_windowsBar)
            view->addAction(show);
    }
}

void TMainForm::CreateStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("Панель состояния"));
    // At 1024 pixels the user, the database, the dates and the department
    // must all show: the message and the database path give way first.
    m_statusMsg = new TElidedStatusLabel(bar);
    m_statusMsg->setObjectName(QStringLiteral("dxBarStatusMsg"));
    bar->addWidget(m_statusMsg, 1);
    m_currentUser = new TElidedStatusLabel(bar);
    m_currentUser->setObjectName(QStringLiteral("dxBarCurrentUser"));
    m_currentUser->setFrameShape(QFrame::StyledPanel);
    bar->addWidget(m_currentUser);
    m_currentRecord = new QLabel(bar);
    m_currentRecord->setObjectName(QStringLiteral("dxBarCurrentRecord"));
    m_currentRecord->setToolTip(QStringLiteral("Кол-во обработанных"));
    bar->addWidget(m_currentRecord);
    m_globalObjects = new QLabel(bar);
    m_globalObjects->setObjectName(QStringLiteral("dxBarGlobalObjects"));
    m_globalObjects->setToolTip(QStringLiteral("Кол-во объектов в памяти"));
    bar->addWidget(m_globalObjects);
    // Permanent widgets sit at the right end and are not covered by temporary status messages,
    // unlike the labels added with addWidget. The name is what other code finds the field by.
    auto addDate = [bar](const QString &name, const QString &caption) {
        bar->addPermanentWidget(new QLabel(caption, bar));
        bar->addPermanentWidget(NewBarDateEdit(bar, name));
    };
    addDate(QStringLiteral("WorkDate"), QStringLiteral("Рабочая дата"));
    addDate(QStringLiteral("PeriodFrom"), QStringLiteral("Период c"));
    addDate(QStringLiteral("PeriodTo"), QStringLiteral("по"));
    bar->addPermanentWidget(new QLabel(QStringLiteral("Подразделение"), bar));
    auto *department = new QComboBox(bar);
    department->setObjectName(QStringLiteral("Department"));
    department->setMinimumWidth(120);
    bar->addPermanentWidget(department);
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName(QStringLiteral("dxBarProgress"));
    m_progress->setRange(0, 100);
    m_progress->setMaximumWidth(160);
    m_progress->setValue(0);
    // Only a run in progress takes room from the bar.
    m_progress->hide();
    bar->addPermanentWidget(m_progress);
}

void TMainForm::CreateTrayMenu()
{
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("pmTray"));
    QAction *hideWindow = m_trayMenu->addAction(QStringLiteral("Свернуть"));
    hideWindow->setObjectName(QStringLiteral("N3"));
    connect(hideWindow, &QAction::triggered, this, [this] { hide(); });
    QAction *showWindow = m_trayMenu->addAction(QStringLiteral("Развернуть"));
    showWindow->setObjectName(QStringLiteral("N4"));
    connect(showWindow, &QAction::triggered, this, [this] {
        // A window hidden from the tray may also be minimised, and show() alone would leave it so;
        // showNormal follows in that case, and then the window is raised and made active.
        show();
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
    });
    m_trayMenu->addSeparator();
    QAction *exit = m_trayMenu->addAction(QStringLiteral("Выход"));
    exit->setObjectName(QStringLiteral("pmExit"));
    connect(exit, &QAction::triggered, this, [this] { close(); });
}

void TMainForm::SetStatusMessage(const QString &text)
{
    m_statusMsg->setText(text);
    m_statusMsg->setToolTip(text);
}

QString TMainForm::StatusMessage() const
{
    return m_statusMsg->text();
}

void TMainForm::SetCurrentUserText(const QString &text)
{
    m_currentUser->setText(text);
    m_currentUser->setToolTip(text);
}

QString TMainForm::CurrentUserText() const
{
    return m_currentUser->text();
}

// The position is held within 0 to 100, so 130 fills the bar and no more. The bar appears while
// either number is above zero; a call with 0 and 0 therefore ends a run, hiding the bar and
// clearing the record count.
void TMainForm::ShowProgress(const QString &text, int position, int count)
{
    m_progress->setValue(qBound(0, position, 100));
    m_progress->setVisible(position > 0 || count > 0);
    m_statusMsg->setText(text);
    m_currentRecord->setText(count > 0 ? QString::number(count) : QString());
    // Paints at once, so a long job that does not return to the event loop still shows its
    // progress.
    repaint();
}

// ---------------------------------------------------------------------------
// Task tree and windows

void TMainForm::LoadTaskTree(TObjectID id)
{
    // A null id means the same tree again: m_lastTreeId keeps the id loaded last, and the refresh
    // command relies on it.
    if (!id.isNull())
        m_lastTreeId = id;
    m_treeView->LoadTree(m_taskTree, m_lastTreeId);
    // The focus moves just when the tree can be seen and used, so a reload during the start or
    // with the panel hidden does not take it.
    if (m_panelTree->isVisible() && isVisible() && m_treeView->isEnabled())
        m_treeView->setFocus();
}

// The name ties a window to its node: FindNodeWindow compares it letter for letter. Minus signs
// become underscores, so an id written as -12 gives Form_12.
QString TMainForm::WindowName(TObjectID id)
{
    return QStringLiteral("Form") + IDToStr(id).replace(QLatin1Char('-'), QLatin1Char('_'));
}

QList<TFormBase *> TMainForm::ChildForms() const
{
    QList<TFormBase *> forms;
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : subs) {
        // A child whose inner widget is no TFormBase is left out, so callers may use the results
        // without a test for null. Creation order puts the oldest window first.
        if (auto *form = qobject_cast<TFormBase *>(sub->widget()))
            forms << form;
    }
    return forms;
}

TFormBase *TMainForm::FindNodeWindow(TObjectID id) const
{
    // Compares names, not node pointers, so a window is still found after the tree has been loaded
    // anew with other node objects. Windows from OpenNewWindow carry a longer name and do not
    // match.
    const QString name = WindowName(id);
    const QList<TFormBase *> forms = ChildForms();
    for (TFormBase *form : forms) {
        if (form->objectName() == name)
            return form;
    }
    return nullptr;
}

TFormBase *TMainForm::ActiveChildForm() const
{
    QMdiSubWindow *sub = m_mdiArea->activeSubWindow();
    if (!sub) {
        // Without an active application window the area reports none; the
        // last activated child is still the one the user works in.
        const QList<QMdiSubWindow *> history = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        // The activation history runs from the least to the most recently used, so the last entry
        // is the one wanted. The window limit in OpenTreeNode reads the same list from its other
        // end.
        sub = history.isEmpty() ? nullptr : history.last();
    }
    return sub ? qobject_cast<TFormBase *>(sub->widget()) : nullptr;
}

QMdiSubWindow *TMainForm::SubWindowOf(TFormBase *form) const
{
    return form ? qobject_cast<QMdiSubWindow *>(form->parentWidget()) : nullptr;
}

int TMainForm::MaxMDIWindows() const
{
    // Ten when no provider is set. OpenTreeNode takes zero or a negative number from the provider
    // as no limit.
    return m_maxWindows ? m_maxWindows() : 10;
}

// Lets filters over the same form share one window. The first open grid list whose node is a
// filter too and names the same form, whatever the letter case, is turned over to the new node;
// otherwise null, and OpenTreeNode goes on. OpenTreeNode has already ruled out a null node.
TFormBase *TMainForm::OpenFilterWindow(TFormTreeNode *node, const QString &caption)
{
    if (!m_taskTree || !m_taskTree->IsFilterNode(node))
        return nullptr;
    const QList<TFormBase *> forms = ChildForms();
    for (TFormBase *form : forms) {
        auto client = ListClientOf(form);
        TFormTreeNode *current = form->TreeNode();
        if (!client || !client->IsGridListForm() || !current)
            continue;
        if (current->Form().compare(node->Form(), Qt::CaseInsensitive) != 0 || !m_taskTree->IsFilterNode(current))
            continue;
        // Node and name change together, so FindNodeWindow now finds the window under the new
        // filter and no longer under the old one. Both are in place before the refresh, which then
        // runs with the new node.
        form->SetTreeNode(node);
        form->setObjectName(WindowName(node->ID()));
        form->ActivateFromTree();
        if (QMdiSubWindow *sub = SubWindowOf(form))
            m_mdiArea->setActiveSubWindow(sub);
        client->RunCommand(TListCommand::Refresh);
        UpdateWindowButton(form, node);
        TFormTreeNode *parent = node->Parent();
        const QString name = m_taskTree->Name(node);
        // The given caption wins. Otherwise a filter Paid under a node Sales reads Sales - Paid,
        // and a parent with a null id adds nothing to the name.
        if (!caption.isEmpty())
            form->setWindowTitle(caption);
        else if (parent && !parent->ID().isNull())
            form->setWindowTitle(m_taskTree->Name(parent) + QStringLiteral(" - ") + name);
        else
            form->setWindowTitle(name);
        return form;
    }
    return nullptr;
}

// Tries three ways in turn: a filter window to take over, the node's own open window, and a new
// window. It returns null when another opening is under way or no form class is known for the
// node, and throws for a null node.
TFormBase *TMainForm::OpenTreeNode(TFormTreeNode *node, const QString &caption)
{
    // Closing and creating windows can run events that ask for another node; such a request is
    // dropped, not queued.
    if (m_opening)
        return nullptr;
    m_opening = true;
    m_mdiArea->setUpdatesEnabled(false);
    // Set up before the first throw, so that a failure further on cannot leave the area frozen or
    // m_opening set, which would block later openings.
    const auto release = qScopeGuard([this] {
        m_opening = false;
        m_mdiArea->setUpdatesEnabled(true);
        m_mdiArea->update();
    });

    if (!node)
        throw Exception(QStringLiteral("Необходимой формы нет в дереве."));
    const QString nodeName = m_taskTree ? m_taskTree->Name(node) : node->Form();

    if (TFormBase *form = OpenFilterWindow(node, caption))
        return form;

    if (TFormBase *form = FindNodeWindow(node->ID())) {
        form->setWindowTitle(caption.isEmpty() ? nodeName : caption);
        form->ActivateFromTree();
        if (QMdiSubWindow *sub = SubWindowOf(form)) {
            // A minimised window would become active and yet stay small, so it is restored first.
            if (sub->isMinimized())
                sub->showNormal();
            m_mdiArea->setActiveSubWindow(sub);
        }
        emit nodeOpened(form);
        return form;
    }

    const TFormClass *formClass = FindTreeFormClass(node);
    // A node without a form class but with a negative number falls back to the report form, if a
    // provider for one is set.
    if (!formClass && node->Num() < 0 && m_reportForm)
        formClass = m_reportForm();
    if (!formClass)
        return nullptr;

    const int limit = MaxMDIWindows();
    if (limit > 0) {
        QList<QMdiSubWindow *> history = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        // Makes room for the window to come: with a limit of 10 and 10 open, 10 + 1 is over, one
        // is closed, and 9 + 1 fits. The least recently used goes first. A window that refuses to
        // close ends the loop, and the new one opens above the limit.
        while (!history.isEmpty() && history.size() + 1 > limit) {
            QMdiSubWindow *oldest = history.takeFirst();
            if (!oldest->close())
                break;
            // Deleted at once, because a closed window would otherwise wait for the event loop.
            // Other pending deletions are then carried out and the list is read afresh, since the
            // old pointers may no longer be valid.
            delete oldest;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            history = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        }
    }

    TFormBase *form = ShowNewChild(*formClass, node, caption.isEmpty() ? nodeName : caption, WindowName(node->ID()),
                                   [](TFormBase *created) { created->ActivateFromTree(); });
    emit nodeOpened(form);
    return form;
}

TFormBase *TMainForm::OpenNewWindow(const TFormClass &formClass, TFormTreeNode *node,
                                    const std::function<void(TFormBase *)> &prepare)
{
    // Counts over the whole run, so a number is not used twice even after windows close. The node
    // with id -12 gives Form_12_new1, and a later window without a node Form_new2. The window
    // limit is not applied on this path.
    static int opened = 0;
    const QString caption = node ? (m_taskTree ? m_taskTree->Name(node) : node->Form()) : formClass.ClassName();
    // A name of its own: the node's window stays the one the tree brings back.
    const QString name =
        (node ? WindowName(node->ID()) : QStringLiteral("Form")) + QStringLiteral("_new") + QString::number(++opened);
    return ShowNewChild(formClass, node, caption, name, prepare);
}

TFormBase *TMainForm::ShowNewChild(const TFormClass &formClass, TFormTreeNode *node, const QString &caption,
                                   const QString &name, const std::function<void(TFormBase *)> &prepare)
{
    // What the shell opens works in its work session; a report reads from it too.
    TFormBase *form = formClass.CreateMDI(m_mdiArea, node, MainSession);
    if (auto *report = qobject_cast<TFormBaseReportBase *>(form))
        report->SetSessions(MainSession);
    form->setWindowTitle(caption);
    // The name is set before prepare runs and before AddWindowButton, which builds the button
    // action's name from it.
    form->setObjectName(name);
    if (prepare)
        prepare(form);
    QMdiSubWindow *sub = SubWindowOf(form);
    // CreateMDI may have placed the form in a subwindow already; a second addSubWindow would wrap
    // it again.
    if (!sub)
        sub = m_mdiArea->addSubWindow(form);
    // Closing then destroys the window and its form. The QPointers held for it turn null, which is
    // how UpdateWindowsBar learns that a button must go.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(m_treeView->NodeIcon(node));
    sub->show();
    m_mdiArea->setActiveSubWindow(sub);

    auto client = ListClientOf(form);
    if (QToolBar *grid = Toolbar(QStringLiteral("BarGrid")))
        grid->setVisible(client && client->IsGridListForm());

    AddWindowButton(form, node);
    // The activation above may have run a tick before the button existed, so another one follows
    // to lay the bar out.
    Timer1Timer();
    return form;
}

void TMainForm::AddWindowButton(TFormBase *form, TFormTreeNode *node)
{
    auto *button = new QToolButton(m_windowsBar);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // Guards against a click on a button whose window has closed but which the next tick has not
    // removed yet.
    QPointer<TFormBase> target(form);
    QMenu *menu = BuildWindowButtonMenu(form);
    // setMenu does not take ownership, so the button is made the parent and the menu goes with it.
    // The flags are passed on because setParent without them would make the popup an ordinary
    // child widget.
    menu->setParent(button, menu->windowFlags());
    button->setMenu(menu);
    connect(button, &QToolButton::clicked, this, [this, target] {
        if (!target)
            return;
        if (QMdiSubWindow *sub = SubWindowOf(target)) {
            // Activating and maximising would otherwise be painted as two separate steps.
            m_mdiArea->setUpdatesEnabled(false);
            m_mdiArea->setActiveSubWindow(sub);
            sub->showMaximized();
            m_mdiArea->setUpdatesEnabled(true);
        }
    });
    // The returned action owns the button, so UpdateWindowsBar has to delete just the action to
    // remove button and menu together.
    QAction *action = m_windowsBar->addWidget(button);
    action->setObjectName(QStringLiteral("WindowButton") + form->objectName());
    // The window a button stands for, for modules' handlers that walk the bar.
    action->setData(QVariant::fromValue<QObject *>(form));
    m_windowButtons << TWindowButton{action, button, form};
    UpdateWindowButton(form, node);
    // Forgets the last state, so the next UpdateWindowsBar is not skipped as unchanged and gives
    // the new button its width and check mark.
    m_barState = TBarState();
}

QMenu *TMainForm::BuildWindowButtonMenu(TFormBase *form)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmWindowButton"));
    QPointer<TFormBase> target(form);
    struct TItem
    {
        const char *name;
        const char *caption;
        int image;
    };
    static const TItem items[] = {{"miWindowMinimize", "Свернуть", 37},
                                  {"miWindowMaximize", "Развернуть", 36},
                                  {"miWindowClose", "Закрыть", 39},
                                  {"miWindowShowInTree", "Показать в дереве", 38}};
    for (const TItem &item : items) {
        QAction *action = menu->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QLatin1String(item.name));
        action->setProperty("imageIndex", item.image);
        action->setData(QVariant::fromValue<QObject *>(form));
        // The handler works by the action's name: ChangeWindowState gets the three window
        // commands, and the tree command is sent to ShowWindowInTree. The form is held weakly,
        // since it may close while the menu exists.
        const QString name = action->objectName();
        connect(action, &QAction::triggered, this, [this, target, name] {
            Guarded([&] {
                if (!target)
                    return;
                if (name == QLatin1String("miWindowShowInTree"))
                    ShowWindowInTree(target);
                else
                    ChangeWindowState(target, name);
            });
        });
    }
    return menu;
}

void TMainForm::ChangeWindowState(TFormBase *form, const QString &command)
{
    // A form outside a subwindow is left alone, and so is a command name not listed below. After a
    // close the button stays until the next pass of UpdateWindowsBar.
    QMdiSubWindow *sub = SubWindowOf(form);
    if (!sub)
        return;
    m_mdiArea->setUpdatesEnabled(false);
    const auto unlock = qScopeGuard([this] {
        m_mdiArea->setUpdatesEnabled(true);
        m_mdiArea->update();
    });
    if (command == QLatin1String("miWindowMinimize"))
        sub->showMinimized();
    else if (command == QLatin1String("miWindowMaximize"))
        sub->showMaximized();
    else if (command == QLatin1String("miWindowClose"))
        sub->close();
}

void TMainForm::ShowWindowInTree(TFormBase *form)
{
    TFormTreeNode *node = form ? form->TreeNode() : nullptr;
    if (!node)
        return;
    // The node may be absent from the tree as loaded now; the selection is then left as it is.
    QTreeWidgetItem *item = m_treeView->ItemOf(node->ID());
    if (!item)
        return;
    m_treeView->setUpdatesEnabled(false);
    m_treeView->setCurrentItem(item);
    m_treeView->scrollToItem(item);
    m_treeView->setUpdatesEnabled(true);
}

void TMainForm::UpdateWindowButton(TFormBase *form, TFormTreeNode *node)
{
    for (const TWindowButton &entry : std::as_const(m_windowButtons)) {
        if (entry.form != form)
            continue;
        // The button shows the node's name from the tree, not the window's title, so a caption
        // given to OpenTreeNode does not appear on it. The title serves only when there is no
        // tree.
        const QString name = m_taskTree ? m_taskTree->Name(node) : form->windowTitle();
        entry.button->setText(name);
        entry.button->setToolTip(name);
        entry.button->setIcon(m_treeView->NodeIcon(node));
    }
}

// Called with every tick, so it first compares what the layout depends on with the last time and
// returns if nothing has changed. Otherwise it drops the buttons of closed windows, shares out the
// width and checks the active window's button.
void TMainForm::UpdateWindowsBar()
{
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList();
    TBarState state;
    state.count = int(subs.size());
    state.active = m_mdiArea->activeSubWindow();
    state.area = int(toolBarArea(m_windowsBar));
    state.width = width();
    // Counts the buttons whose form still exists; it falls when a form is destroyed, so the change
    // is noticed even if the other values stay the same.
    state.liveButtons = int(std::count_if(m_windowButtons.cbegin(), m_windowButtons.cend(),
                                          [](const TWindowButton &entry) { return !entry.form.isNull(); }));
    if (state == m_barState)
        return;
    m_barState = state;

    m_windowsBar->setUpdatesEnabled(false);
    const auto restore = qScopeGuard([this] { m_windowsBar->setUpdatesEnabled(true); });
    // A pass removes one dead button at most and then starts over, because the removal shifts the
    // indexes and changes the width left for the others. The loop ends with a pass that removes
    // nothing, or with an empty bar, which is hidden.
    for (;;) {
        m_windowsBar->setVisible(!m_windowButtons.isEmpty());
        if (m_windowButtons.isEmpty())
            return;
        int buttonWidth = 150;
        const Qt::ToolBarArea area = toolBarArea(m_windowsBar);
        if (area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea) {
            // Buttons are 150 wide while there is room: 1200 pixels and 5 buttons give 240, so 150
            // stays. With 10 buttons the share is 120 and the width becomes 117. At the left or
            // right edge the width stays 150.
            const int quotient = width() / int(m_windowButtons.size());
            if (quotient <= 150)
                buttonWidth = quotient - 3;
        }
        bool freed = false;
        for (qsizetype i = 0; i < m_windowButtons.size(); ++i) {
            // A copy, because removeAt below destroys the entry in the list while its action is
            // still needed.
            const TWindowButton entry = m_windowButtons.at(i);
            if (!entry.form) {
                // The first button whose window is gone goes with its menu;
                // the pass starts again.
                m_windowButtons.removeAt(i);
                m_windowsBar->removeAction(entry.action);
                delete entry.action;
                freed = true;
                break;
            }
            entry.button->setFixedWidth(buttonWidth);
            QMdiSubWindow *sub = SubWindowOf(entry.form);
            entry.button->setChecked(sub && sub == m_mdiArea->activeSubWindow());
        }
        if (!freed)
            return;
    }
}

void TMainForm::Timer1Timer()
{
    // Stopped for the length of the tick, so a handler that runs events cannot be entered again by
    // this timer, and the 300 ms count from its end. The guard restarts it after an exception too,
    // but not once FormCloseQuery has set m_timer1Stopped.
    m_timer1->stop();
    const auto restart = qScopeGuard([this] {
        if (!m_timer1Stopped)
            m_timer1->start();
    });

    TFormBase *active = ActiveChildForm();
    QWidget *focus = active ? active->focusWidget() : nullptr;
    // A wide test: any item view with the focus turns the whole set on. TShellGridCommands listens
    // to the same timer afterwards and narrows it to what the focused grid can do.
    const bool gridFocused = focus && (focus->inherits("QAbstractItemView"));
    for (QAction *action : std::as_const(m_gridActions))
        action->setEnabled(gridFocused);

    auto client = ListClientOf(active);
    // The client brings its own commands up to date before they are asked for their states.
    // Without a list window the whole set is disabled.
    if (client)
        client->UpdateCommands();
    for (const auto &[command, action] : std::as_const(m_listActions))
        action->setEnabled(client && client->CommandEnabled(command));

    if (m_objectCounter)
        m_globalObjects->setText(QString::number(m_objectCounter()));
    UpdateWindowsBar();
}

void TMainForm::CascadeWindows()
{
    m_mdiArea->cascadeSubWindows();
}

void TMainForm::TileVertically()
{
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList();
    if (subs.isEmpty())
        return;
    // Whole pixels: an area 1000 wide with 3 windows gives 333 each and leaves one pixel free at
    // the right. Minimised windows are counted and restored too.
    const int w = m_mdiArea->viewport()->width() / int(subs.size());
    int x = 0;
    for (QMdiSubWindow *sub : subs) {
        // Restored first, as a maximised or minimised window would not take up the place it is
        // given.
        sub->showNormal();
        sub->setGeometry(x, 0, w, m_mdiArea->viewport()->height());
        x += w;
    }
}

void TMainForm::TileHorizontally()
{
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList();
    if (subs.isEmpty())
        return;
    // The same division by height: 700 with 3 windows gives strips of 233, with one pixel left at
    // the bottom.
    const int h = m_mdiArea->viewport()->height() / int(subs.size());
    int y = 0;
    for (QMdiSubWindow *sub : subs) {
        sub->showNormal();
        sub->setGeometry(0, y, m_mdiArea->viewport()->width(), h);
        y += h;
    }
}

void TMainForm::MinimizeWindows()
{
    // Noted before the loop, since minimising windows can move the activation to another one.
    QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList();
    for (QMdiSubWindow *sub : subs)
        sub->showMinimized();
    if (active)
        active->showMinimized();
}

void TMainForm::CloseAllWindows()
{
    // A snapshot, so closing windows does not disturb the walk. A window that refuses stays open,
    // and the others are still asked.
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : subs)
        sub->close();
    // Destroys the closed windows now instead of at the next return to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TMainForm::CloseChildWindows()
{
    QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    // Backwards through the creation order, so the newest closes first. Each window's events and
    // deletion are worked off before the next one is asked, and a refusal does not stop the loop.
    for (qsizetype i = subs.size() - 1; i >= 0; --i) {
        subs[i]->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool TMainForm::TreePanelVisible() const
{
    // Both tests are needed: collapsing gives the panel the width 0 without hiding it, so
    // isVisible alone does not tell.
    return m_panelTree->isVisible() && m_splitter->sizes().value(0) > 0;
}

void TMainForm::ToggleTreePanel()
{
    QAction *toggle = Action(QStringLiteral("dxBarButtonTreeView"));
    // The button decides when it exists, with checked meaning collapse; without it the present
    // width is simply reversed. Opening uses the remembered width: 260 in a window of 1024 gives
    // 260 and 764.
    const bool collapse = toggle ? toggle->isChecked() : m_splitter->sizes().value(0) > 0;
    if (collapse)
        m_splitter->setSizes({0, width()});
    else
        m_splitter->setSizes({m_treeWidth, qMax(0, width() - m_treeWidth)});
}

void TMainForm::RestorePlacement(TrsStorage *storage)
{
    // The storage has to be set before loading; the tree width then comes back through
    // OnSetUserProperty.
    m_placementSaver->SetStorage(storage);
    m_placementSaver->LoadProperties();
    // A placement stored on a larger screen is brought within this one.
    const QScreen *shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shownOn || isMaximized())
        return;
    const QRect available = shownOn->availableGeometry();
    QRect placed = geometry();
    // The size is cut first, because the limits for the position depend on it. On a free area 1920
    // wide starting at 0, a window 1200 wide stored at 1500 moves to 720. The 1 is added because
    // QRect's right and bottom are the last pixels inside.
    placed.setSize(placed.size().boundedTo(available.size()));
    placed.moveLeft(qMax(available.left(), qMin(placed.left(), available.right() + 1 - placed.width())));
    placed.moveTop(qMax(available.top(), qMin(placed.top(), available.bottom() + 1 - placed.height())));
    if (placed != geometry())
        setGeometry(placed);
}

void TMainForm::SavePlacement(TrsStorage *storage)
{
    m_placementSaver->SetStorage(storage);
    m_placementSaver->SaveProperties();
}

void TMainForm::FocusTree()
{
    // A collapsed or disabled tree does not take the focus, which then stays where it was.
    if (TreePanelVisible() && m_treeView->isEnabled())
        m_treeView->setFocus();
}

void TMainForm::FocusActiveWindow()
{
    TFormBase *form = ActiveChildForm();
    if (!form)
        return;
    // focusWidget gives the child that had the focus last, even while the focus is in the tree, so
    // the user returns to the same field.
    if (QWidget *w = form->focusWidget())
        w->setFocus();
    else
        form->setFocus();
}

void TMainForm::EnableTreeAdministration(bool enabled)
{
    // Covers the whole group made in CreateTreeMenu, the refresh command included.
    for (QAction *action : std::as_const(m_treeAdminActions))
        action->setEnabled(enabled);
}

void TMainForm::ShowAdministratorMenus(bool administrator, bool moduleSettings)
{
    if (QMenu *admin = Menu(QStringLiteral("dxBarSubItemAdmin")))
        admin->menuAction()->setVisible(administrator);
    if (QMenu *mail = Menu(QStringLiteral("dxBarMailIn")))
        mail->menuAction()->setVisible(administrator);
    // The module settings have a right of their own and are switched on for an administrator or
    // for moduleSettings.
    if (QAction *settings = Action(QStringLiteral("dxBarConst")))
        settings->setVisible(administrator || moduleSettings);
}

void TMainForm::SetLoadDetailsByDefault(bool value)
{
    // The field is set directly as well, so the value holds even if the action is not found.
    // setChecked then writes the same value again through toggled.
    m_loadDetails = value;
    if (QAction *action = Action(QStringLiteral("dxBarButtonLoadDetails")))
        action->setChecked(value);
}

// ---------------------------------------------------------------------------
// Fiscal register and notices

void TMainForm::SetFrImage(int image)
{
    m_frImage = image;
    if (QAction *fr = Action(QStringLiteral("dxBarButtonFr"))) {
        fr->setProperty("imageIndex", image);
        // 34 shows the error picture, and another number the printer. ShowFrConnectionState passes
        // 35 when connected and 34 when not.
        SetActionIcon(fr, image == 34 ? QStringLiteral("dialog-error") : QStringLiteral("printer"));
    }
}

// For callers that have no window at hand. Without a main window the state is dropped, not kept
// for later.
void ShowFrConnectionState(bool connected, const QString &text)
{
    if (TMainForm *window = TMainForm::Instance())
        window->ShowFrConnectionState(connected, text);
}

void TMainForm::ShowFrConnectionState(bool connected, const QString &text)
{
    QAction *fr = Action(QStringLiteral("dxBarButtonFr"));
    QAction *error = Action(QStringLiteral("caBarItemFrError"));
    // The connected state changes texts and picture quietly. The failure also raises a tray hint,
    // of kind 3 for an error, and does so at every call, even if the state was already bad.
    if (connected) {
        if (fr)
            fr->setText(MsgFiscalRegisterConnected + text);
        if (error)
            error->setToolTip(MsgFiscalRegisterConnected + text);
        SetFrImage(35);
        return;
    }
    ShowTrayHint(MsgAttention + QLatin1Char('!'), QStringLiteral("Ошибка соединения. \r\n") + text, 3);
    if (fr)
        fr->setText(MsgFiscalRegisterNotConnected);
    if (error)
        error->setToolTip(MsgNoAnswerFromPrintServer + QStringLiteral("\r\n") + text);
    SetFrImage(34);
}

void TMainForm::ShowMessageNotice(const QString &countText, const QString &text, int kind, TDateTime date)
{
    // Message kinds: 0 information, 1 error, 2 warning, 3 the notice's
    // fourth kind; tray kinds: 1 information, 2 warning, 3 error.
    static const int trayKinds[] = {1, 3, 2, 3};
    // The table is read just for 0 to 3; another number counts as information. So kind 1 gives 3,
    // kind 2 stays 2, and kinds 7 and -1 give 1.
    const int trayKind = kind >= 0 && kind < 4 ? trayKinds[kind] : 1;
    ShowTrayHint(DateToStr(date) + QStringLiteral(" Получено новое сообщение ") + countText,
                 text + QStringLiteral("\r\n(нажмите для прочтения)"), trayKind);
}

// ---------------------------------------------------------------------------
// Showing and closing

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A show that comes from the window system, as on restoring, does not count, nor does one
    // while the work is already waiting. A later show() by the program, such as from the tray,
    // schedules OnShown again.
    if (!OnShown || event->spontaneous() || m_shownWorkPending)
        return;
    m_shownWorkPending = true;
    QWindow *handle = windowHandle();
    if (handle && handle->isExposed()) {
        QTimer::singleShot(0, this, &TMainForm::RunShownWork);
        return;
    }
    // The window is not on the screen yet, so eventFilter waits for its expose event. The timer
    // below is the second way in, and whichever comes first does the work.
    if (handle)
        handle->installEventFilter(this);
    // A window that is never exposed (shown minimised) does the work anyway.
    QTimer::singleShot(1000, this, &TMainForm::RunShownWork);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        // One exposure is enough; without this each repaint of the window by the system could
        // schedule the work again. The event itself is passed on.
        watched->removeEventFilter(this);
        // After the expose has been painted.
        QTimer::singleShot(0, this, &TMainForm::RunShownWork);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::RunShownWork()
{
    if (!m_shownWorkPending)
        return;
    // Cleared before the work, so the other of the two ways in finds nothing to do, and so does a
    // show during OnShown that has not scheduled anew.
    m_shownWorkPending = false;
    if (QWindow *handle = windowHandle())
        handle->removeEventFilter(this);
    // A window hidden or closed meanwhile has nothing to do.
    if (OnShown && isVisible() && !m_closed)
        Guarded([this] { OnShown(); });
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // With no child open, an activated window would have no useful focus, so the tree gets it.
    // With a child active the focus is left alone.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_mdiArea->activeSubWindow())
        FocusTree();
}

bool TMainForm::FormCloseQuery()
{
    // No tick may run under the question or while the children are closing. The flag is needed
    // besides stop(), because each activation during the closing calls Timer1Timer, whose guard
    // would start the timer again.
    m_timer1->stop();
    m_timer1Stopped = true;
    if (!m_closeWithoutQuestion) {
        const int answer = FormAsk(MsgQuestion, MsgExitQuestion, TMsgKind::Confirmation, mbYes | mbNo);
        if (answer != mrYes) {
            m_timer1Stopped = false;
            m_timer1->start();
            return false;
        }
    }
    try {
        // Saved before the children are closed, while there are still windows to record; the exit
        // jobs follow once they have been closed. An exception skips the steps after it, but the
        // window closes all the same.
        if (OnSaveOpenForms)
            OnSaveOpenForms();
        CloseChildWindows();
        if (OnExitJobs)
            OnExitJobs();
    } catch (...) {
        // The window closes whatever failed while it was being left.
    }
    m_closeConfirmed = true;
    return true;
}

void TMainForm::FormClose()
{
    // Set before the handlers run, so a close() they cause is accepted at once by closeEvent and a
    // pending RunShownWork does nothing.
    m_closed = true;
    m_timerProc->stop();
    m_timerMessage->stop();
    if (OnClosed)
        Guarded([this] { OnClosed(); });
    emit closed();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // The question, the saving and the exit jobs have been done; a second close event passes
    // without repeating them.
    if (m_closed) {
        event->accept();
        return;
    }
    // Starts as false, so the window stays open unless FormCloseQuery has run to its end and
    // agreed.
    bool accepted = false;
    Guarded([&] { accepted = FormCloseQuery(); });
    if (!accepted) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::CloseWithoutQuestion()
{
    // Skips the question alone: saving, closing the children and the exit jobs still run in
    // FormCloseQuery. The flag is not reset afterwards.
    m_closeWithoutQuestion = true;
    close();
}
