#pragma once

// The administrator's forms of users and groups: the grid list of users
// (6060) with the password change, and the new-password prompt.

#include "list/form_base_cx_grid.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class TDataSet;
class TpdUserGroup;
class TpdUserGroupMemberList;

// The refusal of an operation the current user has no right to.
QString NoRightsMessage(const QString &operation);

// Whether current may change the password of target, raising the no-rights
// message when not: a member of ADMINISTRATORS only by himself (or by a
// built-in user), another user only by an administrator of the system or of
// the list's node, a built-in row only by an administrator, and one's own
// password only with CanChangePass 1 (unless an administrator of the system).
// nodeAdmin: current administers the list's task-tree node.
void CheckPasswordChangeRight(TpdUserGroup *target, TpdUserGroup *current, bool nodeAdmin);

// The two masked prompts "Новый пароль " and "Подтверждение пароля ": false
// when either is cancelled; different texts raise "Неправильно".
bool AskNewPassword(QString &password);

// The password change of the users list for target by the logged-in user:
// the rights check, the prompts, the new stored form and the save (not the
// commit). False when the prompts were cancelled.
bool ChangeUserPassword(TpdUserGroup *target, bool nodeAdmin);

// The new-password prompt ("Изменение пароля").
class TFormChangePassword : public QDialog
{
    Q_OBJECT

public:
    explicit TFormChangePassword(QWidget *owner = nullptr);

    // On OK the typed password; the modal result (mrOk or mrCancel).
    static int Execute(QString &password);

    QLabel *lblPassword;
    QLineEdit *edPassword;
    QLineEdit *edConfirm;

    // OK: the fiscal-mode length and the confirmation checked first.
    void OkClick();
};

// The users list ("Пользователи").
class TFormUserGroups : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormUserGroups, TFormBaseCxGrid)

public:
    explicit TFormUserGroups(QWidget *owner = nullptr);
    ~TFormUserGroups() override;

    static int GetTreeID() { return 6060; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    // Its own revision only.
    static QString GetRevision() { return QStringLiteral("$Revision:1.10$"); }

    // "Изменить пароль" for every selected row (or the current one), then a commit.
    void ChangePasswordExecute();

    // The employees lookup (id, name, pdr); null until created.
    TDataSet *Employees() const { return m_employees.get(); }
    bool NewRecord() const { return m_newRecord; }
    int StatusColumn() const { return m_statusColumn; }
    int ServerPassColumn() const { return m_serverPassColumn; }
    int EmployeeColumn() const { return m_employeeColumn; }
    QAction *ChangePasswordAction() const { return m_changePassword; }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;
    void FormShow() override;

private:
    class TBehaviour;

    bool NodeAdmin();
    void HideColumn(const QString &field);
    void HideMenuItem(const QString &caption);

    std::unique_ptr<TDataSet> m_employees;
    bool m_newRecord = false;
    int m_statusColumn = -1;
    int m_serverPassColumn = -1;
    int m_employeeColumn = -1;
    QAction *m_changePassword = nullptr;
};

void RegisterShellUsersForms();
