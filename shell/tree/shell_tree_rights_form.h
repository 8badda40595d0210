#pragma once

// The rights editor ("Настройка прав", 6119): the whole task tree as one
// user sees it, with the view right of any node granted or taken for him.

#include "form_base_db.h"
#include "fw_ptr.h"
#include "shell_tree_rights.h"

#include <QHash>
#include <QList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Copies rights rows to a node as new rows (their stored flags, never what a
// list of another user's rights reads) with their additional rights under
// each copy, all saved; the copies go into the list into (when given),
// otherwise they are freed.
void CopyRightsToNode(TDMSession *session, TpdTreeRightsList *source, TObjectID nodeId, TpdTreeRightsList *into);

// One line of the editor's tree: the columns of one node for one user.
struct TRightsLine
{
    TpdTree *Node = nullptr;
    int Parent = -1;       // the parent's line; -1 for the root
    QList<int> Children;   // the child lines, in the tree's order
    bool View = false;     // column 1 "Просмотр"
    QString OnlyOwn;       // column 2
    QString GroupName;     // column 3: the group the right comes through
    QString InheritedFrom; // column 4: the ancestor whose rights the node takes
    TObjectID RowID;       // column 5: the rights row that gives the view right
    TObjectID InheritedID; // column 6: that ancestor's identifier
    bool OwnRights = false;
    bool Shown = true; // false: left out by "Только то что видит"
};

// The columns of every node for one user, from the loaded rights rows. Rows
// are looked up by node and holder through a table made once per build, so
// the cost grows with the nodes and the user's groups only.
class TTreeRightsColumns
{
public:
    // root: the tree's root with its subtree loaded; rights: every rights row.
    void Build(TpdTree *root, TpdUserGroup *user, TpdTreeRightsList *rights, bool onlyVisible);
    // The line and its subtree computed again from the rows (after a change).
    void Recompute(int line);

    const QList<TRightsLine> &Lines() const { return m_lines; }
    int LineOf(TObjectID nodeId) const { return m_byNode.value(nodeId.toInt(), -1); }
    // The holders whose rows count, in order: the user, then his groups depth
    // first (each group's own groups after it).
    const QList<qint64> &Holders() const { return m_holders; }

private:
    void AddNode(TpdTree *node, int parent);
    void Index();
    void Compute(int line);
    void CollectGroups(TpdUserGroup *userOrGroup, QSet<qint64> &seen);

    TpdTreeRightsList *m_rights = nullptr;
    bool m_onlyVisible = false;
    QList<TRightsLine> m_lines;
    QHash<qint64, int> m_byNode;
    QList<qint64> m_holders;
    QHash<qint64, QString> m_holderNames;
    // node -> holder -> row
    QHash<qint64, QHash<qint64, TpdTreeRights *>> m_rows;
};

class TFormKorvelTreeRights : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelTreeRights, TFormBaseDB)

public:
    explicit TFormKorvelTreeRights(QWidget *owner = nullptr);
    ~TFormKorvelTreeRights() override;

    static int GetTreeID() { return 6119; }
    static QString GetPackageName() { return QStringLiteral("korvel_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // The subject: a user directly, or the user whose employee that is.
    void SetUser(TObjectID userId);
    void SetEmployee(TObjectID employeeId);
    TpdUserGroup *User() const { return m_user.get(); }
    // Builds the tree anew (the refresh).
    virtual void Rebuild();

    // Grants (true) or takes (false) the view right of a node's line.
    void SetView(int line, bool view);
    // The node takes its own copy of the rights it inherits.
    void MakeOwn(int line);
    // "Удалить права с вложенных узлов": the node's rows and those below.
    void DeleteNestedRights(int line);
    // "Копировать права пользователя": the question, then the source user
    // that pickSource gives (none: nothing happens).
    void CopyUserRights(const std::function<TObjectID()> &pickSource);
    // "Пользователи": the list of users and groups in the main window.
    void OpenUsers();

    // The lower panel: the stored rows of a line's node (or of the node it
    // inherits from) and the owners of the chosen row; each change makes the
    // node own its rights first. user and owner are the panel's line indexes.
    void ShowPanel(int line);
    void AddPanelUser(int line, TObjectID holder);
    void RemovePanelUser(int line, int user);
    void EditPanelUser(int line, int user, const QString &enabled, const QString &treeAdmin, const QString &onlyOwn);
    void AddPanelOwner(int line, int user, TObjectID owner);
    void RemovePanelOwner(int line, int user, int owner);
    void EditPanelOwner(int line, int user, int owner, const QString &canRead, const QString &canWrite);
    TpdTreeRightsList *PanelRows() const { return m_panelRows.get(); }

    const TTreeRightsColumns &Columns() const { return m_columns; }
    QTreeWidgetItem *ItemOf(int line) const { return m_items.value(line); }

    QLineEdit *edEmployee;
    QLineEdit *edUser;
    QCheckBox *cbOnlyVisible;
    QCheckBox *cbExpanded;
    QCheckBox *cbSimple;
    QTreeWidget *tvRights;
    QWidget *pnlLower;
    QLabel *lblInherited;
    QTreeWidget *lvPanelUsers;
    QTreeWidget *lvPanelOwners;

protected:
    void FormShow() override;

private:
    void ShowLines();
    void ShowLine(int line);
    void ApplySimpleMode();
    TDMSession *Session() const;
    void AddViewRow(TObjectID nodeId, TObjectID holder);
    TpdTree *PanelNode(int line) const;
    void ShowPanelOwners();
    // The row of the user line's holder on the node once the node owns its rights.
    TpdTreeRights *OwnPanelRow(int line, int user);
    // The change of EditPanelUser; false when the line has no such user.
    bool EditPanelUserRow(int line, int user, const QString &enabled, const QString &treeAdmin, const QString &onlyOwn);
    void PanelChanged(int line);

    TFWPtr<TpdUserGroup> m_user;
    TObjectID m_employeeId;
    TTreeRightsColumns m_columns;
    QHash<int, QTreeWidgetItem *> m_items;
    bool m_filling = false;
    int m_panelLine = -1;
    TFWPtr<TpdTreeRightsList> m_panelRows;
};

void RegisterShellTreeRightsForm();
