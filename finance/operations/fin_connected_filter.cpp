/*
 * Shows the texts of the ledger account a filter row points to, and reads and writes those rows by
 * task-tree number. The three text getters share ExistingArticle, so they agree on when an account
 * counts as present. Lists go from CreateByNumTree through the mapper interface to
 * SelectByNumTree.
 */
#include "operations/fin_connected_filter.h"

#include "sql/sql_session.h"

TpdBalanceArticle *TpdConnectedFilter::ExistingArticle()
{
    if (ArticleId().isNull())
        return nullptr;
    // A set identifier does not prove that the account still exists, so the object must also carry
    // an identifier after the lookup.
    TpdBalanceArticle *account = Article();
    return account && account->HasID() ? account : nullptr;
}

QString TpdConnectedFilter::Name()
{
    TpdBalanceArticle *account = ExistingArticle();
    return account ? account->Name() : QString();
}

QString TpdConnectedFilter::Kod()
{
    TpdBalanceArticle *account = ExistingArticle();
    return account ? account->Kod() : QString();
}

QString TpdConnectedFilter::TypeBalName()
{
    TpdBalanceArticle *account = ExistingArticle();
    return account ? account->TypeBalName() : QString();
}

TpdConnectedFilterList *TpdConnectedFilterList::CreateByNumTree(TFWObject *owner, int numTree)
{
    return CreateListFromMapper<IDMConnectedFilter, TpdConnectedFilterList>(
        owner, &TpdConnectedFilter::Class(), [&](IDMConnectedFilter *dm) { dm->SelectByNumTree(numTree); });
}

// The table's fin_article_id and filter_fin_article_id are left out both here and in WriteFields,
// so this class does not carry their values.
void TdmConnectedFilter::ReadFields(TPDObject *object)
{
    auto *row = static_cast<TpdConnectedFilter *>(object);
    row->SetArticleId(ReadID(QStringLiteral("balance_article_id")));
    row->SetNumTree(ReadInteger(QStringLiteral("num_tree")));
}

void TdmConnectedFilter::WriteFields(TPDObject *object)
{
    auto *row = static_cast<TpdConnectedFilter *>(object);
    WriteID(QStringLiteral("balance_article_id"), row->ArticleId());
    WriteInteger(QStringLiteral("num_tree"), row->NumTree());
}

void TdmConnectedFilter::SelectByNumTree(int numTree)
{
    // An integer becomes plain digits and needs no parameter: 12019 gives "where num_tree =
    // 12019".
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where num_tree = ") + QString::number(numTree), {});
}

void RegisterConnectedFilters()
{
    RegisterPDClass(TpdConnectedFilter::Class(), TpdConnectedFilter::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdConnectedFilter::Class(), TdmConnectedFilter::Class());
}
