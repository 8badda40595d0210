#pragma once

// A ledger account bound to a task-tree number: a list or report opened from
// that node shows only the bound accounts. The same table binds financial
// articles to a filtering article; those columns belong to the article finders.

#include "accounts/fin_balance_article.h"

class TpdConnectedFilter : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdConnectedFilter, TPDObject)
    Q_PROPERTY(TObjectID ArticleId READ ArticleId WRITE SetArticleId)
    Q_PROPERTY(int NumTree READ NumTree WRITE SetNumTree)
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString Kod READ Kod)
    Q_PROPERTY(QString TypeBalName READ TypeBalName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("!"); }

    TObjectID ArticleId() const { return ObjectIDDef(m_article, m_articleId); }
    void SetArticleId(TObjectID value) { SetRefIDValue(SyncRefID(m_articleId, m_article), m_article, value); }
    TpdBalanceArticle *Article() { return GetRefObject(m_article, m_articleId); }
    // The account's identifier, 0 for none.
    void SetArticle(TpdBalanceArticle *account) { SetArticleId(account ? account->GetID() : TObjectID()); }
    int NumTree() const { return m_numTree; }
    void SetNumTree(int value) { SetIntegerValue(m_numTree, value); }

    // The account's texts; empty when there is none or its row is gone.
    QString Name();
    QString Kod();
    QString TypeBalName();

protected:
    TpdConnectedFilter() = default;

private:
    // The bound account while it exists, otherwise null.
    TpdBalanceArticle *ExistingArticle();

    TObjectID m_articleId;
    TpdBalanceArticle *m_article = nullptr;
    int m_numTree = 0;
};

class TpdConnectedFilterList : public TTypedPDList<TpdConnectedFilter>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdConnectedFilterList, TPDList)

public:
    // The accounts bound to one task-tree number.
    static TpdConnectedFilterList *CreateByNumTree(TFWObject *owner, int numTree);

protected:
    TpdConnectedFilterList() = default;
};

class IDMConnectedFilter
{
public:
    virtual ~IDMConnectedFilter() = default;
    virtual void SelectByNumTree(int numTree) = 0;
    // Kept for callers of the interface; there is nothing to do.
    virtual IDMConnectedFilter *Refresh() = 0;
};

class TdmConnectedFilter : public TSQLObject, public IDMConnectedFilter
{
    Q_GADGET
    FW_DM_CLASS(TdmConnectedFilter)

public:
    QString GetTableName() override { return QStringLiteral("fin_connected_filter"); }
    QString GetIDFieldName() override { return QStringLiteral("FIN_CONNECTED_FILTER_ID"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;
    void SelectByNumTree(int numTree) override;
    IDMConnectedFilter *Refresh() override { return this; }

protected:
    explicit TdmConnectedFilter(TDMSession *session) : TSQLObject(session) {}
};

void RegisterConnectedFilters();
