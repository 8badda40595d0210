/*
 * Stores an internal message and then its recipients, all in the job session. The addressee is
 * loaded first, since its type and members decide who gets a row. An unknown addressee still
 * leaves a message row, but no recipients.
 */
#include "flow_messages.h"

#include "flow_pd_update.h"
#include "fw_ptr.h"
#include "shell_session.h"

namespace {

void AddRecipient(TDMSession *session, TObjectID message, TObjectID user)
{
    TFWPtr<TpdKorvelMessageRecipient> row(TFWObject::Create<TpdKorvelMessageRecipient>(session));
    row->SetKorvelMessageId(message);
    row->SetUserRecipientId(user);
    row->Save();
}

} // namespace

void SendKorvelMessage(const QString &title, const QString &text, int kind, int sign, TDateTime receiveDate,
                       TObjectID addresseeID)
{
    TDMSession *session = KorvelJobSession();
    TFWPtr<TpdUserGroup> addressee(TFWObject::Create<TpdUserGroup>(session));
    addressee->Load(addresseeID);
    // An addressee that Load did not find has no id, which is how a missing user or group is told
    // from a real one.
    const bool known = addressee->HasID();

    TFWPtr<TpdKorvelMessage> message(TFWObject::Create<TpdKorvelMessage>(session));
    message->SetDatReceive(receiveDate);
    message->SetDat(TDateTime::Now());
    message->SetInfo(title);
    message->SetContent(text);
    message->SetUserGetId(known ? addressee->GetID() : TObjectID::fromInt(-1));
    message->SetGtype(kind);
    message->SetSign(sign);
    // Saved before any recipient, because each recipient row stores this message's id.
    message->Save();
    if (!known)
        return;

    TpdUserGroupList *members = addressee->Members();
    for (int i = 0; i < members->GetCount(); ++i) {
        TpdUserGroup *member = members->GetItem(i);
        if (!member->IsGroup() && !member->IsDeleted())
            AddRecipient(session, message->GetID(), member->GetID());
    }
    if (!addressee->IsGroup() && !addressee->IsDeleted())
        AddRecipient(session, message->GetID(), addressee->GetID());
}
