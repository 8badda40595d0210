/*
 * Keeps planned yearly expenses, with an article, a currency, a year and four quarter sums in each
 * row, and moves them to and from the table fin_smeta. A row refers to its article and currency by
 * identifier or by loaded object, and the code properties translate between a typed code and that
 * identifier. Questions about stored data, such as duplicates or the last year, go from the row
 * through IDMFinSmeta to the mapper, which builds the SQL. The list functions reach the same
 * mapper through a lambda that picks the select. RegisterFinSmeta has to pair row class and mapper
 * first.
 */
#include "articles/fin_smeta.h"

#include "accounts/fin_balance_article.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"

#include <QScopeGuard>

namespace {

// The identifier of the object of class T whose code is kod: 0 for an empty
// code; a code no object has aborts silently, so the row keeps its reference.
template<class T>
TObjectID IDOfKod(TDMSession *session, const QString &kod)
{
    if (kod.isEmpty())
        return TObjectID();
    // A temporary object does the lookup by code, and nothing but its identifier leaves this
    // function.
    TFWPtr<T> found(TFWObject::Create<T>(session));
    if (!found->LoadByKod(kod))
        Abort();
    return found->GetID();
}

} // namespace

// --- TpdFinSmeta ---

QString TpdFinSmeta::FinArticleKod()
{
    TpdArticle *article = FinArticle();
    return article ? article->Kod() : QString();
}

void TpdFinSmeta::SetFinArticleKod(const QString &value)
{
    // The lookup ends before SetFinArticleID is called, so an unknown code cannot leave the
    // reference half changed. Setting the code the row already shows, or an empty one on a row
    // without an article, costs no lookup.
    if (value != FinArticleKod())
        SetFinArticleID(IDOfKod<TpdArticle>(GetSession(), value));
}

QString TpdFinSmeta::FinArticleName()
{
    TpdArticle *article = FinArticle();
    return article ? article->Name() : QString();
}

QString TpdFinSmeta::CurrencyKod()
{
    TpdCurrency *currency = Currency();
    return currency ? currency->Kod() : QString();
}

void TpdFinSmeta::SetCurrencyKod(const QString &value)
{
    if (value != CurrencyKod())
        SetCurrencyID(IDOfKod<TpdCurrency>(GetSession(), value));
}

void TpdFinSmeta::SetYear(int value)
{
    if (value == m_year)
        return;
    // Years 0 to 9999 pass; -1 or 10000 brings up the message and leaves m_year as it was, without
    // an exception to the caller.
    if (!IsValidYear(value)) {
        ShowUserMessage(QStringLiteral("Ошибка"), QStringLiteral("Некорректный год!"), TMsgKind::Error);
        return;
    }
    SetIntegerValue(m_year, value);
}

double TpdFinSmeta::Sum(int index) const
{
    // With quarter sums 10, 20, 30 and 40, index 1 gives 20, index 4 gives 100, and 5 or -1 gives
    // 0.
    if (index >= 0 && index < 4)
        return m_sum[index];
    return index == 4 ? PSumYear() : 0;
}

bool TpdFinSmeta::Check()
{
    // The values come from memory, so unsaved edits are checked too. Passing the row's own
    // identifier keeps its stored version from counting as its duplicate.
    return MapperInterface<IDMFinSmeta>(this)->DuplicateExists(m_year, FinArticleID(), CurrencyID(), GetID());
}

int TpdFinSmeta::LastYear()
{
    return MapperInterface<IDMFinSmeta>(this)->LastYear();
}

void TpdFinSmeta::CopyLastYear()
{
    // Read once, before the loop: after the first copy is saved LastYear would already return the
    // new year. With 2023 as the last year the copies get 2024, and a second call would copy 2024
    // into 2025. An empty table gives 0, and no row is found to copy.
    const int last = LastYear();
    TFWPtr<TpdFinSmetaList> rows(TpdFinSmetaList::CreateByYear(GetSession(), last));
    for (int i = 0; i < rows->GetCount(); ++i) {
        TpdFinSmeta *row = rows->Item(i);
        TFWPtr<TpdFinSmeta> copy(TFWObject::Create<TpdFinSmeta>(GetSession()));
        copy->SetFinArticleID(row->FinArticleID());
        copy->SetCurrencyID(row->CurrencyID());
        copy->SetYear(last + 1);
        copy->SetPSum1(row->PSum1());
        copy->SetPSum2(row->PSum2());
        copy->SetPSum3(row->PSum3());
        copy->SetPSum4(row->PSum4());
        copy->Save();
    }
}

void TpdFinSmeta::Save()
{
    // Saving the article or currency may lead back to this row; the flag ends such a nested call
    // at once.
    if (m_inSave)
        return;
    m_inSave = true;
    // The guard clears the flag on each way out, also when a save below throws; otherwise the row
    // could not be saved again.
    auto done = qScopeGuard([this] { m_inSave = false; });
    // The pointer is tested directly, because FinArticle() could load an object just to save it
    // unchanged. A reference known by its identifier alone needs no save.
    if (m_finArticle && !m_finArticle->GetID().isNull())
        m_finArticle->Save();
    if (m_currency && !m_currency->GetID().isNull())
        m_currency->Save();
    TPDObject::Save();
}

// --- lists ---

namespace {

template<class Select>
TpdFinSmetaList *SmetaList(TFWObject *owner, Select &&select)
{
    // The lambdas passed in capture their caller's arguments by reference, so they have to run
    // before that caller returns and must not be stored.
    return CreateListFromMapper<IDMFinSmeta, TpdFinSmetaList>(owner, &TpdFinSmeta::Class(),
                                                              std::forward<Select>(select));
}

} // namespace

TpdFinSmetaList *TpdFinSmetaList::CreateByYear(TFWObject *owner, int year)
{
    return SmetaList(owner, [&](IDMFinSmeta *dm) { dm->SelectByYear(year); });
}

TpdFinSmetaList *TpdFinSmetaList::CreateByYearArticle(TFWObject *owner, int year, TObjectID articleId)
{
    return SmetaList(owner, [&](IDMFinSmeta *dm) { dm->SelectByYearArticle(year, articleId); });
}

TpdFinSmetaList *TpdFinSmetaList::CreateByYearArticles(TFWObject *owner, int year, const QString &articleIds,
                                                       const QString &extra)
{
    return SmetaList(owner, [&](IDMFinSmeta *dm) { dm->SelectByYearArticles(year, articleIds, extra); });
}

// --- the mapper ---

void TdmFinSmeta::ReadFields(TPDObject *object)
{
    // The cast is unchecked and relies on RegisterFinSmeta pairing this mapper with TpdFinSmeta.
    // Values go through the setters, so the range check of SetYear applies to stored years as
    // well.
    auto *row = static_cast<TpdFinSmeta *>(object);
    row->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
    row->SetOwner(ReadString(QStringLiteral("owner")));
    row->SetFinArticleID(ReadID(QStringLiteral("fin_article_id")));
    row->SetCurrencyID(ReadID(QStringLiteral("currency_id")));
    row->SetYear(ReadInteger(QStringLiteral("years")));
    row->SetPSum1(ReadFloat(QStringLiteral("p_sum1")));
    row->SetPSum2(ReadFloat(QStringLiteral("p_sum2")));
    row->SetPSum3(ReadFloat(QStringLiteral("p_sum3")));
    row->SetPSum4(ReadFloat(QStringLiteral("p_sum4")));
}

void TdmFinSmeta::WriteFields(TPDObject *object)
{
    // The columns must match those in ReadFields. The year's total and SumForReport are not
    // stored.
    auto *row = static_cast<TpdFinSmeta *>(object);
    WriteDateTime(QStringLiteral("changetime"), row->GetChangeTime());
    WriteString(QStringLiteral("owner"), row->GetOwner());
    WriteID(QStringLiteral("fin_article_id"), row->FinArticleID());
    WriteID(QStringLiteral("currency_id"), row->CurrencyID());
    WriteInteger(QStringLiteral("years"), row->Year());
    WriteFloat(QStringLiteral("p_sum1"), row->PSum1());
    WriteFloat(QStringLiteral("p_sum2"), row->PSum2());
    WriteFloat(QStringLiteral("p_sum3"), row->PSum3());
    WriteFloat(QStringLiteral("p_sum4"), row->PSum4());
}

// Years and identifiers go into the conditions as the numbers they are.

void TdmFinSmeta::SelectByYear(int year)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where years = ") + QString::number(year), {});
}

void TdmFinSmeta::SelectByYearArticle(int year, TObjectID articleId)
{
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where years = ") + QString::number(year) +
                   QStringLiteral(" and fin_article_id = ") + IDToStr(articleId),
               {});
}

// If row 7 holds 2024, article 5 and currency 1, asking for these values with ownId 7 finds no
// duplicate, while ownId 8 finds one.
bool TdmFinSmeta::DuplicateExists(int year, TObjectID articleId, TObjectID currencyId, TObjectID ownId)
{
    // A row without an article or currency matches rows without one too.
    return SelectValue(this,
                       QStringLiteral("select count(*) from fin_smeta where years = :y and "
                                      "coalesce(fin_article_id, 0) = :art and coalesce(currency_id, 0) = :cur and "
                                      "smetal_id <> :id"),
                       {{QStringLiteral("y"), year},
                        {QStringLiteral("art"), IDValue(articleId)},
                        {QStringLiteral("cur"), IDValue(currencyId)},
                        {QStringLiteral("id"), IDValue(ownId)}})
               .toInt() > 0;
}

void TdmFinSmeta::SelectByYearArticles(int year, const QString &articleIds, const QString &extra)
{
    QString sql = GetSelectAllSQL() + QStringLiteral(" where years = ") + QString::number(year);
    // A blank list means no filter by article. The list "1,2" adds " and fin_article_id in (1,2)
    // "; extra follows directly, so it has to start with its own space and "and".
    if (!articleIds.trimmed().isEmpty())
        sql += QStringLiteral(" and fin_article_id in ") + NormalizedIDList(articleIds) + QLatin1Char(' ');
    OpenSelect(this, sql + extra, {});
}

int TdmFinSmeta::LastYear()
{
    // On an empty table max gives null, which toInt turns into 0.
    return SelectValue(this, QStringLiteral("select max(years) from ") + GetTableName()).toInt();
}

void RegisterFinSmeta()
{
    RegisterPDClass(TpdFinSmeta::Class(), TpdFinSmeta::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinSmeta::Class(), TdmFinSmeta::Class());
}
