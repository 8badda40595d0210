#pragma once

// Links between local reference-book records and the records of the outside
// tour operator's books, so that a synchronisation run recognises what it
// has already matched. A link is written once and never changed.

#include "nsi/ref_nsi.h"

class TpdSysNsi : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdSysNsi, TpdBaseNsi)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(TObjectID IdLocal READ IdLocal WRITE SetIdLocal)
    Q_PROPERTY(TObjectID IdZaf READ IdZaf WRITE SetIdZaf)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Синхронизация справочников"); }

    // The local book's word, upper-case ("COUNTRY").
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &value) { SetStringValue(m_tableName, value); }
    TObjectID IdLocal() const { return m_idLocal; }
    void SetIdLocal(TObjectID value) { SetIDValue(m_idLocal, value); }
    TObjectID IdZaf() const { return m_idZaf; }
    void SetIdZaf(TObjectID value) { SetIDValue(m_idZaf, value); }

protected:
    TpdSysNsi() = default;

private:
    QString m_tableName;
    TObjectID m_idLocal;
    TObjectID m_idZaf;
};

class TpdSysNsiList : public TTypedPDList<TpdSysNsi>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdSysNsiList, TPDList)

public:
    // The links of one local book.
    static TpdSysNsiList *CreateByTableName(TFWObject *owner, const QString &tableName);

    // The link of the outside identifier; null when the record is unmatched.
    TpdSysNsi *FindByIdZaf(TObjectID idZaf);
    // Appends and saves at once the link of an outside record to a local one;
    // an outside record already linked keeps its link as it is.
    TpdSysNsi *AddLink(const QString &tableName, TObjectID idZaf, TObjectID idLocal);

protected:
    TpdSysNsiList() = default;
};

class TDmSyncNsi : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TDmSyncNsi)

protected:
    explicit TDmSyncNsi(TDMSession *session);
};

// The class, its mapper and the table. Safe to call again.
void RegisterSyncNsi();
