/*
 * Defines the domain object of one internal message and the typed list that holds such objects.
 * Its setters do not assign fields directly but hand field and new value to a base-class helper
 * that fits the type. The addressee is the one value kept twice, as an identifier and as an object
 * pointer, and its accessors treat the two as a pair.
 */
#pragma once

// An internal message: one row of korvel_message, addressed to a user or a
// group. Its recipients' rows and the sending are the shell's.

#include "fw_typed_pdlist.h"
#include "shell_users.h"

class TpdKorvelMessage : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdKorvelMessage, TPDObject)
    Q_PROPERTY(TDateTime DatProc READ DatProc WRITE SetDatProc)
    Q_PROPERTY(QString FilePath READ FilePath WRITE SetFilePath)
    Q_PROPERTY(int Sign READ Sign WRITE SetSign)
    Q_PROPERTY(TObjectID UserGetId READ UserGetId WRITE SetUserGetId)
    Q_PROPERTY(TpdUserGroup *UserGet READ UserGet)
    Q_PROPERTY(TDateTime DatReceive READ DatReceive WRITE SetDatReceive)
    Q_PROPERTY(TObjectID StatusId READ StatusId WRITE SetStatusId)
    Q_PROPERTY(QString Content READ Content WRITE SetContent)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(int Gtype READ Gtype WRITE SetGtype)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)

public:
    // Adds its own mark to the inherited text, so the result carries the revisions of the whole
    // chain.
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Сообщения"); }

    TDateTime DatProc() const { return m_datProc; }
    void SetDatProc(TDateTime value) { SetDateTimeValue(m_datProc, value); }
    QString FilePath() const { return m_filePath; }
    void SetFilePath(const QString &value) { SetStringValue(m_filePath, value); }
    int Sign() const { return m_sign; }
    void SetSign(int value) { SetIntegerValue(m_sign, value); }
    // Once the addressee object is there, its own identifier is the answer; m_userGetId counts
    // only while the pointer is null.
    TObjectID UserGetId() const { return m_userGet ? m_userGet->GetID() : m_userGetId; }
    // Hands over both the identifier and the pointer. Setting m_userGetId alone would leave
    // UserGetId() answering with the old object's identifier.
    void SetUserGetId(TObjectID value) { SetRefIDValue(m_userGetId, m_userGet, value); }
    // The property has no WRITE, so the addressee is changed through UserGetId.
    TpdUserGroup *UserGet() { return GetRefObject(m_userGet, m_userGetId); }
    TDateTime DatReceive() const { return m_datReceive; }
    void SetDatReceive(TDateTime value) { SetDateTimeValue(m_datReceive, value); }
    TObjectID StatusId() const { return m_statusId; }
    void SetStatusId(TObjectID value) { SetIDValue(m_statusId, value); }
    QString Content() const { return m_content; }
    void SetContent(const QString &value) { SetStringValue(m_content, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    int Gtype() const { return m_gtype; }
    void SetGtype(int value) { SetIntegerValue(m_gtype, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }

protected:
    // Protected, so outside code cannot construct a message directly.
    TpdKorvelMessage() = default;

private:
    TpdUserGroup *m_userGet = nullptr;
    // Plain integers need the explicit 0, or they would start undefined.
    int m_sign = 0;
    int m_gtype = 0;
    TDateTime m_datProc;
    QString m_filePath;
    TObjectID m_userGetId;
    TDateTime m_datReceive;
    TObjectID m_statusId;
    QString m_content;
    QString m_info;
    TDateTime m_dat;
};

// The item type comes from the template argument, while the class macro names TPDList as the
// parent.
class TpdKorvelMessageList : public TTypedPDList<TpdKorvelMessage>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdKorvelMessageList, TPDList)

protected:
    TpdKorvelMessageList() = default;
};
