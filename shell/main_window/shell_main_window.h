#pragma once

#include "fw_types.h"
#include "../tree/shell_tree_window.h"

#include "form_base.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TFormBase;
class TFormClass;
class TrsPropSaver;
class TrsStorage;

// The list commands of the toolbar "База", which a list window carries out.
enum class TListCommand { Edit, Insert, Copy, Refresh, Delete, Filter, Search, Print, View, Sort, Modes };

// What the main window asks of a child window that is a list form: whether it
// is a grid list, which of its commands are enabled, and to run one. List
// forms implement it beside their form class.
class IMainWindowClient
{
public:
    virtual ~IMainWindowClient() = default;
    virtual bool IsGridListForm() const = 0;
    // Lets the window bring its commands up to date before they are read.
    virtual void UpdateCommands() {}
    virtual bool CommandEnabled(TListCommand command) const = 0;
    virtual void RunCommand(TListCommand command) = 0;
};

// The multi-document main window: the task tree on the left, the child
// windows in the middle, the windows bar at the bottom, the toolbars, the
// status bar and the timers. Opening a node of the tree opens (or brings to
// the front) the window of that node; closing the window asks first.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The program's main window (null when none exists).
    static TMainForm *Instance();

    QMdiArea *MdiArea() const { return m_mdiArea; }
    TShellTreeWindow *TreeView() const { return m_treeView; }
    QToolBar *WindowsBar() const { return m_windowsBar; }
    // Bars, commands and menus by object name (the captions follow the
    // interface language); null when there is none of that name.
    QToolBar *Toolbar(const QString &name) const;
    QAction *Action(const QString &name) const;
    QMenu *Menu(const QString &name) const;
    QTimer *Timer1() const { return m_timer1; }
    QTimer *TimerProc() const { return m_timerProc; }
    QTimer *TimerMessage() const { return m_timerMessage; }

    // Status bar.
    void SetStatusMessage(const QString &text);
    QString StatusMessage() const;
    void SetCurrentUserText(const QString &text);
    QString CurrentUserText() const;
    void ShowProgress(const QString &text, int position, int count);

    // --- task tree ---
    void SetTaskTree(ITaskTree *tree) { m_taskTree = tree; }
    ITaskTree *TaskTree() const { return m_taskTree; }
    // id not 0 becomes the remembered node; 0 selects the remembered one.
    void LoadTaskTree(TObjectID id);
    TObjectID LastTreeId() const { return m_lastTreeId; }
    void SetLastTreeId(TObjectID id) { m_lastTreeId = id; }
    // Opens the window of a node or brings its open window to the front; the
    // caption is the given text or else the node's name. Raises "Необходимой
    // формы нет в дереве." for no node. Answers the window (null when the
    // node names no form).
    TFormBase *OpenTreeNode(TFormTreeNode *node, const QString &caption = QString());
    // A further child window of formClass on node beside any open one (what a
    // page asking for a new window gets); prepare runs before it is shown.
    TFormBase *OpenNewWindow(const TFormClass &formClass, TFormTreeNode *node,
                             const std::function<void(TFormBase *)> &prepare = nullptr);
    // "Form" followed by the node identifier ("-" written as "_").
    static QString WindowName(TObjectID id);
    // The pop-up of a windows-bar button: "Свернуть", "Развернуть",
    // "Закрыть" and "Показать в дереве" (the first tree item of the
    // window's node selected; nothing when there is none).
    QMenu *BuildWindowButtonMenu(TFormBase *form);
    TFormBase *FindNodeWindow(TObjectID id) const;
    QList<TFormBase *> ChildForms() const;
    TFormBase *ActiveChildForm() const;

    // The greatest number of child windows (0: no limit); the shell reads
    // the constant "MAX_MDIWINDOWS" (default 10).
    void SetMaxWindowsProvider(std::function<int()> provider) { m_maxWindows = std::move(provider); }
    int MaxMDIWindows() const;
    // Creates a node's form when the registry has no class for it: report
    // nodes (negative numbers) get the report pattern form.
    void SetReportFormProvider(std::function<const TFormClass *()> provider)
    {
        m_reportForm = std::move(provider);
    }
    // The live object counter shown in "Кол-во объектов в памяти".
    void SetObjectCounter(std::function<int()> counter) { m_objectCounter = std::move(counter); }

    // --- commands ---
    void Timer1Timer();
    void CascadeWindows();
    void TileVertically();
    void TileHorizontally();
    void MinimizeWindows();
    void CloseAllWindows();
    // Closes every child window from the last to the first, letting the
    // event loop run after each.
    void CloseChildWindows();
    void ToggleTreePanel();
    bool TreePanelVisible() const;
    // The window's placement and the tree panel's width, kept in the user's
    // storage of the window as every form keeps its own ("FormPlacement",
    // "TreeWidth"). Nothing stored leaves the window as it is.
    void RestorePlacement(TrsStorage *storage);
    void SavePlacement(TrsStorage *storage);
    void FocusTree();
    void FocusActiveWindow();
    // Shows the tree administration items enabled exactly for administrators.
    void EnableTreeAdministration(bool enabled);
    void ShowAdministratorMenus(bool administrator, bool moduleSettings);
    bool LoadDetailsByDefault() const { return m_loadDetails; }

    // --- fiscal register and notices ---
    // The status of the fiscal register: connected shows the register's
    // number; not connected shows a notice with the text and the hint.
    void ShowFrConnectionState(bool connected, const QString &text);
    // The image of the status button "Фискальный регистратор" (34 an
    // error, 35 working); -1 before any check.
    void SetFrImage(int image);
    int FrImage() const { return m_frImage; }
    // The notice of a user message: the date, " Получено новое сообщение "
    // and the count text as the title, the text and "(нажмите для
    // прочтения)" as the body.
    void ShowMessageNotice(const QString &countText, const QString &text, int kind, TDateTime date);
    // The tray icon's menu: "Свернуть" hides the window to the tray,
    // "Развернуть" shows it again, "Выход" closes it (with the question).
    QMenu *TrayMenu() const { return m_trayMenu; }
    void SetLoadDetailsByDefault(bool value);

    // --- closing ---
    // What the close does beyond the window itself, set by the start-up:
    // before the children close (save the open windows), after they closed
    // (exit jobs), and once the window closes (save the layout, disconnect).
    std::function<void()> OnSaveOpenForms;
    std::function<void()> OnExitJobs;
    std::function<void()> OnClosed;
    // Runs every time the window is shown, once it is on the screen (its
    // first expose, or a second after the show where none comes): the work
    // it does never keeps the window from showing.
    std::function<void()> OnShown;
    // The user confirmed "Выйти из программы?" (or the close asked none).
    bool CloseConfirmed() const { return m_closeConfirmed; }
    void ResetCloseConfirmed() { m_closeConfirmed = false; }
    // Closes without the question (a termination signal, a fatal error).
    void CloseWithoutQuestion();
    bool Closed() const { return m_closed; }

signals:
    void nodeOpened(TFormBase *form);
    // The window has closed (after the sessions were let go).
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RunShownWork();
    void CreateActions();
    QMenu *AddMenu(QMenu *parent, const QString &name, const QString &title);
    void CreateFileMenu();
    QAction *CreateTreeMenu();
    QMenu *CreateWindowsMenu();
    void CreateOtherMenus();
    void CreateGridBar();
    void CreateTreeBar(QAction *treeToggle);
    void CreateListCommandsBar();
    void CreateWindowBars(QMenu *windows);
    void CreateToolbarMenu();
    void CreateStatusBar();
    void CreateTrayMenu();
    QAction *AddAction(QMenu *menu, const QString &name, const QString &text,
                       const QKeySequence &shortcut = QKeySequence());
    QToolBar *AddToolbar(const QString &name, const QString &title, Qt::ToolBarArea area);
    bool FormCloseQuery();
    void FormClose();
    TFormBase *ShowNewChild(const TFormClass &formClass, TFormTreeNode *node, const QString &caption,
                            const QString &name, const std::function<void(TFormBase *)> &prepare);
    void AddWindowButton(TFormBase *form, TFormTreeNode *node);
    void UpdateWindowButton(TFormBase *form, TFormTreeNode *node);
    void ChangeWindowState(TFormBase *form, const QString &command);
    void ShowWindowInTree(TFormBase *form);
    void UpdateWindowsBar();
    QMdiSubWindow *SubWindowOf(TFormBase *form) const;
    TFormBase *OpenFilterWindow(TFormTreeNode *node, const QString &caption);

    QSplitter *m_splitter = nullptr;
    // The tree panel's width when shown (kept while it is collapsed).
    int m_treeWidth = 260;
    TrsPropSaver *m_placementSaver = nullptr;
    QWidget *m_panelTree = nullptr;
    TShellTreeWindow *m_treeView = nullptr;
    QTabWidget *m_pcWeb = nullptr;
    QMdiArea *m_mdiArea = nullptr;
    QToolBar *m_windowsBar = nullptr;
    QList<QToolBar *> m_toolbars;
    QList<QMenu *> m_menus;
    QTimer *m_timer1 = nullptr;
    QTimer *m_timerProc = nullptr;
    QTimer *m_timerMessage = nullptr;
    bool m_timer1Stopped = false;

    QLabel *m_statusMsg = nullptr;
    QLabel *m_currentUser = nullptr;
    QLabel *m_currentRecord = nullptr;
    QLabel *m_globalObjects = nullptr;
    QProgressBar *m_progress = nullptr;

    ITaskTree *m_taskTree = nullptr;
    TObjectID m_lastTreeId = TObjectID::fromInt(-1);
    bool m_opening = false;
    std::function<int()> m_maxWindows;
    std::function<const TFormClass *()> m_reportForm;
    std::function<int()> m_objectCounter;
    bool m_loadDetails = false;
    int m_frImage = -1;
    QMenu *m_trayMenu = nullptr;

    struct TBarState
    {
        int count = -1;
        QPointer<QWidget> active;
        int area = -1;
        int width = -1;
        // Buttons whose window still exists: a window deleted after the
        // last tick leaves a button to free.
        int liveButtons = -1;
        bool operator==(const TBarState &) const = default;
    };
    TBarState m_barState;
    // The windows bar's buttons with the windows they stand for.
    struct TWindowButton
    {
        QAction *action;
        QToolButton *button;
        QPointer<TFormBase> form;
    };
    QList<TWindowButton> m_windowButtons;
    QList<QAction *> m_treeAdminActions;
    QList<QAction *> m_gridActions;
    QList<QPair<TListCommand, QAction *>> m_listActions;

    bool m_closeConfirmed = false;
    bool m_closeWithoutQuestion = false;
    bool m_closed = false;
    // OnShown waits for the window to be exposed.
    bool m_shownWorkPending = false;
};
