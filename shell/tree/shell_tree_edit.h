#pragma once

// The administrator's editing of the task tree from the tree's pop-up menu:
// nodes added by hand or picked from the registered forms, reports and
// reference books, properties, copies with their subtree and rights, filter
// clones, branch deletion, and node sets carried between databases through
// the exchange database, XML files or a web address.

#include "fw_types.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class QMenu;
class TMainForm;
class TShellTaskTree;
class TpdTree;

// A new node assigned from source, " (copy)" (isClone 0) or " (filtered)"
// (isClone 1) appended to its name, saved under parentId, with copies of the
// source's stored rights rows and their additional rights; withChildren
// copies every child the same way (as plain copies). Answers the new node's
// identifier. Saves in the session's open transaction.
TObjectID CopyTreeNode(TpdTree *source, bool withChildren, int isClone, TObjectID parentId);

// Whether the current user may delete the node and every node below it: a
// member of "ADMINISTRATORS", or a user who administers each of them.
bool CanDeleteTreeBranch(TpdTree *node);
// Deletes the node's rights rows with their additional rights.
void DeleteTreeNodeRights(TpdTree *node);
// Deletes the branch bottom-up: every child's branch, then the node's rights,
// then the node. In the session's open transaction.
void DeleteTreeBranch(TpdTree *node);

// "Root\Parent\leaf": the names of the node's ancestors (the root too when
// it has an identifier) before leaf, the text shown for the node.
QString TreeNodePath(TpdTree *node, const QString &leaf);

// What the tree commands ask of the user and of the world outside; the
// tests replace them.
struct TTreeEditDialogs
{
    // The node dialog (mode 0 insert, 1 edit); the result of ShowEditDialog.
    std::function<int(TpdTree *node, int mode)> EditNode;
    // Picks rows of the key fields from the list of a task-tree number;
    // empty when cancelled.
    std::function<QList<QVariantList>(int bookNum, const QString &keyFields)> PickRows;
    // File names (empty when cancelled).
    std::function<QString(const QString &filter)> SaveFileName;
    std::function<QString(const QString &filter)> OpenFileName;
    // The body at an address (empty when none came).
    std::function<QByteArray(const QString &address)> Fetch;
    // The business processes of a node.
    std::function<void(TObjectID nodeId, const QString &name)> ShowProcesses;
};

// The pop-up menu "pmTree" of the main window's tree and its commands. Every
// command that changes the tree runs in the main session's transaction,
// commits after success, rolls back on cancel or failure, and reloads the
// tree selecting the node it names.
class TShellTreeEditor : public QObject
{
    Q_OBJECT

public:
    TShellTreeEditor(TMainForm *window, TShellTaskTree *tree);
    ~TShellTreeEditor() override;

    TTreeEditDialogs &Dialogs() { return m_dialogs; }
    QMenu *PopupMenu() const { return m_menu; }

    // The node of the view's selected item (null when none).
    TpdTree *SelectedNode() const;
    // Reloads rights and tree from the main session, keeps the open windows
    // on their nodes and shows the tree selecting id.
    void ReloadTree(TObjectID id);

    // The commands.
    void RefreshClick();
    void EditClick();
    void AddClick();
    void AddFromDictClick();
    void AddReportClick();
    void AddNsiClick();
    void ProcessClick();
    void DeleteClick();
    void ExportClick();
    void ImportClick();
    void ExportFileClick();
    void ImportFileClick();
    void ImportWebClick();
    void CopyTreeClick();
    void PasteTreeClick();
    void CloneTreeClick();
    void CopyNameClick();
    void CopyPathClick();
    void OpenNodesClick();

    TObjectID CopiedNode() const { return m_copied; }

private:
    void CreateMenu();
    // Runs one command behind the application's error handler.
    void Run(void (TShellTreeEditor::*command)());
    // Picked rows become children of the selected node.
    void AddPicked(int bookNum, const QString &keyFields,
                   const std::function<void(TpdTree *, const QVariantList &)> &fill);
    void UpdateStates();

    QPointer<TMainForm> m_window;
    TShellTaskTree *m_tree;
    QMenu *m_menu = nullptr;
    TTreeEditDialogs m_dialogs;
    TObjectID m_copied;
};

// The tree's pop-up menu with its commands, the dragging onto the tree and
// the "Таблица" toolbar's commands, all owned by the window.
TShellTreeEditor *InstallTreeEditing(TMainForm *window, TShellTaskTree *tree);
