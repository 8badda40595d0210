#pragma once

// Folder navigation for a list form whose rows are folders and items of one
// hierarchical class: one folder level shows at a time, Enter or a double
// click opens a folder, Backspace goes up, the caption shows the path, and
// menu commands create, delete and move folders and records and find a
// record in any folder; a tree of all folders may show at the left.
//
// The list form creates it in its show handler before the inherited one (so
// that the first load already has the folder condition), sets the options
// and calls AttachToListForm after the inherited show; it frees it in its
// destructor. It takes the form over through the list's replaceable action
// handlers and after-scroll event, and through event filters on the grid and
// the form (installed later, so asked first); what it replaces it keeps and
// calls.

#include "fw_ptr.h"
#include "fw_types.h"
#include "list/form_base_cx_grid.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeView;
class TFolderTreeModel;
class TFormClass;
class TGridView;
class TPDObject;
class TSQLQuery;

// What the folder forms say.
namespace FolderTexts {
inline const QString RootQuestion = QStringLiteral("Вы уверены, что хотите добавить запись в корневой узел?");
inline const QString NotEmptyQuestion = QStringLiteral("Папка не пустая. Удалить её со всем содержимым?");
inline const QString NotEmptyFolder = QStringLiteral("Папка не пустая.");
inline const QString NotFound = QStringLiteral("Объект не найден.");
inline const QString IntoItself = QStringLiteral("Добавление записи в себя невозможно.");
} // namespace FolderTexts

// The navigation state of one sheet of the list.
struct TParentIDItem
{
    // The folder whose contents show; 0 at the root.
    TObjectID ParentID;
    // The names of the folders entered, outermost first.
    QStringList Names;
};

class TFormBaseParent : public QObject
{
    Q_OBJECT

public:
    // Binds the form: its extra condition becomes the folder condition, the
    // folder mode is read from its property storage.
    explicit TFormBaseParent(TFormBaseCxGrid *listForm);
    ~TFormBaseParent() override;

    // --- options, set before AttachToListForm ---
    bool ShowTree = false;
    // Edit, Delete and Insert lose their handlers; no folder, move or add commands.
    bool ReadOnly = false;
    // The record dialog of new records and folders.
    const TFormClass *ItemDialogClass = nullptr;
    // Passed to that dialog.
    QVariant EditValue;
    std::function<void(TFormBaseParent *sender)> OnAfterRefresh;
    // After records were moved: the outermost folders above the target and
    // above the first record moved.
    std::function<void(TObjectID newTop, TObjectID previousTop)> OnItemsMoved;

    virtual bool CanUseFolders() { return true; }

    // Takes the list form over; once, after its own show handler.
    void AttachToListForm();

    // --- state ---
    TFormBaseCxGrid *ListForm() const { return m_listForm; }
    TGridView *Grid() const { return m_grid; }
    QString BaseCaption() const { return m_baseCaption; }
    bool HierarchyOn() const { return m_hierarchyOn; }
    // The sheet whose state is used (a negative index counts as 0; a list without sheets uses 0).
    int CurrentLevel() const;
    // The state of a sheet, made on demand.
    TParentIDItem &Level(int index);
    int LevelCount() const { return int(m_levels.size()); }
    // Rows marked at other folder levels, sorted, each once.
    QStringList MarkedIDs() const { return m_markedIDs; }
    bool EnterHandled() const { return m_enterHandled; }
    TObjectID GetCurrentParentID() const;
    void SetCurrentParentID(TObjectID id);

    // The list form's extra condition: the rows of the current folder in
    // folder mode, else the items of every folder.
    QString FolderCondition();
    // The selected rows of the grid, then the marked ones; else the current row.
    QVariant SelectedValues();
    // The base caption, four blanks, then "\" and each name of the path.
    void UpdateCaption();

    // --- navigation and commands ---
    // Opens the current row when it is a folder; true when one was opened.
    bool OpenFolder();
    // Up to the parent folder with the cursor on the folder left; false at the root.
    bool GoUp();
    void InsertRecord();
    void CreateFolder();
    void AddToFolder();
    void DeleteRecord();
    // The tree menu's delete of the current folder.
    void DeleteFolder();
    // Picks a folder of the list's own book, then moves the selected rows there.
    void MoveToFolder();
    // Moves the selected rows (or the current one) into folder (0: the root).
    void MoveSelectedTo(TObjectID folder);
    void MoveToRoot() { MoveSelectedTo(TObjectID()); }
    void FindInFolders();
    void ToggleHierarchy();
    // The refresh every command uses: the after-scroll event stays unbound meanwhile.
    void RefreshList();

    // --- the tree panel (ShowTree) ---
    QTreeView *Tree() const { return m_tree; }
    TFolderTreeModel *TreeModel() const { return m_treeModel; }
    QMenu *TreeMenu() const { return m_treeMenu.get(); }
    QToolBar *TreeToolbar() const { return m_treeToolbar; }
    QWidget *TreePanel() const { return m_treePanel; }
    void LoadTree();
    void PositionTree();
    void SetTreeShown(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ReadHierarchyOn();
    TPDObject *NewObject() const;
    TPDObject *LoadObject(TObjectID id) const;
    bool RowExists(TObjectID id) const;
    QVariant CurrentValue(const QStringList &names) const;
    int CurrentKind() const;
    bool Marking() const;
    void SetMarking(bool on);
    void RememberMarks();
    void RestoreMarks();
    void NavigateRefresh();
    void AddMenuItems();
    QAction *AddItem(QMenu *menu, int position, const char *name, const QString &caption, std::function<void()> handler,
                     const QKeySequence &shortcut = {});
    void BuildTreePanel();
    void TreeNodeChanged();
    void SheetChanged();
    void ReplaceKindColumn();
    bool GridKey(QKeyEvent *event);
    TObjectID TopFolderOf(TObjectID id) const;

    TFormBaseCxGrid *m_listForm;
    TGridView *m_grid = nullptr;
    QString m_baseCaption;
    bool m_hierarchyOn = true;
    bool m_hierarchyKnown = false;
    std::vector<TParentIDItem> m_levels;
    QStringList m_markedIDs;
    bool m_enterHandled = false;
    bool m_creatingFolder = false;
    bool m_treeShown = false;
    bool m_attached = false;
    bool m_positioning = false;

    TFormBaseCxGrid::TListActionHandler m_savedDelete;
    TFormBaseCxGrid::TListActionHandler m_savedInsert;
    TFormBaseCxGrid::TListActionHandler m_savedRefresh;
    std::function<bool(int)> m_savedCanSelect;
    std::function<void(QString &)> m_savedCondition;

    QPointer<QAction> m_hierarchyItem;
    QPointer<QTreeView> m_tree;
    TFolderTreeModel *m_treeModel = nullptr;
    std::unique_ptr<TSQLQuery> m_treeQuery;
    std::unique_ptr<QMenu> m_treeMenu;
    QPointer<QToolBar> m_treeToolbar;
    QPointer<QWidget> m_treePanel;
    QPointer<QSplitter> m_treeSplitter;
    QPointer<QAction> m_treeButton;
    QPointer<QAction> m_showTreeButton;
};
