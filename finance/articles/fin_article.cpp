/*
 * Implements the article's sign and text rules, its lookups and the mapper that moves articles to
 * and from the database. A lookup first has the mapper open a query and then fetches the row into
 * the article, while the lists pass their query as a small function to one shared helper. In both
 * cases ReadFields turns a result row into an article, also for report queries that return extra
 * columns. RegisterArticles pairs the article class with its mapper.
 */
#include "articles/fin_article.h"

#include "accounts/fin_tree_select.h"
#include "services/fin_raboty.h"
#include "sql/sql_query.h"
#include "txt/fw_codepage.h"
#include "txt/fw_pd_txt.h"

// --- TpdArticle ---

void TpdArticle::SetSign(int value)
{
    // Values outside the three allowed ones collapse to "not set": 5 becomes 0, -1 stays -1.
    // SignStr and WriteFields rely on this and test for no other values.
    SetIntegerValue(m_sign, value == 1 || value == -1 ? value : 0);
}

QString TpdArticle::SignStr() const
{
    if (m_sign == 1)
        return IncomeText;
    if (m_sign == -1)
        return ExpenseText;
    // An unset sign gives an empty text, which SetSignStr turns back into 0, so the text survives
    // a round trip.
    return QString();
}

void TpdArticle::SetSignStr(const QString &value)
{
    // The comparison is exact, so a different letter case or a trailing blank clears the sign
    // instead of setting it.
    if (value == IncomeText)
        SetSign(1);
    else if (value == ExpenseText)
        SetSign(-1);
    else
        SetSign(0);
}

QString TpdArticle::FlowProcessName() const
{
    // Useful only on rows of a report query that returned the document columns; on other rows
    // these fields keep their initial values.
    return QStringLiteral("№ ") + FloatToStrG(m_docNum) + QStringLiteral(" от ") + DateTimeToStr(m_docDat) +
           QStringLiteral("\r\n") + m_docProcessName;
}

QString TpdArticle::NextChildKod()
{
    return NextChildKodOf(this, m_kod);
}

bool TpdArticle::LoadByKod(const QString &kod)
{
    // The select leaves its result open on the mapper and FetchObject then reads from it, so the
    // order matters and no other query may run on this mapper in between.
    MapperInterface<IDMArticle>(this)->SelectByKod(kod);
    return GetDMInterface()->FetchObject(this);
}

bool TpdArticle::LoadByShortName(const QString &shortName)
{
    MapperInterface<IDMArticle>(this)->SelectByShortName(shortName);
    return GetDMInterface()->FetchObject(this);
}

// --- lists ---

namespace {

// Only the query differs between the lists, so each caller passes just that step and the mapper
// and class are named once.
template<class Select>
TpdArticleList *ArticleList(TFWObject *owner, Select &&select)
{
    return CreateListFromMapper<IDMArticle, TpdArticleList>(owner, &TpdArticle::Class(), std::forward<Select>(select));
}

} // namespace

TpdArticleList *TpdArticleList::CreateNotInBudget(TFWObject *owner)
{
    return ArticleList(owner, [](IDMArticle *dm) { dm->SelectNotInBudget(); });
}

TpdArticleList *TpdArticleList::CreateIncomeOfParent(TFWObject *owner, TObjectID parentId)
{
    // The lambda borrows parentId by reference, so it must be run before this function returns and
    // must not be kept for later.
    return ArticleList(owner, [&](IDMArticle *dm) { dm->SelectIncomeChildren(parentId); });
}

// --- the mapper ---

void TSQLArticle::ReadFields(TPDObject *object)
{
    // The cast is unchecked: it relies on RegisterArticles having tied this mapper to TpdArticle
    // and to no other class.
    auto *article = static_cast<TpdArticle *>(object);
    // Going through the setter also turns an unexpected stored value into 0.
    article->SetSign(ReadInteger(QStringLiteral("znak")));
    article->SetParentId(ReadID(QStringLiteral("parent_id")));
    article->SetTypeZap(ReadInteger(QStringLiteral("type_zap")));
    article->SetKod(ReadString(QStringLiteral("kod")));
    article->SetName(ReadString(QStringLiteral("name")));
    article->SetShortName(ReadString(QStringLiteral("short_name")));
    article->SetOwner(ReadString(QStringLiteral("owner")));
    article->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
    // Report queries add turnover columns; the table's own rows have none.
    const TSQLQuery *row = ReadingQuery();
    auto has = [row](const char *name) { return row->HasColumn(QString::fromLatin1(name)); };
    // For an absent column the setter is skipped, so the field keeps its earlier value, which is 0
    // or empty in a new article.
    if (has("SumBank"))
        article->SetSumBank(ReadFloat(QStringLiteral("SumBank")));
    if (has("SumKassa"))
        article->SetSumKassa(ReadFloat(QStringLiteral("SumKassa")));
    if (has("dat"))
        article->SetDat(ReadDateTime(QStringLiteral("dat")));
    if (has("rem"))
        article->SetRem(ReadString(QStringLiteral("rem")));
    if (has("BankRaccID"))
        article->SetBankRaccID(ReadID(QStringLiteral("BankRaccID")));
    if (has("MolID"))
        article->SetMolID(ReadID(QStringLiteral("MolID")));
    if (has("DocNum"))
        article->SetDocNum(ReadFloat(QStringLiteral("DocNum")));
    if (has("DocDat"))
        article->SetDocDat(ReadDateTime(QStringLiteral("DocDat")));
    if (has("DocProcessName"))
        article->SetDocProcessName(ReadString(QStringLiteral("DocProcessName")));
}

void TSQLArticle::WriteFields(TPDObject *object)
{
    auto *article = static_cast<TpdArticle *>(object);
    // An unset sign is NULL, not 0.
    Params.Ensure(TFieldType::Integer, QStringLiteral("znak"))->Value =
        article->Sign() == 0 ? QVariant() : QVariant(article->Sign());
    // These names mirror the unconditional reads in ReadFields, so a new table column belongs in
    // both. The report columns are left out because fin_article has no such columns.
    WriteID(QStringLiteral("parent_id"), article->ParentId());
    WriteInteger(QStringLiteral("type_zap"), article->TypeZap());
    WriteString(QStringLiteral("kod"), article->Kod());
    WriteString(QStringLiteral("name"), article->Name());
    WriteString(QStringLiteral("short_name"), article->ShortName());
    WriteString(QStringLiteral("owner"), article->GetOwner());
    WriteDateTime(QStringLiteral("changetime"), article->GetChangeTime());
}

void TSQLArticle::SelectChildren(const QString &condition, TObjectID parentId)
{
    // The code is text and sorts as text: "10" comes before "2" unless codes are padded to equal
    // width.
    SelectTreeChildren(this, condition, parentId, QStringLiteral(" order by kod"));
}

void TSQLArticle::SelectFolders(const QString &condition)
{
    SelectTreeGroups(this, condition);
}

void TSQLArticle::SelectByKod(const QString &kod)
{
    // Both sides are put in upper case, the column by the database and the argument by
    // UpperCp1251, so "ab1" finds "AB1". The type_zap condition keeps folders out.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(kod) = :kod and type_zap = 0"),
               {{QStringLiteral("kod"), UpperCp1251(kod)}});
}

void TSQLArticle::SelectByShortName(const QString &shortName)
{
    // Unlike the code, the short name is compared as given, without changing its case.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where short_name = :name and type_zap = 0"),
               {{QStringLiteral("name"), shortName}});
}

void TSQLArticle::SelectNotInBudget()
{
    // Service rows may have a NULL fin_article_id. NOT EXISTS simply ignores those, whereas NOT IN
    // over the same column would return no articles at all once a single NULL was present.
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where not exists (select 1 from fin_budget_article_service s "
                                                  "where s.fin_article_id = fin_article.fin_article_id)"),
               {});
}

void TSQLArticle::SelectIncomeChildren(TObjectID parentId)
{
    // Rows with an unset sign hold NULL in znak and so fail the test just as expense rows do.
    // There is no type_zap condition, so a folder marked as income is returned too.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where znak = 1 and parent_id = :parent order by kod"),
               {{QStringLiteral("parent"), IDValue(parentId)}});
}

void RegisterArticles()
{
    RegisterPDClass(TpdArticle::Class(), TpdArticle::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdArticle::Class(), TSQLArticle::Class());
}
