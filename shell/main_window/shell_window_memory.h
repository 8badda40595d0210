#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <QList>

class QAction;
class QToolBar;
class QWidget;
class TFormBase;
class TFormTreeNode;
class TMainForm;

// Where the main window keeps what it remembers of a user: the user's
// constants and the window's per-user property storage. The shell points it
// at the session's constants and its registry storage; tests at their own.
struct TWindowMemoryStore
{
    std::function<QString(const QString &code)> userConst;
    std::function<void(const QString &code, const QString &value)> setUserConst;
    std::function<bool(const QString &path, bool defaultValue)> readBool;
    std::function<void(const QString &path, bool value)> writeBool;
    // The logged-in user's name ("RestoreFormUser" is compared with it).
    std::function<QString()> userName;
};

// The main window's memory of a user's session: the child windows open at
// the last close, the tree panel's state and which toolbars are shown.
class TShellWindowMemory : public QObject
{
    Q_OBJECT

public:
    TShellWindowMemory(TMainForm *window, TWindowMemoryStore store);
    ~TShellWindowMemory() override;

    // The node numbers of the child windows, last to first, into
    // "OPEN_FORM_ARRAY" and the tree button into "Config\ShowTree"; only
    // with "OPEN_FORMS" on.
    void SaveOpenForms();
    // The node of "RestoreFormNum" (for its user or any), then the stored
    // windows when "OPEN_FORMS" is on, then the tree panel's state.
    void RestoreOpenForms(int restoreFormNum, const QString &restoreFormUser);

    // The number a window is stored by: its node's, else its class's.
    static int WindowNodeNumber(const TFormBase *form);

private:
    void ConnectToolbarButtons();
    void ToolbarButtonToggled(QAction *button, bool shown);
    void OpenNodeByNumber(int number);

    QPointer<TMainForm> m_window;
    TWindowMemoryStore m_store;
};

// Locks the repainting of a window's toolbars while it lives.
class TToolbarUpdateLock
{
public:
    explicit TToolbarUpdateLock(QWidget *window);
    ~TToolbarUpdateLock();
    TToolbarUpdateLock(const TToolbarUpdateLock &) = delete;
    TToolbarUpdateLock &operator=(const TToolbarUpdateLock &) = delete;

private:
    QList<QPointer<QToolBar>> m_bars;
};

// The node of the task tree whose number is num, searched from the root of
// the window's tree; null when there is none.
TFormTreeNode *FindWindowTreeNode(TMainForm *window, int num);

// The local folder of grid layouts: "Form" in the program folder, created
// when missing; raises "Невозможно создать директорию " and the path.
QString GetLocalFormFolder();
// Packs the whole layout folder into archive (an existing file replaced).
void SaveLayoutFolder(const QString &archive);
// Backs the layout folder up into its path + ".tmp.zip", asks for the
// archive (empty: nothing more), removes the grid layouts of its form-class
// folders ("T…") and unpacks the archive into it. A
// failure while cleaning or unpacking puts the folder back from the backup
// before the error goes on, so no half-loaded folder stays behind.
void LoadLayoutFolder(const std::function<QString()> &chooseArchive);
// The backup archive LoadLayoutFolder writes first.
QString LayoutFolderBackup();
