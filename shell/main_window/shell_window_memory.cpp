/*
 * Stores the open child windows of a main window as node numbers, reopens them later, and packs,
 * replaces and recovers the folder of grid layouts. Saving and restoring meet only in the
 * comma-separated text held by the store: a number read back is searched for in the task tree from
 * its root, and the node found is opened. Toolbar buttons write their own constants when
 * triggered, apart from that save. The layout functions share no state with the window class, and
 * loading depends on its order: the backup is packed before anything is removed.
 */
#include "main_window/shell_window_memory.h"

#include "login/shell_config.h"
#include "main_window/shell_main_window.h"

#include "form_base.h"
#include "form_class.h"
#include "fw_errors.h"
#include "zip/fw_zip.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolBar>

namespace {

const QString OpenFormsCode = QStringLiteral("OPEN_FORMS");
const QString OpenFormArrayCode = QStringLiteral("OPEN_FORM_ARRAY");
const QString ShowTreePath = QStringLiteral("Config\\ShowTree");

// The buttons of the menu "Панель инструментов" that show or hide a toolbar.
const char *const ToolbarButtonNames[] = {"dxBarButtonShowTree", "dxBarButtonShowBase", "dxBarButtonShowTable",
                                          "dxBarButtonShowWindow", "dxBarButtonShowFilter"};

// Spaces around the text and the case of "true" do not matter, so " TRUE " is on; an empty text,
// "0", "2" or "yes" is off.
bool ConstOn(const QString &text)
{
    const QString value = text.trimmed();
    return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Depth first, a node before its children: when two nodes share a number, the first one in that
// order is returned.
TFormTreeNode *FindByNumber(ITaskTree *tree, TFormTreeNode *node, int num)
{
    if (!node)
        return nullptr;
    if (node->Num() == num)
        return node;
    const QList<TFormTreeNode *> children = tree->Children(node);
    for (TFormTreeNode *child : children) {
        if (TFormTreeNode *found = FindByNumber(tree, child, num))
            return found;
    }
    return nullptr;
}

} // namespace

TToolbarUpdateLock::TToolbarUpdateLock(QWidget *window)
{
    const QList<QToolBar *> bars = window->findChildren<QToolBar *>();
    for (QToolBar *bar : bars) {
        bar->setUpdatesEnabled(false);
        // Held as QPointer because a toolbar may be destroyed while the lock lives; the destructor
        // then finds null and skips it.
        m_bars << bar;
    }
}

TToolbarUpdateLock::~TToolbarUpdateLock()
{
    for (const QPointer<QToolBar> &bar : std::as_const(m_bars)) {
        if (bar)
            bar->setUpdatesEnabled(true);
    }
}

TFormTreeNode *FindWindowTreeNode(TMainForm *window, int num)
{
    ITaskTree *tree = window ? window->TaskTree() : nullptr;
    return tree ? FindByNumber(tree, tree->Root(), num) : nullptr;
}

TShellWindowMemory::TShellWindowMemory(TMainForm *window, TWindowMemoryStore store)
    : QObject(window), m_window(window), m_store(std::move(store))
{
    // The window's actions must exist by now: a button not found here is skipped and is not
    // connected later.
    ConnectToolbarButtons();
    // Toolbars are switched only through the buttons, whose state is kept
    // per user; the window's own toolbar pop-up would bypass that.
    window->setContextMenuPolicy(Qt::PreventContextMenu);
}

TShellWindowMemory::~TShellWindowMemory() = default;

// RestoreOpenForms skips 0, so a window for which both sources give 0 is not reopened.
int TShellWindowMemory::WindowNodeNumber(const TFormBase *form)
{
    if (TFormTreeNode *node = form->TreeNode())
        return node->Num();
    return form->FormClass().GetTreeID();
}

void TShellWindowMemory::SaveOpenForms()
{
    // With the constant off, the list and tree state stored earlier stay as they are.
    if (!m_window || !ConstOn(m_store.userConst(OpenFormsCode)))
        return;
    const QList<TFormBase *> forms = m_window->ChildForms();
    QStringList numbers;
    // Runs backwards: windows numbered 12, 7, 30 are stored as "30,7,12" and later reopened in
    // that order. Without windows an empty text replaces the earlier list.
    for (qsizetype i = forms.size() - 1; i >= 0; --i)
        numbers << QString::number(WindowNodeNumber(forms.at(i)));
    m_store.setUserConst(OpenFormArrayCode, numbers.join(QLatin1Char(',')));
    QAction *treeButton = m_window->Action(QStringLiteral("dxBarButtonTreeView"));
    m_store.writeBool(ShowTreePath, treeButton && treeButton->isChecked());
}

void TShellWindowMemory::OpenNodeByNumber(int number)
{
    // A number whose node is not in this tree opens nothing and raises no error, so stale stored
    // numbers do no harm to the rest of the list.
    if (TFormTreeNode *node = FindWindowTreeNode(m_window, number))
        m_window->OpenTreeNode(node);
}

void TShellWindowMemory::RestoreOpenForms(int restoreFormNum, const QString &restoreFormUser)
{
    if (!m_window)
        return;
    // 0 means no form was asked for, and an empty user name fits every user. This form opens
    // whether or not "OPEN_FORMS" is on.
    if (restoreFormNum != 0 && (restoreFormUser.isEmpty() || restoreFormUser == m_store.userName()))
        OpenNodeByNumber(restoreFormNum);

    // Held to the end of the function, so the reopening and the tree panel's change both fall
    // under it, and it is released on an exception too.
    const TToolbarUpdateLock lock(m_window);
    if (ConstOn(m_store.userConst(OpenFormsCode))) {
        const QStringList numbers = m_store.userConst(OpenFormArrayCode).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &text : numbers) {
            // toInt gives 0 for a text that is not a number, so such a part is skipped like a
            // stored 0.
            const int number = text.trimmed().toInt();
            if (number != 0)
                OpenNodeByNumber(number);
        }
    }
    if (QAction *treeButton = m_window->Action(QStringLiteral("dxBarButtonTreeView"))) {
        // setChecked does not emit triggered, hence the explicit ToggleTreePanel call once the
        // button's state is set.
        treeButton->setChecked(m_store.readBool(ShowTreePath, false));
        m_window->ToggleTreePanel();
    }
}

void TShellWindowMemory::ConnectToolbarButtons()
{
    for (const char *name : ToolbarButtonNames) {
        QAction *button = m_window->Action(QLatin1String(name));
        if (!button)
            continue;
        // triggered answers a user's click but not setChecked, so code that sets a button's state
        // does not overwrite the user's constant.
        connect(button, &QAction::triggered, this,
                [this, button](bool shown) { Guarded([&] { ToolbarButtonToggled(button, shown); }); });
    }
}

// Changing a button's caption changes the code of its constant, and the state stored under the old
// caption is no longer found.
void TShellWindowMemory::ToolbarButtonToggled(QAction *button, bool shown)
{
    // The bar's visibility follows the button already; the caption the
    // button carries names the user's constant.
    m_store.setUserConst(QStringLiteral("BAR_") + button->text(), shown ? QStringLiteral("1") : QStringLiteral("0"));
}

QString GetLocalFormFolder()
{
    const QString folder = ProgramFilePath(QStringLiteral("Form"));
    // mkpath also succeeds when the folder already exists, so only a real failure raises.
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Невозможно создать директорию ") + folder);
    return folder;
}

// The archive lies beside the folder, not in it, so packing the folder does not take in its own
// backup.
QString LayoutFolderBackup()
{
    return ProgramFilePath(QStringLiteral("Form")) + QStringLiteral(".tmp.zip");
}

namespace {

void RemoveExisting(const QString &file)
{
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw Exception(QStringLiteral("Ошибка при удалении файла ") + file);
}

// The grid layouts of every form-class folder, then the folders themselves.
void CleanLayoutFolder(const QString &folder)
{
    const QFileInfoList subFolders = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &sub : subFolders) {
        if (!sub.fileName().startsWith(QLatin1Char('T')))
            continue;
        QDir dir(sub.absoluteFilePath());
        // Hidden files are listed too, since one left behind would make the rmdir below fail.
        const QFileInfoList grids = dir.entryInfoList({QStringLiteral("*.grid")}, QDir::Files | QDir::Hidden);
        for (const QFileInfo &grid : grids) {
            if (!QFile::remove(grid.absoluteFilePath()))
                throw Exception(QStringLiteral("Ошибка при удалении файла ") + grid.absoluteFilePath());
        }
        // rmdir removes only an empty folder: any other file or subfolder in it ends in this
        // error, and LoadLayoutFolder then unpacks the backup.
        if (!QDir(folder).rmdir(sub.fileName()))
            throw Exception(QStringLiteral("Ошибка при удалении директории ") + sub.absoluteFilePath());
    }
}

} // namespace

void SaveLayoutFolder(const QString &archive)
{
    const QString folder = GetLocalFormFolder();
    RemoveExisting(archive);
    ZipFiles(archive, folder, QStringLiteral("*"), QString(), true);
}

void LoadLayoutFolder(const std::function<QString()> &chooseArchive)
{
    const QString folder = GetLocalFormFolder();
    const QString backup = LayoutFolderBackup();
    RemoveExisting(backup);
    // Packed before the user is asked, so the backup is renewed even when no archive is chosen.
    ZipFiles(backup, folder, QStringLiteral("*"), QString(), true);
    const QString archive = chooseArchive();
    if (archive.isEmpty())
        return;
    try {
        if (QFileInfo(folder).isDir())
            CleanLayoutFolder(folder);
        UnzipFiles(archive, folder, QStringLiteral("*"), QString());
    } catch (const Exception &) {
        // Whatever the cleaning removed comes back from the backup.
        UnzipFiles(backup, folder, QStringLiteral("*"), QString());
        // Passes on the original error, so the caller learns why the load failed although the
        // backup was unpacked.
        throw;
    }
}
