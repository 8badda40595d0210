#pragma once

// The properties dialog of one task-tree node ("Свойства") with its rights
// page, and the icon picker it uses.

#include "form_base_db.h"
#include "fw_ptr.h"
#include "shell_tree_rights.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class TqrbcxDBEdit;

// The icon picker ("Change Icon").
class TFormIconSelect : public QDialog
{
    Q_OBJECT

public:
    explicit TFormIconSelect(TDMSession *session, TObjectID current, QWidget *owner = nullptr);

    // On OK with a picture chosen the icon is loaded with the chosen one.
    static int Execute(TpdIcon *&icon);

    // The identifier of the chosen icon (none without a choice).
    TObjectID Chosen() const;
    QListWidget *lvIcons;

private:
    QList<TObjectID> m_ids;
};

class TFormTreeDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormTreeDlg, TFormBaseDB)

public:
    explicit TFormTreeDlg(QWidget *owner = nullptr);
    ~TFormTreeDlg() override;

    void OpenEditing() override;
    bool ApplyChanges() override;

    TpdTree *Node() const;
    TpdTreeRightsList *Rights() const { return m_rights.get(); }
    // The rows shown are another node's (the label names it).
    bool Inherited() const { return m_inherited; }
    bool RightsChanged() const { return m_rightsChanged; }

    // The rights page's commands; the row index is the upper list's.
    void AddUsers();
    void RemoveUsers(const QList<int> &rows);
    void EditRow(int row, const QString &enabled, const QString &treeAdmin, const QString &onlyOwn);
    void AddOwners(int row);
    void RemoveOwners(int row, const QList<int> &owners);
    void EditOwner(int row, int owner, const QString &canRead, const QString &canWrite);
    // "Номер" left with a typed number.
    void NumberEntered(const QString &text);
    // "Настройка колонок": the chosen file, or an empty name.
    void ChooseColumnSettings();
    void ChangeIcon();
    void PickCondition();
    void PickForm();

    QLabel *lblInherited;
    QTreeWidget *lvRights;
    QTreeWidget *lvOwners;
    QLabel *lblIcon;
    QLabel *imgIcon;
    TqrbcxDBEdit *edNum;
    QCheckBox *cbShowToolbar;
    QCheckBox *cbIsClone;

private:
    TqrbcxDBEdit *AddEdit(QWidget *page, const QString &caption, const QString &field);
    // Reads the rows of the node, or of its nearest ancestor with rows.
    void LoadRights();
    void ShowRights();
    void ShowOwners();
    // Before a change of inherited rows: the question and its answer.
    void BeforeRightsChange();
    void RightsChangedNow();
    void ShowIcon();
    int FocusedRow() const;

    TFWPtr<TpdTreeRightsList> m_rights;
    bool m_inherited = false;
    bool m_rightsChanged = false;
    bool m_filling = false;
};
