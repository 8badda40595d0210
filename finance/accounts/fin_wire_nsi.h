#pragma once

// The analytics dictionary of accounting entries: a tree in one table whose
// top-level rows name an analytics kind (usually a source table) and whose
// children are the values of that kind, each optionally mirroring a row of
// the source table.

#include "nsi/ref_nsi.h"

class TpdWireNsi : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdWireNsi, TPDObject)
    Q_PROPERTY(TObjectID ParentId READ ParentId WRITE SetParentId)
    Q_PROPERTY(TpdWireNsi *Parent READ Parent)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(TObjectID IdIn READ IdIn WRITE SetIdIn)
    Q_PROPERTY(TObjectID LinkID READ LinkID WRITE SetLinkID)
    Q_PROPERTY(int IsLinked READ IsLinked)
    Q_PROPERTY(int NotActive READ NotActive WRITE SetNotActive)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Справочники"); }
    static int GetTreeNodeID() { return 1249; }

    TObjectID ParentId() const { return ObjectIDDef(m_parent, m_parentId); }
    void SetParentId(TObjectID value) { SetRefIDValue(SyncRefID(m_parentId, m_parent), m_parent, value); }
    // The analytics kind of a value, read on first use.
    TpdWireNsi *Parent() { return GetRefObject(m_parent, m_parentId); }
    QString Kod() const { return m_kod; }
    void SetKod(const QString &value) { SetStringValue(m_kod, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &value) { SetStringValue(m_tableName, value); }
    TObjectID IdIn() const { return m_idIn; }
    void SetIdIn(TObjectID value) { SetIDValue(m_idIn, value); }
    TObjectID LinkID() const { return m_linkID; }
    void SetLinkID(TObjectID value) { SetIDValue(m_linkID, value); }
    int IsLinked() const { return m_linkID.isNull() ? 0 : 1; }
    int NotActive() const { return m_notActive; }
    void SetNotActive(int value) { SetIntegerValue(m_notActive, value); }

    QString GetDisplayText() const override { return m_name; }

protected:
    TpdWireNsi() = default;

private:
    TObjectID m_parentId;
    TpdWireNsi *m_parent = nullptr;
    QString m_kod;
    QString m_name;
    QString m_info;
    QString m_tableName;
    TObjectID m_idIn;
    TObjectID m_linkID;
    int m_notActive = 0;
};

// The dictionary's lists come from the named queries of its table; an
// empty value (QVariant()) is passed as an empty variable.
class TpdWireNsiList : public TTypedPDList<TpdWireNsi>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdWireNsiList, TPDList)

public:
    // The analytics kinds (top-level rows).
    static TpdWireNsiList *CreateParentList(TFWObject *owner);
    // The active values of a kind, given by identifier or by its table name.
    static TpdWireNsiList *CreateByParentIdActive(TFWObject *owner, const QVariant &parentId,
                                                  const QVariant &parentTableName);
    // The kinds the analytics slots of an entry account name.
    static TpdWireNsiList *CreateParentListByBalanceArticle(TFWObject *owner, const QVariant &articleId);
    // Every value of a kind.
    static TpdWireNsiList *CreateByParentId(TFWObject *owner, const QVariant &parentId);
    // Values of one kind whose name or code contains the typed text.
    static TpdWireNsiList *CreateLikeNameKod(TFWObject *owner, const QString &name, const QVariant &parentId,
                                             const QVariant &parentTableName);

protected:
    TpdWireNsiList() = default;
};

class TdmWireNsi : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmWireNsi)

public:
    QString GetTableName() override { return QStringLiteral("wire_nsi"); }
    QString GetIDFieldName() override { return QStringLiteral("wire_nsi_id"); }

protected:
    explicit TdmWireNsi(TDMSession *session);
};

// An identifier given as text or number as a bound value; empty stays empty.
QVariant OptionalIDValue(const QVariant &value);

void RegisterWireNsi();
