/*
 * Stores messages with one recipient row per reader and brings unread ones to the logged-in user
 * one at a time. SendKorvelMessage saves the message and then its rows through
 * AddMessageRecipient. ShowNextUserMessage queries the user's rows, passes the first to the
 * installed notice handler, remembers it in a process-wide slot and stamps it as read;
 * UserMessageNoticeClicked stamps the remembered row again, clears the slot and moves on to the
 * next. The recipient's Save derives the row's owner from the reading date, so code that marks a
 * row read only sets Dat. The mappers tie the classes to the tables created by the script, and
 * their sizes have to agree.
 */
#include "users/shell_messages.h"

#include "db/db_schema.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "session/shell_constants.h"
#include "shell_register.h"
#include "session/shell_state.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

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

CREATE TABLE USER_MESSAGE (
    USER_MESSAGE_ID NUMERIC(18,0) NOT NULL,
    USER_NAME VARCHAR(250),
    INFO VARCHAR(100),
    CONTENT VARCHAR(250),
    GTYPE NUMERIC(1,0),
    OWNER VARCHAR(250),
    CHANGETIME TIMESTAMP,
    CONSTRAINT PK_USER_MESSAGE PRIMARY KEY (USER_MESSAGE_ID)
);
)sql";

// The function-local static is built on first use, so it is ready whatever the start-up order.
// Returning a reference lets the setter assign to it; until then the handler is empty and must be
// tested before a call.
TMessageNoticeHandler &NoticeHandler()
{
    static TMessageNoticeHandler handler;
    return handler;
}

// Holds the identifier of a recipient row, not of a message. ShowNextUserMessage fills it and
// UserMessageNoticeClicked empties it.
TObjectID &PendingSlot()
{
    static TObjectID pending;
    return pending;
}

// For callers that cannot go on without the service session. ShowNextUserMessage asks
// ServiceSession directly instead, because there a missing session just means nothing to show.
TDMSession *JobSession()
{
    TDMSession *session = ServiceSession();
    if (!session)
        throw Exception(QStringLiteral("Не открыта сессия для выполнения заданий"));
    return session;
}

} // namespace

// Dat stays unset, so the new row counts as unread and Save gives it an empty owner. The message
// must already be stored, as the row refers to it by foreign key. No transaction is opened or
// committed here.
void AddMessageRecipient(TDMSession *session, TObjectID message, TObjectID user)
{
    TFWPtr<TpdKorvelMessageRecipient> row(TFWObject::Create<TpdKorvelMessageRecipient>(session));
    row->SetKorvelMessageId(message);
    row->SetUserRecipientId(user);
    row->Save();
}

void SendKorvelMessage(const QString &title, const QString &text, int kind, int sign, TDateTime receiveDate,
                       TObjectID addresseeID)
{
    TDMSession *session = JobSession();
    TFWPtr<TpdUserGroup> addressee(TFWObject::Create<TpdUserGroup>(session));
    addressee->Load(addresseeID);
    // Load is followed by a test of the identifier: an addressee that was not found has none, and
    // then no recipient rows are written.
    const bool known = addressee->HasID();

    TFWPtr<TpdKorvelMessage> message(TFWObject::Create<TpdKorvelMessage>(session));
    message->SetDatReceive(receiveDate);
    message->SetDat(TDateTime::Now());
    message->SetInfo(title);
    message->SetContent(text);
    message->SetUserGetId(known ? addressee->GetID() : TObjectID::fromInt(-1));
    message->SetGtype(kind);
    message->SetSign(sign);
    // The message is saved before any recipient row, because those rows need its identifier and
    // the foreign key needs its record.
    message->Save();
    if (!known)
        return;

    // Only direct members that are users and not deleted get a row; a nested group is skipped, not
    // expanded. A group of two active users, one deleted user and one subgroup yields two rows.
    TpdUserGroupList *members = addressee->Members();
    for (int i = 0; i < members->GetCount(); ++i) {
        TpdUserGroup *member = members->GetItem(i);
        if (!member->IsGroup() && !member->IsDeleted())
            AddMessageRecipient(session, message->GetID(), member->GetID());
    }
    // Covers an addressee who is a single user; a group never gets a row of its own.
    if (!addressee->IsGroup() && !addressee->IsDeleted())
        AddMessageRecipient(session, message->GetID(), addressee->GetID());
}

// Replaces the previous handler. Passing an empty one turns the notices off, since it is tested
// before each call.
void SetMessageNoticeHandler(TMessageNoticeHandler handler)
{
    NoticeHandler() = std::move(handler);
}

TObjectID PendingUserMessage()
{
    return PendingSlot();
}

// Returns true on each path, also when nobody is logged in or nothing is unread, so the result
// does not tell whether a notice was shown.
bool ShowNextUserMessage()
{
    TDMSession *session = ServiceSession();
    if (!session || !SessionUser())
        return true;
    // Declared outside the block because it outlives the query: the block destroys the query
    // before the row is loaded, locked and saved below.
    TObjectID recipientID;
    {
        const QVariantList names{QStringLiteral("UserID")};
        const QVariantList values{QVariant(qlonglong(SessionUser()->GetID().toInt()))};
        TSQLParams params;
        params.SetValue(QStringLiteral("UserID"), values.constFirst());
        const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
        OpenClassSQLFile(session, &TpdKorvelMessageRecipient::Class(), query.get(), values, names,
                         QStringLiteral("FindMessage"), &params);
        // The first row is the message to show, and the remaining ones are only counted. Its
        // fields are read before the counting loop, which leaves the query at its end.
        query->First();
        if (query->Eof())
            return true;
        QString text = query->FieldByName(QStringLiteral("content"))->AsString();
        // The title follows the text in brackets: content "Готово" with info "Отчёт" gives "Готово
        // (Отчёт)". A null title adds no brackets.
        if (!query->FieldByName(QStringLiteral("info"))->IsNull())
            text += QStringLiteral(" (") + query->FieldByName(QStringLiteral("info"))->AsString() + QLatin1Char(')');
        const TDateTime dat = query->FieldByName(QStringLiteral("dat"))->AsDateTime();
        // A message without a date is announced with the current time.
        const TDateTime date = dat.value() > 0 ? dat : TDateTime::Now();
        recipientID = TObjectID::fromInt(query->FieldByName(QStringLiteral("ID"))->AsVariant().toLongLong());
        const int kind = query->FieldByName(QStringLiteral("gtype"))->AsInteger();
        // The count includes the message being shown, so three unread rows give "(всего 3):".
        int count = 0;
        for (; !query->Eof(); query->Next())
            ++count;
        query->Close();
        // Set before the handler runs, so that a click arriving while the notice is being shown
        // already finds its row.
        PendingSlot() = recipientID;
        if (NoticeHandler())
            NoticeHandler()(QStringLiteral("(всего ") + QString::number(count) + QStringLiteral("):"), text, kind,
                            date);
    }
    // The message counts as read once shown; a row another user holds stays
    // unread.
    try {
        // The row is loaded afresh, as it may have gone since the query. Errors in this block are
        // swallowed: the notice is already on screen, and a row that failed to save remains unread
        // and can come up again.
        TFWPtr<TpdKorvelMessageRecipient> row(TFWObject::Create<TpdKorvelMessageRecipient>(session));
        row->Load(recipientID);
        if (row->HasID() && row->Lock() == 0) {
            TTransactionGuard transaction(session);
            // Setting Dat is what marks the row read; Save then enters the logged-in user's name
            // as owner.
            row->SetDat(TDateTime::Now());
            row->Save();
            transaction.Commit();
        }
    } catch (const EAbort &) {
    } catch (const Exception &) {}
    return true;
}

void UserMessageNoticeClicked()
{
    // With nothing pending, the click goes straight to looking for the next message.
    if (!PendingSlot().isNull()) {
        TDMSession *session = JobSession();
        TFWPtr<TpdKorvelMessageRecipient> row(TFWObject::Create<TpdKorvelMessageRecipient>(session));
        row->Load(PendingSlot());
        // A row deleted since its notice is not saved, only forgotten.
        if (row->HasID()) {
            TTransactionGuard transaction(session);
            // An empty working date would mark the message unread again.
            const TDateTime workDate = SessionConstants() ? GetDateWork() : TDateTime();
            // This replaces the time stamped when the notice was shown. The working date is used
            // if the session constants exist and it is above zero, otherwise the current time.
            row->SetDat(workDate.value() > 0 ? workDate : TDateTime::Now());
            row->Save();
            transaction.Commit();
        }
        // Cleared only after the commit, so an exception above keeps the row pending for another
        // click. It must also precede the next call, which may store a new identifier.
        PendingSlot() = TObjectID();
    }
    ShowNextUserMessage();
}

// The owner is recomputed only for a modified row, and before the base Save so that it goes into
// the same write. A date above the empty one with a user logged in gives his name; otherwise the
// owner is emptied, so clearing Dat also clears the reader.
void TpdKorvelMessageRecipient::Save()
{
    if (GetModified()) {
        TpdUserGroup *reader = SessionUser();
        SetOwner(Dat() > TDateTime() && reader ? reader->Name() : QString());
    }
    TPDObject::Save();
}

// Sizes repeat the widths in the CREATE TABLE text, such as 2000 for Content, and have to change
// with it. Where no column is named, as for Info or Dat, property and column differ only in case.
// UserGetId names user_groups, the table its foreign key points to.
TdmKorvelMessage::TdmKorvelMessage(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    const QMetaObject *pd = &TpdKorvelMessage::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("DatProc"), 0, 0, QString(), QStringLiteral("dat_proc"));
    CreateSyncedParam(pd, QStringLiteral("FilePath"), 0, 250, QString(), QStringLiteral("file_path"));
    CreateSyncedParam(pd, QStringLiteral("Sign"), 0, 9, QString(), QStringLiteral("sign"));
    CreateSyncedParam(pd, QStringLiteral("UserGetId"), 0, 0, QStringLiteral("user_groups"),
                      QStringLiteral("user_get_id"));
    CreateSyncedParam(pd, QStringLiteral("DatReceive"), 0, 0, QString(), QStringLiteral("dat_receive"));
    CreateSyncedParam(pd, QStringLiteral("StatusId"), 0, 0, QString(), QStringLiteral("status_id"));
    CreateSyncedParam(pd, QStringLiteral("Content"), 0, 2000);
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("Gtype"), 0, 9, QString(), QStringLiteral("gtype"));
    CreateSyncedParam(pd, QStringLiteral("Dat"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
}

// The two identifiers name the tables of the row's foreign keys: user_groups for the reader and
// korvel_message for the message.
TdmKorvelMessageRecipient::TdmKorvelMessageRecipient(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    const QMetaObject *pd = &TpdKorvelMessageRecipient::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("UserRecipientId"), 0, 0, QStringLiteral("user_groups"),
                      QStringLiteral("user_recipient_id"));
    CreateSyncedParam(pd, QStringLiteral("DatProc"), 0, 0, QString(), QStringLiteral("dat_proc"));
    CreateSyncedParam(pd, QStringLiteral("Dat"));
    CreateSyncedParam(pd, QStringLiteral("KorvelMessageId"), 0, 0, QStringLiteral("korvel_message"),
                      QStringLiteral("korvel_message_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
}

// The limits here are tighter than for KORVEL_MESSAGE: 250 characters of content, 100 of title and
// a single digit for Gtype. The user is held by name, so no parameter names a referenced table.
TdmUserMessage::TdmUserMessage(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    const QMetaObject *pd = &TpdUserMessage::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("UserName"), 0, 250, QString(), QStringLiteral("user_name"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 100);
    CreateSyncedParam(pd, QStringLiteral("Content"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("Gtype"), 0, 1, QString(), QStringLiteral("gtype"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
}

// Pairs each data class with the mapper that stores it; a new message class needs a pair here and
// a table in the script.
void RegisterShellMessages()
{
    RegisterShellClass(TpdKorvelMessage::Class(), TdmKorvelMessage::Class(), TpdKorvelMessage::GetClassCaption());
    RegisterShellClass(TpdKorvelMessageRecipient::Class(), TdmKorvelMessageRecipient::Class(),
                       TpdKorvelMessageRecipient::GetClassCaption());
    RegisterShellClass(TpdUserMessage::Class(), TdmUserMessage::Class(), TpdUserMessage::GetClassCaption());
    // Within the script KORVEL_MESSAGE comes before KORVEL_MESSAGE_RECIPIENT, whose foreign key
    // refers to it; swapping them would make the second table's creation fail.
    RegisterSchemaScript(QStringLiteral("shell.messages"), 220, QString::fromUtf8(MessageTables));
}
