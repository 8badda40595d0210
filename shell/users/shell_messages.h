#pragma once

// Internal messages: one row of korvel_message, addressed to a user or a
// group, and one korvel_message_recipient row for every user who is to read
// it, which records when he read it.

#include "fw_typed_pdlist.h"
#include "../public/shell_korvel_message.h"
#include "../public/shell_session.h"
#include "../public/shell_users.h"
#include "sql/sql_checked_mapper.h"
#include "sql/sql_object3.h"

#include <functional>

class TpdKorvelMessageRecipient : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdKorvelMessageRecipient, TPDObject)
    Q_PROPERTY(TObjectID UserRecipientId READ UserRecipientId WRITE SetUserRecipientId)
    Q_PROPERTY(TpdUserGroup *UserRecipient READ UserRecipient)
    Q_PROPERTY(TDateTime DatProc READ DatProc WRITE SetDatProc)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TObjectID KorvelMessageId READ KorvelMessageId WRITE SetKorvelMessageId)
    Q_PROPERTY(TpdKorvelMessage *KorvelMessage READ KorvelMessage)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Сообщения для пользователя"); }

    TObjectID UserRecipientId() const { return m_userRecipient ? m_userRecipient->GetID() : m_userRecipientId; }
    void SetUserRecipientId(TObjectID value) { SetRefIDValue(m_userRecipientId, m_userRecipient, value); }
    TpdUserGroup *UserRecipient() { return GetRefObject(m_userRecipient, m_userRecipientId); }
    TDateTime DatProc() const { return m_datProc; }
    void SetDatProc(TDateTime value) { SetDateTimeValue(m_datProc, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    TObjectID KorvelMessageId() const { return m_korvelMessage ? m_korvelMessage->GetID() : m_korvelMessageId; }
    void SetKorvelMessageId(TObjectID value) { SetRefIDValue(m_korvelMessageId, m_korvelMessage, value); }
    TpdKorvelMessage *KorvelMessage() { return GetRefObject(m_korvelMessage, m_korvelMessageId); }

    // The owner of a row is its reader: the logged-in user once the row is
    // read (Dat set), nobody while it is unread.
    bool KeepOwner() const override { return true; }
    void Save() override;

protected:
    TpdKorvelMessageRecipient() = default;

private:
    TpdUserGroup *m_userRecipient = nullptr;
    TpdKorvelMessage *m_korvelMessage = nullptr;
    TObjectID m_userRecipientId;
    TDateTime m_datProc;
    TDateTime m_dat;
    TObjectID m_korvelMessageId;
};

class TpdKorvelMessageRecipientList : public TTypedPDList<TpdKorvelMessageRecipient>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdKorvelMessageRecipientList, TPDList)

protected:
    TpdKorvelMessageRecipientList() = default;
};

// A plain message for a user by name.
class TpdUserMessage : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdUserMessage, TPDObject)
    Q_PROPERTY(QString UserName READ UserName WRITE SetUserName)
    Q_PROPERTY(QString Content READ Content WRITE SetContent)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(int Gtype READ Gtype WRITE SetGtype)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Сообщения пользователю"); }

    QString UserName() const { return m_userName; }
    void SetUserName(const QString &value) { SetStringValue(m_userName, value); }
    QString Content() const { return m_content; }
    void SetContent(const QString &value) { SetStringValue(m_content, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    int Gtype() const { return m_gtype; }
    void SetGtype(int value) { SetIntegerValue(m_gtype, value); }

protected:
    TpdUserMessage() = default;

private:
    QString m_userName;
    QString m_content;
    QString m_info;
    int m_gtype = 0;
};

class TdmKorvelMessage : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TdmKorvelMessage)

public:
    QString GetTableName() override { return QStringLiteral("korvel_message"); }
    QString GetIDFieldName() override { return QStringLiteral("korvel_message_id"); }

protected:
    explicit TdmKorvelMessage(TDMSession *session);
};

class TdmKorvelMessageRecipient : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TdmKorvelMessageRecipient)

public:
    QString GetTableName() override { return QStringLiteral("korvel_message_recipient"); }
    QString GetIDFieldName() override { return QStringLiteral("korvel_message_recipient_id"); }

protected:
    explicit TdmKorvelMessageRecipient(TDMSession *session);
};

class TdmUserMessage : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TdmUserMessage)

public:
    QString GetTableName() override { return QStringLiteral("user_message"); }
    QString GetIDFieldName() override { return QStringLiteral("user_message_id"); }

protected:
    explicit TdmUserMessage(TDMSession *session);
};

// The classes, their mappers and the tables a new database gets.
void RegisterShellMessages();

// One recipient row of the message for the user, saved in the session.
void AddMessageRecipient(TDMSession *session, TObjectID message, TObjectID user);

// The main window's notice of a user message: the count text, the text, the
// message kind (0 information, 1 error, 2 warning, 3 other) and its date.
using TMessageNoticeHandler =
    std::function<void(const QString &countText, const QString &text, int kind, TDateTime date)>;
void SetMessageNoticeHandler(TMessageNoticeHandler handler);

// The recipient row of the message last shown in a notice; 0 when none.
TObjectID PendingUserMessage();
// The click on a message notice: the pending row is read on the working date
// (committed in the job session), forgotten, and the next unread message shown.
void UserMessageNoticeClicked();
