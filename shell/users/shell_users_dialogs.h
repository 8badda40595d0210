#pragma once

// The administrator's list of users and groups (6105), the properties dialog
// of one user or group with its memberships, and the picker of users and
// groups that the dialog and the node's rights use.

#include "form_base.h"
#include "form_details.h"
#include "fw_ptr.h"
#include "fw_types.h"
#include "../public/shell_users.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QWidget;

// The group EVERYONE looked up by name, owned by the session (the caller
// frees it); identifier 0 when the database has none.
TpdUserGroup *FindEveryoneGroup(TDMSession *session);

// Deletes a user or group with what hangs on it: its own constants, the tree
// rights and additional rights held by it, its memberships on both sides,
// then the row itself. The built-in rows are never deleted (false).
bool DeleteUserGroupCascade(TDMSession *session, TpdUserGroup *object);

// The two-list picker of users and groups ("Группы").
class TFormUserGroupSelect : public QDialog
{
    Q_OBJECT

public:
    // excluded: not offered; chosen: the caller's list, edited in place.
    TFormUserGroupSelect(TpdUserGroupList *excluded, TpdUserGroupList *chosen, bool mayRemove,
                         QWidget *owner = nullptr);
    ~TFormUserGroupSelect() override;

    static int Execute(TpdUserGroupList *excluded, TpdUserGroupList *chosen, bool mayRemove);

    // Moves the selected rows from one list to the other.
    void AddSelected();
    void RemoveSelected();

    TpdUserGroupList *Available() const { return m_available.get(); }
    QTreeWidget *lvAvailable;
    QTreeWidget *lvChosen;
    QPushButton *btnAdd;
    QPushButton *btnRemove;

private:
    void Fill();

    TFWPtr<TpdUserGroupList> m_available;
    TpdUserGroupList *m_chosen;
    bool m_mayRemove;
};

// The properties of one user or group ("Свойства пользователей и групп").
class TFormUserGroupDetail : public TdlgBaseDetails
{
    Q_OBJECT

public:
    TFormUserGroupDetail(TpdUserGroup *object, bool mayEdit, bool existing, TpdUserGroupMemberList *members,
                         QWidget *owner = nullptr);
    ~TFormUserGroupDetail() override;

    // Makes the object a group or a user, saves a new one at once, shows the
    // dialog; mrOk when OK or Apply saved it, else mrCancel.
    static int Execute(bool group, TpdUserGroup *&object, bool mayEdit, bool existing, TpdUserGroupMemberList *members);
    // The same on a dialog already made, for a caller that acts on it while it
    // is open (run is called with the dialog shown modally).
    int Run();

    void LoadDetails() override;
    bool SaveDetails() override;

    // "Входит в" and "Содержит": the picker, then the memberships.
    void AddGroups();
    void RemoveGroups();
    void AddMembers();
    void RemoveMembers();
    // The employee picked from book 6039.
    void PickEmployee();

    TpdUserGroup *Object() const { return m_object; }
    TpdUserGroupList *GroupsList() const { return m_groups.get(); }
    TpdUserGroupList *MembersList() const { return m_members.get(); }
    bool Applied() const { return m_applied; }

    QLineEdit *edName;
    QLabel *lblPassword;
    QLineEdit *edPassword;
    QLineEdit *edConfirm;
    QLineEdit *edDescription;
    QLineEdit *edServerLogin;
    QLineEdit *edServerPass;
    QLineEdit *edServerPassConfirm;
    QCheckBox *cbCanChangePass;
    QLineEdit *edEmployee;
    QPushButton *btnEmployee;
    QWidget *tabGroups;
    QWidget *tabMembers;
    QTreeWidget *lvGroups;
    QTreeWidget *lvMembers;
    QPushButton *btnAddGroup;
    QPushButton *btnRemoveGroup;
    QPushButton *btnAddMember;
    QPushButton *btnRemoveMember;

private:
    void BuildControls();
    void ShowLists();
    void SetPageReadOnly(QTreeWidget *list, QPushButton *add, QPushButton *remove);
    // Every user and group.
    TpdUserGroupList *AllRows();
    void ApplyChosen(TpdUserGroupList *before, TpdUserGroupList *chosen, bool objectIsMember);
    // The picker of the object's groups (objectIsMember) or of its members.
    void PickMemberships(bool objectIsMember);

    TpdUserGroup *m_object;
    bool m_mayEdit;
    bool m_existing;
    bool m_applied = false;
    bool m_loading = false;
    TObjectID m_employeeID;
    TpdUserGroupMemberList *m_memberships;
    TFWPtr<TpdUserGroupMemberList> m_ownMemberships;
    TFWPtr<TpdUserGroupList> m_groups;
    TFWPtr<TpdUserGroupList> m_members;
    TFWPtr<TpdUserGroupList> m_all;
};

// The plain list of users and groups ("Пользователи и группы").
class TFormUserGroupDetails : public TFormBaseMDI
{
    Q_OBJECT
    FORM_CLASS(TFormUserGroupDetails, TFormBaseMDI)

public:
    explicit TFormUserGroupDetails(QWidget *owner = nullptr);
    ~TFormUserGroupDetails() override;

    static int GetTreeID() { return 6105; }
    static QString GetPackageName() { return QStringLiteral("korvel_.bpl"); }

    void Reload();
    void PropertiesExecute();
    void AddUserExecute();
    void AddGroupExecute();
    void DeleteExecute();
    void ChangePasswordExecute();

    TpdUserGroupList *List() const { return m_list.get(); }
    TpdUserGroupMemberList *Memberships() const { return m_memberships.get(); }
    bool Admin() const { return m_admin; }
    QTreeWidget *lvUsers;
    QMenu *pmUsers;
    QAction *aAddUser;
    QAction *aAddGroup;
    QAction *aDelete;
    QAction *aChangePassword;
    QAction *aProperties;

protected:
    void FormShow() override;

private:
    TDMSession *Session() const;
    QList<TpdUserGroup *> Selected() const;
    void AddNew(bool group);
    void UpdateActions();

    TFWPtr<TpdUserGroupList> m_list;
    TFWPtr<TpdUserGroupMemberList> m_memberships;
    bool m_admin = false;
};

void RegisterShellUsersDialogs();
