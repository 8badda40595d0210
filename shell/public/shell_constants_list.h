#pragma once

// The system constants of the table `constants` as domain objects: one
// constant, and the list of the logged-in user's own and the common ones
// (SessionConstants). The accessors by code are in shell_session.h.

#include "fw_dm.h"
#include "fw_pdlist.h"

#include <QString>

class TpdConstants : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdConstants, TPDObject)
    Q_PROPERTY(TObjectID UserID READ UserID WRITE SetUserID)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString Value READ Value WRITE SetValue)
    Q_PROPERTY(int Indication READ Indication WRITE SetIndication)
    Q_PROPERTY(int IsEncoded READ IsEncoded WRITE SetIsEncoded)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Константы"); }

    // The common row of the code (any case), or a new unsaved common constant
    // of that code with an empty value. The caller owns it.
    static TpdConstants *CreateByKod(TDMSession *session, const QString &code);

    TObjectID UserID() const { return m_userID; }
    void SetUserID(TObjectID value) { SetIDValue(m_userID, value); }
    QString Kod() const { return m_kod; }
    void SetKod(const QString &value) { SetStringValue(m_kod, value); }
    QString Value() const { return m_value; }
    void SetValue(const QString &value) { SetStringValue(m_value, value); }
    int Indication() const { return m_indication; }
    void SetIndication(int value) { SetIntegerValue(m_indication, value); }
    int IsEncoded() const { return m_isEncoded; }
    void SetIsEncoded(int value) { SetIntegerValue(m_isEncoded, value); }
    // The value in plain form (decoded when it is stored encoded).
    QString PlainValue() const;

protected:
    TpdConstants() = default;

private:
    TObjectID m_userID;
    QString m_kod;
    QString m_value;
    int m_indication = 0;
    int m_isEncoded = 0;
};

class TpdConstantsList : public TPDList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdConstantsList, TPDList)

public:
    // The user's own rows and every common row.
    static TpdConstantsList *CreateForUser(TFWObject *session, TObjectID userID);
    // The common rows only.
    static TpdConstantsList *CreateCommon(TFWObject *session);

    TObjectID UserID() const { return m_userID; }
    TpdConstants *GetItem(int index) override { return static_cast<TpdConstants *>(TPDList::GetItem(index)); }
    TpdConstants *GetCurrent() { return static_cast<TpdConstants *>(TPDList::GetCurrent()); }

    // Positions on the first item of that code and indication (exact) and
    // returns its plain value; empty when there is none.
    QString GetValue(const QString &code, int indication);
    // Stores one constant in the session's transaction (nothing is committed):
    // an empty value or "00.00.0000" deletes it; a row another user holds
    // locked is left as it is, with a tray message.
    void SetValue(const QString &code, const QString &value, int indication, bool encoded);
    // The item of code, user and indication (exact), or null; positions on it.
    TpdConstants *Find(const QString &code, int indication, const TObjectID *userID = nullptr);

protected:
    TpdConstantsList() = default;

private:
    TObjectID m_userID;
};
