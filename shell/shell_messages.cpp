/*
 * Stores messages and their recipients: the SQL for two tables, a mapper for each that ties object
 * properties to columns, and the registration of both. A recipient row refers to its message, so
 * the script creates the message table first. The sizes 250, 2000 and 9 in the mappers repeat
 * those of the SQL columns, so change both together.
 */
#include "shell_messages.h"

#include "db/db_schema.h"
#include "shell_register.h"
#include "shell_state.h"

namespace {

// After the users' tables, which both refer to.
const char *const MessageTables = R"sql(
CREATE TABLE KORVEL_MESSAGE (
    KORVEL_MESSAGE_ID NUMERIC(18,0) NOT NULL,
    DAT_PROC TIMESTAMP,
    FILE_PATH VARCHAR(250),
    SIGN NUMERIC(9,0),
    USER_GET_ID NUMERIC(18,0),
    DAT_RECEIVE TIMESTAMP,
    STATUS_ID NUMERIC(18,0),
    CONTENT VARCHAR(2000),
    INFO VARCHAR(250),
    GTYPE NUMERIC(9,0),
    DAT TIMESTAMP,
    OWNER VARCHAR(250),
    CHANGETIME TIMESTAMP,
    CONSTRAINT PK_KORVEL_MESSAGE PRIMARY KEY (KORVEL_MESSAGE_ID),
    CONSTRAINT FK_KORVEL_MESSAGE_USER FOREIGN KEY (USER_GET_ID) REFERENCES USER_GROUPS (GROUP_ID)
);

CREATE TABLE KORVEL_MESSAGE_RECIPIENT (
    KORVEL_MESSAGE_RECIPIENT_ID NUMERIC(18,0) NOT NULL,
    USER_RECIPIENT_ID NUMERIC(18,0),
    DAT_PROC TIMESTAMP,
    DAT TIMESTAMP,
    KORVEL_MESSAGE_ID NUMERIC(18,0),
    OWNER VARCHAR(250),
    CHANGETIME TIMESTAMP,
    CONSTRAINT PK_KORVEL_MSG_RECIPIENT PRIMARY KEY (KORVEL_MESSAGE_RECIPIENT_ID),
    CONSTRAINT FK_KORVEL_MSG_RCP_USER FOREIGN KEY (USER_RECIPIENT_ID) REFERENCES USER_GROUPS (GROUP_ID),
    CONSTRAINT FK_KORVEL_MSG_RCP_MSG FOREIGN KEY (KORVEL_MESSAGE_ID) REFERENCES KORVEL_MESSAGE (KORVEL_MESSAGE_ID)
);
CREATE INDEX KORVEL_MSG_RCP_USER ON KORVEL_MESSAGE_RECIPIENT (USER_RECIPIENT_ID);
)sql";

} // namespace

// The owner of a modified record is worked out anew on each save: the logged-in user's name if Dat
// is later than the default date, otherwise an empty text. Clearing Dat therefore clears the owner
// too, and so does saving with nobody logged in. An unmodified record keeps the owner it has.
void TpdKorvelMessageRecipient::Save()
{
    if (GetModified()) {
        TpdUserGroup *reader = SessionUser();
        SetOwner(Dat() > TDateTime() && reader ? reader->Name() : QString());
    }
    TPDObject::Save();
}

TdmKorvelMessage::TdmKorvelMessage(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    const QMetaObject *pd = &TpdKorvelMessage::staticMetaObject;
    // The last argument is the column name, needed here because DatProc and dat_proc differ by
    // more than case. Calls that leave it out, such as the one for ChangeTime, have a column
    // spelled like the property.
    CreateSyncedParam(pd, QStringLiteral("DatProc"), 0, 0, QString(), QStringLiteral("dat_proc"));
    CreateSyncedParam(pd, QStringLiteral("FilePath"), 0, 250, QString(), QStringLiteral("file_path"));
    CreateSyncedParam(pd, QStringLiteral("Sign"), 0, 9, QString(), QStringLiteral("sign"));
    // The table name matches the target of the foreign key on USER_GET_ID in the script.
    CreateSyncedParam(pd, QStringLiteral("UserGetId"), 0, 0, QStringLiteral("user_groups"),
                      QStringLiteral("user_get_id"));
    CreateSyncedParam(pd, QStringLiteral("DatReceive"), 0, 0, QString(), QStringLiteral("dat_receive"));
    // No table is named here, just as the script puts no foreign key on STATUS_ID.
    CreateSyncedParam(pd, QStringLiteral("StatusId"), 0, 0, QString(), QStringLiteral("status_id"));
    CreateSyncedParam(pd, QStringLiteral("Content"), 0, 2000);
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("Gtype"), 0, 9, QString(), QStringLiteral("gtype"));
    CreateSyncedParam(pd, QStringLiteral("Dat"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
}

TdmKorvelMessageRecipient::TdmKorvelMessageRecipient(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    const QMetaObject *pd = &TpdKorvelMessageRecipient::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("UserRecipientId"), 0, 0, QStringLiteral("user_groups"),
                      QStringLiteral("user_recipient_id"));
    CreateSyncedParam(pd, QStringLiteral("DatProc"), 0, 0, QString(), QStringLiteral("dat_proc"));
    CreateSyncedParam(pd, QStringLiteral("Dat"));
    // Links the recipient to its message, the same reference as FK_KORVEL_MSG_RCP_MSG.
    CreateSyncedParam(pd, QStringLiteral("KorvelMessageId"), 0, 0, QStringLiteral("korvel_message"),
                      QStringLiteral("korvel_message_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
}

void RegisterShellMessages()
{
    RegisterShellClass(TpdKorvelMessage::Class(), TdmKorvelMessage::Class(), TpdKorvelMessage::GetClassCaption());
    RegisterShellClass(TpdKorvelMessageRecipient::Class(), TdmKorvelMessageRecipient::Class(),
                       TpdKorvelMessageRecipient::GetClassCaption());
    RegisterSchemaScript(QStringLiteral("shell.messages"), 220, QString::fromUtf8(MessageTables));
}
