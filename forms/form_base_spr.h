#pragma once

// The list form of the reference books whose records are folders and items
// of one hierarchical class: a tree of the folders at the left, the chosen
// folder's contents in the grid. Switching "Иерархический" off shows the
// whole list as the inherited list form does.

#include "form_head_db_grid.h"
#include "fw_ptr.h"
#include "fw_types.h"

#include <QPoint>
#include <QPointer>
#include <QTreeView>
#include <QStringList>

class QAction;
class QDropEvent;
class QKeyEvent;
class QMimeData;
class QSplitter;
class QTreeView;
class TFolderTreeModel;
class TPDList;
class TPDObject;

class TFormBaseSpr : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseSpr, TFormBaseEQGrid)

public:
    explicit TFormBaseSpr(QWidget *owner = nullptr);
    ~TFormBaseSpr() override;

    // --- virtual operations of the folder-tree books ---
    // The caption of the form and of the folder an empty book gets.
    virtual QString GetTreeRootCaption() const;
    // Rebuilds the folders of the tree from the whole hierarchy of the class.
    virtual void LoadFolderTree();
    // A new record's code is numbered when the book asks for it.
    virtual void InitNewItem(TPDObject *object);
    virtual bool NumbersNewItems() const { return false; }

    // --- overrides of the list form ---
    void LoadListSettings(const QString &listSetName) override;

    // --- parts and state ---
    QWidget *PanelCenter() const { return m_panelCenter; }
    QTreeView *Tree() const { return m_tree; }
    TFolderTreeModel *TreeModel() const { return m_treeModel; }
    TPDList *FolderList() const { return m_folderList.get(); }
    QAction *TreeModeItem() const { return m_treeModeItem; }
    QAction *InsertGroupItem() const { return m_insertGroupItem; }
    bool TreeMode() const { return m_treeMode; }
    TObjectID CurrentFolderID() const { return m_currentFolderID; }
    // The folder of the tree's current node (0 when none).
    TObjectID TreeFolderID() const;
    // Puts the tree on a folder without loading the list; false when the tree has none.
    bool LocateTree(TObjectID id);

    // --- commands ---
    void OpenCurrentFolder();
    // Up to the folder above the tree's, with the cursor on the folder left.
    bool GoUp();
    void SetTreeMode(bool on);
    void InsertGroup();
    // OK in selection: a folder keeps the form open unless several rows are picked.
    void OkClick();
    // The identifiers a drag from the grid carries: the selected rows when
    // the form selects several, else the current row.
    QStringList CollectDraggedIDs() const;
    // Rows dragged from the grid, dropped into the tree's current folder.
    void DropOnTree(const QStringList &ids);
    // A folder of the tree dragged under another (0: the root).
    void MoveTreeNode(TObjectID id, TObjectID newParent);
    // What a drag from the grid and from the tree carries: identifiers
    // separated by commas.
    static inline const QString GridRowsFormat = QStringLiteral("application/x-korvel-folder-rows");
    static inline const QString TreeFolderFormat = QStringLiteral("application/x-korvel-folder-node");
    // The data of a drag from the grid (its rows) or the tree (the folder pressed); null when none.
    QMimeData *DragData(bool fromGrid) const;

protected:
    void FormShow() override;
    // In tree mode the rows are the current folder's; deleting a folder asks
    // first when it is not empty, and the tree follows.
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // The folder keys of the grid come before the list's own keys (Enter
    // would confirm a picker or view the record).
    bool ControlKey(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The tree mode's load and the folder delete; books with numbered lists
    // or delete rules of their own derive their behaviour from it.
    class TBehaviour : public TListBehaviour
    {
    public:
        explicit TBehaviour(TFormBaseSpr *form) : TListBehaviour(form), m_spr(form) {}
        void LoadList() override;
        void DeleteRecords() override;

    private:
        TFormBaseSpr *m_spr;
    };

private:
    void BuildTree();
    void PlaceGrid();
    void DesignGrid();
    void LoadAndOpen();
    void ReloadTreeKeeping(TObjectID id);
    void NewRecord(TDataSet *data);
    void AfterPost(TDataSet *data);
    bool GridKey(QKeyEvent *event);
    int CurrentKind() const;
    void CheckNotWithin(TObjectID target, TObjectID id) const;
    void TreeNodeChanged();
    bool DragStartEvent(QWidget *viewport, QEvent *event);
    bool StartDrag(bool fromGrid);
    void DropEvent(QDropEvent *drop);

    QPointer<QWidget> m_panelCenter;
    QPointer<QSplitter> m_splitter;
    QPointer<QTreeView> m_tree;
    QPointer<QWidget> m_gridHolder;
    TFolderTreeModel *m_treeModel = nullptr;
    TFWPtr<TPDList> m_folderList;
    QPointer<QAction> m_treeModeItem;
    QPointer<QAction> m_insertGroupItem;
    QWidget *m_dragSource = nullptr;
    QPoint m_pressAt;
    QWidget *m_pressOn = nullptr;
    TObjectID m_currentFolderID;
    bool m_reposition = false;
    bool m_treeMode = true;
    bool m_creatingGroup = false;
    bool m_positioning = false;
    QStringList m_draggedIDs;
    TDataSet::TDataSetNotify m_inheritedNewRecord;
    TDataSet::TDataSetNotify m_inheritedAfterPost;
};
