#pragma once

// SQL mappers of users, groups and memberships. Every text compared in a
// statement is bound as a parameter.

#include "fw_pdlist.h"
#include "sql/sql_checked_mapper.h"
#include "sql/sql_object3.h"

class TpdUserGroup;

class TSQLpdUserGroup : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdUserGroup)

public:
    QString GetTableName() override { return QStringLiteral("user_groups"); }
    QString GetIDFieldName() override { return QStringLiteral("group_id"); }

    // The log-in lookup (users only).
    void OpenLogin(const QString &upperName, const QString &storedForm);
    // The row of that name, barred users left out.
    void OpenByName(const QString &upperName);
    void OpenMembersOf(TObjectID groupID);
    void OpenGroupsOf(TObjectID memberID);
    void OpenByType(int type);
    void OpenAllButBarred();

    // The web-service password is kept encrypted (see shell_secret.h).
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TSQLpdUserGroup(TDMSession *session);
};

class TSQLpdUserGroupMember : public TSQLCheckedMapper<TSQLObject>
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdUserGroupMember)

public:
    QString GetTableName() override { return QStringLiteral("user_group_members"); }
    QString GetSelectAllSQL() override
    {
        return QStringLiteral("select id, group_id, member_id from user_group_members");
    }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;
    // Every membership of a user or group, on either side.
    void OpenOf(TObjectID id);

protected:
    explicit TSQLpdUserGroupMember(TDMSession *session) : TSQLCheckedMapper<TSQLObject>(session) {}
};
