/*
 * Maps user, group and membership objects onto the tables user_groups and user_group_members. The
 * constructor ties properties to columns, each Open method runs one select, and ReadFields and
 * WriteFields carry the values between a row and its object. The web-service password is plain
 * text in the object and protected in the table; the two overrides of TSQLpdUserGroup make that
 * conversion.
 */
#include "users/shell_users_dm.h"

#include "users/shell_secret.h"
#include "../public/shell_users.h"

namespace {

const QString SelectUsers = QStringLiteral("select * from user_groups");

} // namespace

TSQLpdUserGroup::TSQLpdUserGroup(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    const QMetaObject *pd = &TpdUserGroup::staticMetaObject;
    // The second number is the size and the last argument the column; where it is left out, as for
    // HostName, property and column share a name. Sizes follow the table script, such as 20 for
    // LOCALIP VARCHAR(20).
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("Owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("LoginTime"), 0, 0, QString(), QStringLiteral("Logintime"));
    CreateSyncedParam(pd, QStringLiteral("HostName"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("OSUserName"), 0, 20);
    CreateSyncedParam(pd, QStringLiteral("LocalIP"), 0, 20);
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("Password"), 0, 250, QString(), QStringLiteral("Fpassword"));
    CreateSyncedParam(pd, QStringLiteral("GType"), 0, 1, QString(), QStringLiteral("ftype"));
    CreateSyncedParam(pd, QStringLiteral("Status.ValueIndex"), 0, 1, QString(), QStringLiteral("status"));
    CreateSyncedParam(pd, QStringLiteral("Description"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("MolID"), 0, 0, QString(), QStringLiteral("employes_id"));
    CreateSyncedParam(pd, QStringLiteral("CanChangePass"), 0, 1, QString(), QStringLiteral("can_change_pass"));
    // Wider than the log-in: room for a protected form of the password.
    CreateSyncedParam(pd, QStringLiteral("ServerPass"), 0, 250, QString(), QStringLiteral("server_pass"));
    CreateSyncedParam(pd, QStringLiteral("ServerLogin"), 0, 32, QString(), QStringLiteral("server_login"));
    CreateSyncedParam(pd, QStringLiteral("ClientVersion"), 0, 32);
}

void TSQLpdUserGroup::ReadFields(TPDObject *object)
{
    TSQLCheckedMapper<TSQLObject3>::ReadFields(object);
    auto *user = static_cast<TpdUserGroup *>(object);
    // The flag goes back to its earlier value rather than to false, because this read may be one
    // step of a load that is still running.
    const bool loading = user->Loading();
    user->SetLoading(true);
    user->SetServerPass(UnprotectSharedSecret(user->ServerPass()));
    user->SetLoading(loading);
}

void TSQLpdUserGroup::WriteFields(TPDObject *object)
{
    // The base call fills the parameters from the object, plain password included, and the lines
    // below replace that one value, so the order must stay. The object itself keeps the plain
    // text.
    TSQLCheckedMapper<TSQLObject3>::WriteFields(object);
    if (TSQLParam *param = Params.FindParam(QStringLiteral("server_pass")))
        param->Value = ProtectSharedSecret(static_cast<TpdUserGroup *>(object)->ServerPass());
}

void TSQLpdUserGroup::OpenLogin(const QString &upperName, const QString &storedForm)
{
    // An active row first: a deleted namesake must not hide the live user.
    if (storedForm.isEmpty()) {
        // An empty stored form needs its own statement: a plain comparison would miss rows where
        // fpassword is null, such as the built-in administrator's.
        OpenBound(SelectUsers + QStringLiteral(" where upper(name) = :name and (fpassword is null or fpassword = '')"
                                               " order by status, group_id"),
                  {{QStringLiteral("name"), upperName}});
        return;
    }
    OpenBound(SelectUsers + QStringLiteral(" where upper(name) = :name and fpassword = :fpassword"
                                           " order by status, group_id"),
              {{QStringLiteral("name"), upperName}, {QStringLiteral("fpassword"), storedForm}});
}

void TSQLpdUserGroup::OpenByName(const QString &upperName)
{
    OpenBound(SelectUsers + QStringLiteral(" where name = :name and ftype <> '8' order by status, group_id"),
              {{QStringLiteral("name"), upperName}});
}

void TSQLpdUserGroup::OpenMembersOf(TObjectID groupID)
{
    // The given id is matched on the group side and the other side is returned; OpenGroupsOf turns
    // this round. With the built-in rows, group -2 gives user -3 here, and member -3 gives groups
    // -1 and -2 there.
    OpenBound(QStringLiteral("select a.* from user_groups a, user_group_members b"
                             " where a.group_id = b.member_id and b.group_id = :id"),
              {{QStringLiteral("id"), QVariant::fromValue(groupID)}});
}

void TSQLpdUserGroup::OpenGroupsOf(TObjectID memberID)
{
    OpenBound(QStringLiteral("select a.* from user_groups a, user_group_members b"
                             " where a.group_id = b.group_id and b.member_id = :id"),
              {{QStringLiteral("id"), QVariant::fromValue(memberID)}});
}

void TSQLpdUserGroup::OpenByType(int type)
{
    // The column is text of one character, so the number is bound as a string: 1 becomes '1'.
    OpenBound(SelectUsers + QStringLiteral(" where ftype = :ftype"), {{QStringLiteral("ftype"), QString::number(type)}});
}

void TSQLpdUserGroup::OpenAllButBarred()
{
    OpenBound(SelectUsers + QStringLiteral(" where ftype <> '8'"), {});
}

void TSQLpdUserGroupMember::ReadFields(TPDObject *object)
{
    // The base method is not called and the ids are copied by hand, so a further column has to be
    // added here, in WriteFields and in the select list of GetSelectAllSQL.
    auto *member = static_cast<TpdUserGroupMember *>(object);
    member->SetGroupID(ReadID(QStringLiteral("group_id")));
    member->SetMemberID(ReadID(QStringLiteral("member_id")));
}

void TSQLpdUserGroupMember::WriteFields(TPDObject *object)
{
    auto *member = static_cast<TpdUserGroupMember *>(object);
    WriteID(QStringLiteral("group_id"), member->GroupID());
    WriteID(QStringLiteral("member_id"), member->MemberID());
}

void TSQLpdUserGroupMember::OpenOf(TObjectID id)
{
    OpenBound(GetSelectAllSQL() + QStringLiteral(" where group_id = :id or member_id = :id"),
              {{QStringLiteral("id"), QVariant::fromValue(id)}});
}
