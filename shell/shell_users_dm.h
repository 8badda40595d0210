#pragma once

// SQL mappers of users, groups and memberships. Every text compared in a
// statement is bound as a parameter.

#include "sql/sql_object3.h"

class TpdUserGroup;

// Runs a statement with bound values into the mapper's own dataset, after
// the mapper's table structure was checked once.
template<class Base>
class TSQLCheckedMapper : public Base
{
public:
    void RunSQL(const QString &sql, TPDObject *object, const QString &caption, TSQLQuery *dataset) override
    {
        Base::SyncStructure(nullptr, nullptr);
        Base::RunSQL(sql, object, caption, dataset);
    }

    // Opens sql with name=value pairs bound; the result is the mapper's selection.
    void OpenBound(const QString &sql, const QVariantMap &values)
    {
        TSQLParams params;
        for (auto it = values.begin(); it != values.end(); ++it)
            params.SetValue(it.key(), it.value());
        Base::SyncStructure(nullptr, nullptr);
        Base::RunSQLParams(sql, QString(), &params, nullptr);
    }

protected:
    using Base::Base;
};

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
