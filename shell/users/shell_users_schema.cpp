// Tables of users, groups and memberships, and the built-in rows every new
// database starts with. The administrator has no password here: the first
// start asks for one (AdministratorPasswordMissing / SetAdministratorPassword).

#include "shell_register.h"
#include "../public/shell_users.h"
#include "users/shell_users_dm.h"

#include "db/db_schema.h"

namespace {

// USER_GROUPS comes first because both foreign keys of USER_GROUP_MEMBERS point to it; for the
// same reason memberships must go before the user or group they name can be deleted. Column widths
// match the sizes declared in TSQLpdUserGroup, so a change to one belongs in the other. FTYPE is
// text, which is why the mapper compares it with '8' in quotes.
const char *const UsersTables = R"sql(
CREATE TABLE USER_GROUPS (
    GROUP_ID NUMERIC(18,0) NOT NULL,
    OWNER VARCHAR(250),
    CHANGETIME TIMESTAMP,
    LOGINTIME TIMESTAMP,
    HOSTNAME VARCHAR(250),
    OSUSERNAME VARCHAR(20),
    LOCALIP VARCHAR(20),
    NAME VARCHAR(250),
    FPASSWORD VARCHAR(250),
    FTYPE VARCHAR(1),
    STATUS NUMERIC(1,0),
    DESCRIPTION VARCHAR(250),
    EMPLOYES_ID NUMERIC(18,0),
    CAN_CHANGE_PASS NUMERIC(1,0),
    SERVER_PASS VARCHAR(250),
    SERVER_LOGIN VARCHAR(32),
    CLIENTVERSION VARCHAR(32),
    CONSTRAINT PK_USER_GROUPS PRIMARY KEY (GROUP_ID)
);
CREATE INDEX USER_GROUPS_NAME ON USER_GROUPS (NAME);

CREATE TABLE USER_GROUP_MEMBERS (
    ID NUMERIC(18,0) NOT NULL,
    GROUP_ID NUMERIC(18,0),
    MEMBER_ID NUMERIC(18,0),
    CONSTRAINT PK_USER_GROUP_MEMBERS PRIMARY KEY (ID),
    CONSTRAINT FK_USER_GROUP_MEMBERS_GROUP FOREIGN KEY (GROUP_ID) REFERENCES USER_GROUPS (GROUP_ID),
    CONSTRAINT FK_USER_GROUP_MEMBERS_MEMBER FOREIGN KEY (MEMBER_ID) REFERENCES USER_GROUPS (GROUP_ID)
);
CREATE INDEX USER_GROUP_MEMBERS_GROUP ON USER_GROUP_MEMBERS (GROUP_ID);
CREATE INDEX USER_GROUP_MEMBERS_MEMBER ON USER_GROUP_MEMBERS (MEMBER_ID);
)sql";

// Negative ids set the built-in rows apart from ordinary ones. FTYPE '1' marks the two groups and
// '0' the user. The memberships follow the rows they refer to and put user -3 into groups -2 and
// -1. FPASSWORD stays null, which the empty-password branch of OpenLogin also matches.
const char *const UsersRows = R"sql(
INSERT INTO USER_GROUPS (GROUP_ID, OWNER, CHANGETIME, NAME, FTYPE, STATUS, DESCRIPTION, CAN_CHANGE_PASS)
VALUES (-1, 'ADMINISTRATOR', CURRENT_TIMESTAMP, 'EVERYONE', '1', 0, 'Все пользователи', 0);
INSERT INTO USER_GROUPS (GROUP_ID, OWNER, CHANGETIME, NAME, FTYPE, STATUS, DESCRIPTION, CAN_CHANGE_PASS)
VALUES (-2, 'ADMINISTRATOR', CURRENT_TIMESTAMP, 'ADMINISTRATORS', '1', 0, 'Администраторы', 0);
INSERT INTO USER_GROUPS (GROUP_ID, OWNER, CHANGETIME, NAME, FTYPE, STATUS, DESCRIPTION, CAN_CHANGE_PASS)
VALUES (-3, 'ADMINISTRATOR', CURRENT_TIMESTAMP, 'ADMINISTRATOR', '0', 0, 'Администратор', 1);
INSERT INTO USER_GROUP_MEMBERS (ID, GROUP_ID, MEMBER_ID) VALUES (-1, -2, -3);
INSERT INTO USER_GROUP_MEMBERS (ID, GROUP_ID, MEMBER_ID) VALUES (-2, -1, -3);
)sql";

} // namespace

void RegisterShellUsers()
{
    RegisterShellClass(TpdUserGroup::Class(), TSQLpdUserGroup::Class(), TpdUserGroup::GetClassCaption());
    RegisterShellClass(TpdUserGroupMember::Class(), TSQLpdUserGroupMember::Class(), QString());
    // Both scripts bear one name and differ by number: 200 creates the tables that the rows of 250
    // go into. The text is converted from UTF-8 because the descriptions are Cyrillic.
    RegisterSchemaScript(QStringLiteral("shell.users"), 200, QString::fromUtf8(UsersTables));
    RegisterSchemaScript(QStringLiteral("shell.users"), 250, QString::fromUtf8(UsersRows));
}
