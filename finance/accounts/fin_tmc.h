#pragma once

// Goods and valuables: a tree of folders and items with an article number,
// a unit of measure, a ledger account and the average-cost flag, which a
// folder passes down to its subtree.

#include "accounts/fin_balance_article.h"
#include "units/ref_units.h"

class TpdTmc : public TpdObjectParented
{
    Q_GADGET
    FW_PD_CLASS(TpdTmc, TpdObjectParented)
    Q_PROPERTY(QString Num READ Num WRITE SetNum)
    Q_PROPERTY(QString ShortName READ ShortName WRITE SetShortName)
    Q_PROPERTY(TObjectID EdizId READ EdizId WRITE SetEdizId)
    Q_PROPERTY(TpdEDIZ *Ediz READ Ediz)
    Q_PROPERTY(QString EdizName READ EdizName)
    Q_PROPERTY(TObjectID BalanceArticleID READ BalanceArticleID WRITE SetBalanceArticleID)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(QString AverageCost READ AverageCost WRITE SetAverageCost)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("ТМЦ"); }
    static int GetTreeNodeID() { return 6045; }

    QString Num() const { return m_num; }
    void SetNum(const QString &value) { SetStringValue(m_num, value); }
    QString ShortName() const { return m_shortName; }
    void SetShortName(const QString &value) { SetStringValue(m_shortName, value); }
    TObjectID EdizId() const { return ObjectIDDef(m_ediz, m_edizId); }
    void SetEdizId(TObjectID value) { SetRefIDValue(SyncRefID(m_edizId, m_ediz), m_ediz, value); }
    TpdEDIZ *Ediz() { return GetRefObject(m_ediz, m_edizId); }
    // The unit's identifier (0 for none).
    void SetEdiz(TpdEDIZ *unit) { SetEdizId(unit ? unit->GetID() : TObjectID()); }
    QString EdizName() { return EdizId().isNull() ? QString() : Ediz()->NameShort(); }
    TObjectID BalanceArticleID() const { return ObjectIDDef(m_article, m_articleId); }
    void SetBalanceArticleID(TObjectID value) { SetRefIDValue(SyncRefID(m_articleId, m_article), m_article, value); }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_article, m_articleId); }
    QString AverageCost() const { return m_averageCost; }
    // On an idle object whose rule allows it, the subtree follows.
    void SetAverageCost(const QString &value);
    // A move on an idle object takes the new parent's flag.
    void SetParentId(TObjectID value) override;

    QVariant GetKeyValue() const override { return m_num; }
    void SetKeyValue(const QVariant &value) override { SetNum(Variant::ToString(value)); }
    // The row of exactly that article number.
    bool LoadByKeyValue(const QVariant &value) override;
    QString GetKodFieldName() const override { return QStringLiteral("Num"); }
    QString GetDisplayText() const override { return Name(); }

    // Not for an item; for a folder with children only for a member of the
    // group "ADMINISTRATORS".
    bool CanPropagateAverageCost();
    // Each child takes the folder's flag and is saved.
    void PropagateAverageCost();

protected:
    TpdTmc() = default;

private:
    QString m_num;
    QString m_shortName;
    TObjectID m_edizId;
    TpdEDIZ *m_ediz = nullptr;
    TObjectID m_articleId;
    TpdBalanceArticle *m_article = nullptr;
    QString m_averageCost;
};

class TpdTmcList : public TTypedPDList<TpdTmc, TpdObjectParentedList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTmcList, TpdObjectParentedList)

protected:
    TpdTmcList() = default;
};

class IDMTmc
{
public:
    virtual ~IDMTmc() = default;
    virtual void SelectByNum(const QString &num) = 0;
};

class TdmTmc : public TSQLObject3, public IDMObjectParented, public IDMTmc
{
    Q_GADGET
    FW_DM_CLASS(TdmTmc)

public:
    QString GetTableName() override { return QStringLiteral("tmc"); }
    QString GetIDFieldName() override { return QStringLiteral("tmc_id"); }
    void SelectChildren(const QString &condition, TObjectID parentId) override;
    void SelectGroups(const QString &condition) override;
    void SelectByNum(const QString &num) override;

protected:
    explicit TdmTmc(TDMSession *session);
};

void RegisterTmc();
