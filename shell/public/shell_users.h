#pragma once

// Users and groups of the system: one table of both (user_groups) and the
// memberships between them (user_group_members), the stored form of a
// password and the log-in lookup.

#include "fw_dm.h"
#include "fw_pdlist.h"

#include <QByteArray>
#include <QString>

class TpdUserGroupList;

// Identifiers of the built-in rows of every database.
constexpr qint64 EveryoneGroupID = -1;
constexpr qint64 AdministratorsGroupID = -2;
constexpr qint64 AdministratorUserID = -3;

// Group names the system tests by name.
extern const QString GroupAdministrators; // "ADMINISTRATORS"
extern const QString GroupAccountant;     // "ACCOUNTANT"
extern const QString GroupFrAdministrators;
extern const QString GroupFrPowerUsers;
extern const QString GroupEveryone;
extern const QString AdministratorUserName; // "ADMINISTRATOR"

// Kinds of a row (ftype).
extern const QString UserTypeUser;    // "0"
extern const QString UserTypeGroup;   // "1"
extern const QString UserTypeBlocked; // "8": a user who may not log in

// A user or a group.
class TpdUserGroup : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdUserGroup, TPDObject)
    Q_PROPERTY(TpdUserGroupList *Groups READ Groups)
    Q_PROPERTY(TpdUserGroupList *AllGroups READ AllGroups)
    Q_PROPERTY(TpdUserGroupList *AllMembers READ AllMembers)
    Q_PROPERTY(TpdUserGroupList *Members READ Members)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Password READ Password WRITE SetPassword)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(QString GType READ GType WRITE SetGType)
    Q_PROPERTY(QString GTypeName READ GTypeName)
    Q_PROPERTY(TPickObject *Status READ Status)
    Q_PROPERTY(bool IsDeleted READ IsDeleted)
    Q_PROPERTY(bool IsGroup READ IsGroup)
    Q_PROPERTY(bool IsAdmin READ IsAdmin)
    Q_PROPERTY(TObjectID MolID READ MolID WRITE SetMolID)
    Q_PROPERTY(int CanChangePass READ CanChangePass WRITE SetCanChangePass)
    Q_PROPERTY(QString ServerLogin READ ServerLogin WRITE SetServerLogin)
    Q_PROPERTY(QString ServerPass READ ServerPass WRITE SetServerPass)
    Q_PROPERTY(TDateTime LoginTime READ LoginTime WRITE SetLoginTime)
    Q_PROPERTY(QString HostName READ HostName WRITE SetHostName)
    Q_PROPERTY(QString OSUserName READ OSUserName WRITE SetOSUserName)
    Q_PROPERTY(QString LocalIP READ LocalIP WRITE SetLocalIP)
    Q_PROPERTY(QString ClientVersion READ ClientVersion WRITE SetClientVersion)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Пользователи и группы"); }

    // The user (never a group) whose upper-cased name equals name upper-cased
    // and whose stored password form equals storedForm (an empty form matches
    // an empty or missing one). Identifier 0 when there is none.
    static TpdUserGroup *CreateByLogin(TDMSession *session, const QString &name, const QString &storedForm);

    TpdUserGroupList *Groups();
    TpdUserGroupList *AllGroups();
    TpdUserGroupList *AllMembers();
    TpdUserGroupList *Members();

    QString Name() const { return m_name; }
    void SetName(const QString &value);
    QString Password() const { return m_password; }
    void SetPassword(const QString &value) { SetStringValue(m_password, value); }
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { SetStringValue(m_description, value); }
    QString GType() const { return m_gType; }
    void SetGType(const QString &value) { SetStringValue(m_gType, value); }
    QString GTypeName() const;
    TPickObject *Status();
    int StatusIndex() const;
    bool IsDeleted() const { return StatusIndex() != 0; }
    bool IsGroup() const { return m_gType == UserTypeGroup; }
    bool IsAdmin();
    TObjectID MolID() const { return m_molID; }
    void SetMolID(TObjectID value) { SetIDValue(m_molID, value); }
    int CanChangePass() const { return m_canChangePass; }
    void SetCanChangePass(int value) { SetIntegerValue(m_canChangePass, value); }
    QString ServerLogin() const { return m_serverLogin; }
    void SetServerLogin(const QString &value) { SetStringValue(m_serverLogin, value); }
    QString ServerPass() const { return m_serverPass; }
    void SetServerPass(const QString &value) { SetStringValue(m_serverPass, value); }
    TDateTime LoginTime() const { return m_loginTime; }
    void SetLoginTime(TDateTime value) { SetDateTimeValue(m_loginTime, value); }
    QString HostName() const { return m_hostName; }
    void SetHostName(const QString &value) { SetStringValue(m_hostName, value); }
    QString OSUserName() const { return m_osUserName; }
    void SetOSUserName(const QString &value) { SetStringValue(m_osUserName, value); }
    QString LocalIP() const { return m_localIP; }
    void SetLocalIP(const QString &value) { SetStringValue(m_localIP, value); }
    QString ClientVersion() const { return m_clientVersion; }
    void SetClientVersion(const QString &value) { SetStringValue(m_clientVersion, value); }

    // Stores the form of password for the user's current name. An empty
    // password only when allowEmpty says the administrator chose none.
    void SetNewPassword(const QString &password, bool allowEmpty = false);

    // In group directly or through groups of groups (compared by identifier).
    bool IsMemberOf(const TpdUserGroup *group);
    // The direct groups hold one named exactly name.
    bool InGroup(const QString &name);

    QVariant GetKeyValue() const override { return m_name; }
    bool LoadByKeyValue(const QVariant &value) override;
    // Users and groups are never removed: the row is marked deleted.
    void Delete() override;
    void Save() override;

protected:
    TpdUserGroup() = default;

private:
    TpdUserGroupList *&ListSlot(int which);
    TpdUserGroupList *LoadList(int which);

    TpdUserGroupList *m_groups = nullptr;
    TpdUserGroupList *m_allGroups = nullptr;
    TpdUserGroupList *m_allMembers = nullptr;
    TpdUserGroupList *m_members = nullptr;
    QString m_name;
    QString m_password;
    QString m_description;
    QString m_gType = QStringLiteral("0");
    TPickObject *m_status = nullptr;
    TObjectID m_molID;
    int m_canChangePass = 0;
    QString m_serverLogin;
    QString m_serverPass;
    TDateTime m_loginTime;
    QString m_hostName;
    QString m_osUserName;
    QString m_localIP;
    QString m_clientVersion;
    bool m_emptyPasswordChosen = false;
};

// One membership: a user or group (Member) in a group (Group).
class TpdUserGroupMember : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdUserGroupMember, TPDObject)
    Q_PROPERTY(TpdUserGroup *Group READ Group)
    Q_PROPERTY(TpdUserGroup *Member READ Member)
    Q_PROPERTY(TObjectID GroupID READ GroupID WRITE SetGroupID)
    Q_PROPERTY(TObjectID MemberID READ MemberID WRITE SetMemberID)

public:
    TpdUserGroup *Group() { return GetRefObject(m_group, m_groupID); }
    TpdUserGroup *Member() { return GetRefObject(m_member, m_memberID); }
    TObjectID GroupID() const { return m_group ? m_group->GetID() : m_groupID; }
    void SetGroupID(TObjectID value) { SetRefIDValue(m_groupID, m_group, value); }
    TObjectID MemberID() const { return m_member ? m_member->GetID() : m_memberID; }
    void SetMemberID(TObjectID value) { SetRefIDValue(m_memberID, m_member, value); }

protected:
    TpdUserGroupMember() = default;

private:
    TpdUserGroup *m_group = nullptr;
    TpdUserGroup *m_member = nullptr;
    TObjectID m_groupID;
    TObjectID m_memberID;
};

class TpdUserGroupList : public TPDList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdUserGroupList, TPDList)

public:
    // The direct members of group, owned by owner.
    static TpdUserGroupList *CreateMembersOf(TFWObject *owner, const TpdUserGroup *group);
    // The groups userOrGroup belongs to directly, owned by owner.
    static TpdUserGroupList *CreateGroupsOf(TFWObject *owner, const TpdUserGroup *userOrGroup);
    // The rows of one kind (0 users, 1 groups, 8 barred users).
    static TpdUserGroupList *CreateByType(TFWObject *session, int type);
    // Every row but the barred users.
    static TpdUserGroupList *CreateAll(TFWObject *session);
    // Every row (the shell's list of all users and groups).
    static TpdUserGroupList *CreateEvery(TFWObject *session);

    // Groups before users, then by name (byte order), then by identifier.
    void Sort();
    TpdUserGroup *GetItem(int index) override { return static_cast<TpdUserGroup *>(TPDList::GetItem(index)); }
    TpdUserGroup *GetCurrent() { return static_cast<TpdUserGroup *>(TPDList::GetCurrent()); }
    // The item named exactly name, or null.
    TpdUserGroup *FindByName(const QString &name);

protected:
    TpdUserGroupList() = default;
};

class TpdUserGroupMemberList : public TPDList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdUserGroupMemberList, TPDList)

public:
    static TpdUserGroupMemberList *CreateAll(TFWObject *session);
    // Every membership in which userOrGroup takes part, on either side.
    static TpdUserGroupMemberList *CreateOf(TFWObject *session, const TpdUserGroup *userOrGroup);

    // Positions on the first item of that member in that group.
    bool Find(TObjectID memberID, TObjectID groupID);
    void AddMembership(const TpdUserGroup *group, const TpdUserGroup *member, bool saveNow);
    void RemoveMembership(const TpdUserGroup *group, const TpdUserGroup *member, bool saveNow);
    TpdUserGroupMember *GetItem(int index) override
    {
        return static_cast<TpdUserGroupMember *>(TPDList::GetItem(index));
    }
    TpdUserGroupMember *GetCurrent() { return static_cast<TpdUserGroupMember *>(TPDList::GetCurrent()); }

protected:
    TpdUserGroupMemberList() = default;
};

// --- passwords ---

// Latin letters a..z turned to upper case, every other character kept.
QString UpperLatin(const QString &text);
// The stored form of "name password": PBKDF2-HMAC-SHA256 over the Windows-1251
// bytes of the text with its Latin letters in upper case, with a random salt
// of its own: "PBKDF2-SHA256$" + rounds + "$" + salt + "$" + key, salt and key
// in upper-case hexadecimal. Two forms of one text differ; compare them with
// UserPasswordMatches.
QString EncodeUserPassword(const QString &nameAndPassword);
// The older, scrambled stored form of the same folded text.
QString ScrambleUserPassword(const QString &nameAndPassword);
// Whether storedForm is a form of "name password": the current one, the older
// one salted with the name alone (64 hexadecimal digits) or the scrambled one.
bool UserPasswordMatches(const QString &storedForm, const QString &nameAndPassword);
// Whether a form is to be written anew once the password is known: an older
// form, or one of fewer rounds than new forms get.
bool UserPasswordOutdated(const QString &storedForm);
// Why a new password cannot be set, or an empty text: an empty password
// (unless allowed), one of spaces only.
QString NewUserPasswordProblem(const QString &password, bool allowEmpty);
// "name password", the text both forms are made of.
QString UserPasswordText(const QString &name, const QString &password);

// Log-in: the user of that name and password, created in the session (the
// caller owns it). A row still holding an older form is rewritten in the
// current one; the scrambled form logs in only when that rewrite succeeds. Refused, with the system's message: no such user, a wrong
// password, a group, a deleted user, a user without a password; a blocked
// or barred user.
TpdUserGroup *LoginUser(TDMSession *session, const QString &name, const QString &password);

// The first start: whether the administrator still has no password, and the
// setting of it (committed). A password is never empty.
bool AdministratorPasswordMissing(TDMSession *session);
void SetAdministratorPassword(TDMSession *session, const QString &password);
// A password of 12 letters and digits, for a first start that shows one once.
QString GenerateUserPassword();

// Loads every user and group and every membership into AllUserGroups and
// AllUserGroupMembers, replacing the earlier lists (with the task tree).
void LoadAllUserGroups(TDMSession *session);

// Registers the classes, mappers and schema scripts of users and groups.
void RegisterShellUsers();
