#pragma once

// The settings the balance reports share: the organisation group, the
// records' owner, the task, the organisation filter, "Вывести только
// должников" and the hidden choice of white, grey or all records that
// Ctrl+Alt+P shows and hides.

#include "fw_types.h"

#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class TFrameOrgFilter;

class TFinBalanceSettings : public QWidget
{
    Q_OBJECT

public:
    explicit TFinBalanceSettings(QWidget *parent = nullptr);

    // The chosen group (none when its text is cleared) and its name.
    TObjectID GroupID() const { return m_groupId; }
    void SetGroup(TObjectID id, const QString &name);
    QString Owner() const;
    void SetOwner(const QString &name);
    TObjectID TaskID() const { return m_taskId; }
    void SetTask(TObjectID id, const QString &name);
    // "(1,2)" of the chosen organisations; empty when none.
    QString OrgIDList() const;
    bool OnlyDebtors() const;
    // 0 "Белые", 1 "Серые", 2 "Все".
    int TypeX() const;

    // The pickers: groups (node 6004), users (node 6060) and tasks (node 19003).
    void PickGroup();
    void PickOwner();
    void PickTask();
    // Ctrl+Alt+P: shows the hidden choice, or hides it again.
    void ToggleTypeX();
    void HideTypeX();

    QLineEdit *GroupEdit() const { return m_group; }
    QLineEdit *OwnerEdit() const { return m_owner; }
    QLineEdit *TaskEdit() const { return m_task; }
    TFrameOrgFilter *OrgFilter() const { return m_orgs; }
    QCheckBox *DebtorBox() const { return m_debtor; }
    QComboBox *TypeXBox() const { return m_typeX; }
    QAction *TypeXAction() const { return m_typeXAction; }

    // Any setting changed.
    std::function<void()> OnChange;
    // A task was chosen.
    std::function<void()> OnTaskChosen;

private:
    void Changed();

    QLineEdit *m_group;
    QLineEdit *m_owner;
    QLineEdit *m_task;
    TFrameOrgFilter *m_orgs;
    QCheckBox *m_debtor;
    QComboBox *m_typeX;
    QAction *m_typeXAction;
    TObjectID m_groupId;
    TObjectID m_taskId;
};
