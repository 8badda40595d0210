/*
 * Loads, edits and lists the ledger accounts held in the table fin_balance_article. A list finder
 * wraps one mapper query in a lambda and hands it to ArticleList, which has the rows built into
 * objects. A single object loads in two steps whose order matters: a Select call on its mapper,
 * then FetchObject on the same mapper. Setters with side effects apply them only while the object
 * is idle; otherwise they take the value as given. Registration at the end pairs each object class
 * with its mapper.
 */
#include "accounts/fin_balance_article.h"

#include "fw_errors.h"
#include "fw_user_dialogs.h"
#include "accounts/fin_tree_select.h"
#include "sql/sql_session.h"
#include "sql/sql_query.h"
#include "txt/fw_codepage.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Takes its argument by value because QString::replace edits in place; the caller's string stays
// as it was.
QString CommasToDots(QString value)
{
    return value.replace(QLatin1Char(','), QLatin1Char('.'));
}

// Runs select on the mapper and collects the rows it opens. A null pdClass means plain
// TpdBalanceArticle objects; pass a derived class to get objects of that class instead.
template<class Select>
TpdBalanceArticleList *ArticleList(TFWObject *owner, const TPDClass *pdClass, Select &&select)
{
    return CreateListFromMapper<IDMBalanceArticle, TpdBalanceArticleList>(
        owner, pdClass ? pdClass : &TpdBalanceArticle::Class(), std::forward<Select>(select));
}

// A list that fell back to the whole chart when the first finder gave nothing.
template<class Select>
TpdBalanceArticleList *ArticleListOrAll(TFWObject *owner, const TPDClass *pdClass, Select &&select)
{
    // Held by a smart pointer so that the empty list, or one left behind by an exception, is
    // freed; release() hands a filled one to the caller.
    TFWPtr<TpdBalanceArticleList> list(ArticleList(owner, pdClass, std::forward<Select>(select)));
    if (list->GetCount() > 0)
        return list.release();
    // Frees the empty list before the second query is started for the same owner.
    list.reset();
    return ArticleList(owner, pdClass, [](IDMBalanceArticle *dm) { dm->SelectAllOrdered(); });
}

} // namespace

// Splits on spaces, commas and brackets and rewrites each whole number, so "(1, x, 02)" gives
// "(1,2)". A part that does not fit a 64-bit integer is dropped like any other non-number, and
// duplicates stay.
QString NormalizedIDList(const QString &idList)
{
    QStringList ids;
    static const QRegularExpression separators(QStringLiteral("[\\s,()]+"));
    for (const QString &part : idList.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong id = part.toLongLong(&ok);
        if (ok)
            ids << QString::number(id);
    }
    // The result goes straight after "in" or "not in", where SQL does not accept empty brackets;
    // hence "(0)" for an empty list.
    return ids.isEmpty() ? QStringLiteral("(0)") : QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Unlike NormalizedIDList, this stops at a bad part instead of dropping it. An empty list gives an
// empty result, which InCondition turns into an empty condition.
QStringList StrictIDList(const QString &idList, const QString &refusal)
{
    QString text = idList.trimmed();
    // Brackets are stripped only as a pair; a lone one stays in the text and makes its part fail
    // the number check below.
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))
        text = text.mid(1, text.size() - 2);
    QStringList ids;
    // SkipEmptyParts forgives "1,,2", but in "1, ,2" the middle part is a space, is not skipped,
    // and is refused after trimming.
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = item.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            throw Exception(refusal + idList);
        ids << IDToStr(TObjectID::fromInt(qint64(std::llround(value))));
    }
    return ids;
}

// Both arguments enter the text verbatim, so ids must already be plain numbers, as StrictIDList
// returns them. With 2500 ids the loop starts at 0, 1000 and 2000 and makes parts of 1000, 1000
// and 500.
QString InCondition(const QString &column, const QStringList &ids)
{
    constexpr int maxValues = 1000;
    QStringList parts;
    for (qsizetype from = 0; from < ids.size(); from += maxValues)
        parts << column + QStringLiteral(" in (") + ids.mid(from, maxValues).join(QStringLiteral(", ")) +
                     QLatin1Char(')');
    // value(0) yields the single part as it is, or an empty string when there were no ids, where
    // direct indexing would fail.
    if (parts.size() < 2)
        return parts.value(0);
    // The outer brackets keep the "or" together when the caller joins this condition to others
    // with "and".
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// --- TpdBalanceArticle ---

const QStringList &TpdBalanceArticle::TypeBalNames()
{
    // The position in this list is the stored TypeBal value, so reordering or inserting names
    // would change the meaning of saved rows. TypeBalArt depends on positions 1 and 2 as well.
    static const QStringList names{QStringLiteral("Активно/Пассивный"), QStringLiteral("Актив"),
                                   QStringLiteral("Пассив"), QStringLiteral("Забалансовый")};
    return names;
}

// Changes the number and then carries the change to the general-ledger accounts that quote it.
// Only the other accounts are saved here; this object is just marked modified.
void TpdBalanceArticle::SetKod(const QString &value)
{
    // Normalized before the comparison, so typing "12,5" over "12.5" counts as no change and
    // raises no question.
    const QString kod = IsIdle() && !value.isEmpty() ? CommasToDots(value) : value;
    if (kod == m_kod)
        return;
    // A reference held by another object is re-pointed to the account of that number.
    if (AssignKeyValue(kod))
        return;
    // The old number is kept because the search for its users below runs after m_kod has been
    // overwritten.
    const QString old = m_kod;
    m_kod = kod;
    SetModified(true);
    if (!IsIdle())
        return;
    SetGlBookAcc(kod);
    // Without an old number there is nothing to follow, and searching for an empty one would match
    // accounts whose general-ledger field is merely blank.
    if (old.isEmpty())
        return;
    // Asks for objects of this object's own class. The pointers gathered in others belong to this
    // list, so it must outlive the saving loop.
    TFWPtr<TpdBalanceArticleList> users(TpdBalanceArticleList::CreateByGlBookAcc(GetSession(), old, &GetClass()));
    QList<TpdBalanceArticle *> others;
    for (int i = 0; i < users->GetCount(); ++i) {
        // This account's own row may still carry the old number as its general-ledger account, and
        // it has been handled above, so it is left out.
        if (users->Item(i)->GetID() != GetID())
            others << users->Item(i);
    }
    if (others.isEmpty())
        return;
    // Asked before the save scope opens, so the scope is not held while the user decides.
    const bool follow =
        AskUser(QStringLiteral("Предупреждение"), QStringLiteral("Заменить ли счета главной книги у иных счетов ?"),
                TMsgKind::Warning, mbYes | mbNo) == mrYes;
    TSaveScope scope(GetSession());
    for (TpdBalanceArticle *other : others) {
        // Say 51 becomes 52 and account 51.1 had 51 as its general-ledger account: a yes gives it
        // 52, any other answer gives it its own number, 51.1.
        other->SetGlBookAcc(follow ? kod : other->Kod());
        other->Save();
    }
    // Reached only when every save has returned; an exception leaves the scope without Done.
    scope.Done();
}

void TpdBalanceArticle::SetShortName(const QString &value)
{
    SetStringValue(m_shortName, IsIdle() && !value.isEmpty() ? CommasToDots(value) : value);
}

void TpdBalanceArticle::SetTypeBalName(const QString &value)
{
    // indexOf gives -1 for an unknown name, and the list position is itself the value to store.
    const int index = TypeBalNames().indexOf(value);
    if (index >= 0)
        SetTypeBal(index);
}

// Kinds 0 (active/passive) and 3 (off-balance) both come out as tbaNone, so the result cannot tell
// them apart; use TypeBal for that.
TTypeBalanceArticle TpdBalanceArticle::TypeBalArt() const
{
    switch (m_typeBal) {
    case 1: return TTypeBalanceArticle::tbaActive;
    case 2: return TTypeBalanceArticle::tbaPassive;
    default: return TTypeBalanceArticle::tbaNone;
    }
}

void TpdBalanceArticle::SetCurency(const QString &value)
{
    // An unchanged value ends here, so setting the same flag again does not touch the revaluation
    // accounts.
    if (!SetStringValue(m_curency, value))
        return;
    // Any value other than "T" clears both accounts, the empty string included.
    if (IsIdle() && value != QLatin1String("T")) {
        SetKRKreditAcc(QString());
        SetKRDebetAcc(QString());
    }
}

bool TpdBalanceArticle::LoadByKod(const QString &kod)
{
    if (kod.isEmpty())
        return false;
    // The select must come first: FetchObject then reads from the query it opened on this object's
    // mapper.
    MapperInterface<IDMBalanceArticle>(this)->SelectByKod(kod);
    return GetDMInterface()->FetchObject(this);
}

bool TpdBalanceArticle::LoadBalanceArticleOfBankAccount(const QString &kod, TObjectID bankAccId)
{
    MapperInterface<IDMBalanceArticle>(this)->SelectKodOfBankAccount(kod, bankAccId);
    return GetDMInterface()->FetchObject(this);
}

bool TpdBalanceArticle::LoadBalanceArticleOfFinArticle(const QString &kod, TObjectID finArticleId)
{
    MapperInterface<IDMBalanceArticle>(this)->SelectKodOfFinArticle(kod, finArticleId);
    return GetDMInterface()->FetchObject(this);
}

// Static, so a number can be checked without an account object; it goes to the mapper the session
// gives for TpdBalanceArticle.
bool TpdBalanceArticle::KodExists(TDMSession *session, const QString &kod, TObjectID ownId)
{
    auto *dm = dynamic_cast<IDMBalanceArticle *>(session->GetDMObjectForClass(&TpdBalanceArticle::Class()));
    if (!dm)
        throw Exception(QStringLiteral("Interface not supported"));
    return dm->KodExists(kod, ownId);
}

void TpdBalanceArticle::CheckGlBookAcc()
{
    if (m_glBookAcc.isEmpty())
        throw Exception(QStringLiteral("Не заполнен счет главной книги"));
    // Only the count matters. One match passes, and so does none: this check does not require the
    // account to exist.
    TFWPtr<TpdBalanceArticleList> same(TpdBalanceArticleList::CreateByKod(GetSession(), m_glBookAcc));
    if (same->GetCount() > 1) {
        // The field is reset before the throw, so the object already holds its own number when the
        // caller handles the error.
        SetGlBookAcc(m_kod);
        throw Exception(QStringLiteral("Введенный счет главной книги не единичен"));
    }
}

// --- lists ---

TpdBalanceArticleList *TpdBalanceArticleList::CreateByBankAcc(TFWObject *owner, TObjectID parentId, TObjectID bankAccId,
                                                              const TPDClass *pdClass)
{
    return ArticleListOrAll(owner, pdClass, [&](IDMBalanceArticle *dm) { dm->SelectByBankAcc(parentId, bankAccId); });
}

TpdBalanceArticleList *TpdBalanceArticleList::CreateByFinArticle(TFWObject *owner, TObjectID parentId,
                                                                 TObjectID finArticleId, const TPDClass *pdClass)
{
    return ArticleListOrAll(owner, pdClass,
                            [&](IDMBalanceArticle *dm) { dm->SelectByFinArticle(parentId, finArticleId); });
}

TpdBalanceArticleList *TpdBalanceArticleList::CreateExcept(TFWObject *owner, const QString &idList,
                                                           const TPDClass *pdClass)
{
    return ArticleList(owner, pdClass, [&](IDMBalanceArticle *dm) { dm->SelectExcept(idList, false); });
}

TpdBalanceArticleList *TpdBalanceArticleList::CreateRevaluedExcept(TFWObject *owner, const QString &idList,
                                                                   const TPDClass *pdClass)
{
    return ArticleList(owner, pdClass, [&](IDMBalanceArticle *dm) { dm->SelectExcept(idList, true); });
}

TpdBalanceArticleList *TpdBalanceArticleList::CreateConnected(TFWObject *owner, const QString &idList,
                                                              const TPDClass *pdClass)
{
    return ArticleList(owner, pdClass, [&](IDMBalanceArticle *dm) { dm->SelectConnected(idList); });
}

TpdBalanceArticleList *TpdBalanceArticleList::CreateByGlBookAcc(TFWObject *owner, const QString &acc,
                                                                const TPDClass *pdClass)
{
    return ArticleList(owner, pdClass, [&](IDMBalanceArticle *dm) { dm->SelectByGlBookAcc(acc); });
}

TpdBalanceArticleList *TpdBalanceArticleList::CreateByKod(TFWObject *owner, const QString &kod, const TPDClass *pdClass)
{
    return ArticleList(owner, pdClass, [&](IDMBalanceArticle *dm) { dm->SelectByKod(kod); });
}

TpdBalanceArticleList *CreateBankServiceBalanceArticleList(TFWObject *owner, TObjectID currencyId)
{
    return ArticleList(owner, nullptr, [&](IDMBalanceArticle *dm) { dm->SelectBankService(currencyId); });
}

// --- the mapper ---

TSQLBalanceArticle::TSQLBalanceArticle(TDMSession *session, const QMetaObject *pd) : TSQLObject3(session)
{
    // The first name is the property on pd and the last one the table column, so both must match
    // their declarations exactly. TypeBalName has no entry because it is derived from TypeBal.
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 250, QString(), QStringLiteral("Kod"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 20, QString(), QStringLiteral("short_name"));
    CreateSyncedParam(pd, QStringLiteral("AccountsOwner"), 0, 250, QString(), QStringLiteral("ACCOUNTS_OWNER"));
    CreateSyncedParam(pd, QStringLiteral("TypeBal"), 0, 5, QString(), QStringLiteral("type_bal"));
    CreateSyncedParam(pd, QStringLiteral("GlBookAcc"), 0, 6, QString(), QStringLiteral("account_gl_book"));
    CreateSyncedParam(pd, QStringLiteral("KRKreditAcc"), 0, 6, QString(), QStringLiteral("account_kr_credit"));
    CreateSyncedParam(pd, QStringLiteral("KRDebetAcc"), 0, 6, QString(), QStringLiteral("account_kr_debet"));
    CreateSyncedParam(pd, QStringLiteral("Curency"), 0, 1, QString(), QStringLiteral("currency"));
    CreateSyncedParam(pd, QStringLiteral("TypeZap"), 0, 5, QString(), QStringLiteral("type_zap"));
    CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"),
                      QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

void TSQLBalanceArticle::SelectChildren(const QString &condition, TObjectID parentId)
{
    SelectTreeChildren(this, condition, parentId, QStringLiteral(" order by kod"));
}

void TSQLBalanceArticle::SelectGroups(const QString &condition)
{
    SelectTreeGroups(this, condition, QStringLiteral(" order by kod"));
}

void TSQLBalanceArticle::SelectByKod(const QString &kod)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where kod = :kod"), {{QStringLiteral("kod"), kod}});
}

void TSQLBalanceArticle::SelectKodOfBankAccount(const QString &kod, TObjectID bankAccId)
{
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where kod = :kod and balance_article_id in (select "
                                                  "balance_article_id from bank_service where bank_acc_id = :acc "
                                                  "and type_zap = 0)"),
               {{QStringLiteral("kod"), kod}, {QStringLiteral("acc"), IDValue(bankAccId)}});
}

void TSQLBalanceArticle::SelectKodOfFinArticle(const QString &kod, TObjectID finArticleId)
{
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where kod = :kod and balance_article_id in (select "
                                                  "balance_article_id from fin_article where fin_article_id = :art)"),
               {{QStringLiteral("kod"), kod}, {QStringLiteral("art"), IDValue(finArticleId)}});
}

// Both sides are compared in upper case: the database raises the column, UpperCp1251 the argument.
// Excluding ownId lets an account keep its number when it is edited.
bool TSQLBalanceArticle::KodExists(const QString &kod, TObjectID ownId)
{
    return SelectValue(this,
                       QStringLiteral("select count(*) from fin_balance_article where upper(kod) = :kod and "
                                      "balance_article_id <> :id"),
                       {{QStringLiteral("kod"), UpperCp1251(kod)}, {QStringLiteral("id"), IDValue(ownId)}})
               .toInt() > 0;
}

void TSQLBalanceArticle::SelectByGlBookAcc(const QString &acc)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where account_gl_book = :acc order by kod"),
               {{QStringLiteral("acc"), acc}});
}

// With parent 0 the first half of the bracket is true and the folder filter drops out; with parent
// 7 only services whose parent_id is 7 count. The cast gives the parameter a type where no column
// supplies one.
void TSQLBalanceArticle::SelectByBankAcc(TObjectID parentId, TObjectID bankAccId)
{
    OpenSelect(this,
               GetSelectAllSQL() +
                   QStringLiteral(" where balance_article_id in (select s.balance_article_id from bank_service s "
                                  "where s.bank_acc_id = :acc and s.type_zap = 0 and (cast(:parent as "
                                  "numeric(18,0)) = 0 or s.parent_id = :parent)) order by kod"),
               {{QStringLiteral("acc"), IDValue(bankAccId)}, {QStringLiteral("parent"), IDValue(parentId)}});
}

void TSQLBalanceArticle::SelectByFinArticle(TObjectID parentId, TObjectID finArticleId)
{
    OpenSelect(this,
               GetSelectAllSQL() +
                   QStringLiteral(" where balance_article_id in (select f.balance_article_id from fin_article f "
                                  "where f.fin_article_id = :art and (cast(:parent as numeric(18,0)) = 0 or "
                                  "f.parent_id = :parent)) order by kod"),
               {{QStringLiteral("art"), IDValue(finArticleId)}, {QStringLiteral("parent"), IDValue(parentId)}});
}

void TSQLBalanceArticle::SelectBankService(TObjectID currencyId)
{
    // Callers take the account when one row comes back: the cash services of
    // other currencies must not make a wrong single row (or hide a right one).
    OpenSelect(this,
               GetSelectAllSQL() +
                   QStringLiteral(" where balance_article_id in (select s.balance_article_id from bank_service s "
                                  "where s.type_zap = 1 and (cast(:cur as numeric(18,0)) = 0 or s.currency_id = "
                                  ":cur)) order by kod"),
               {{QStringLiteral("cur"), IDValue(currencyId)}});
}

// The list is written into the statement because one parameter cannot stand for several values,
// which is why it passes through NormalizedIDList first.
void TSQLBalanceArticle::SelectExcept(const QString &idList, bool revaluedOnly)
{
    QString sql = GetSelectAllSQL() + QStringLiteral(" where type_zap = 0 and balance_article_id not in ") +
                  NormalizedIDList(idList);
    // coalesce makes a null account count as empty, so both must hold actual text.
    if (revaluedOnly)
        sql += QStringLiteral(" and coalesce(account_kr_credit, '') <> '' and coalesce(account_kr_debet, '') <> ''");
    OpenSelect(this, sql + QStringLiteral(" order by kod"), {});
}

void TSQLBalanceArticle::SelectConnected(const QString &idList)
{
    OpenSelect(this,
               GetSelectAllSQL() +
                   QStringLiteral(" where balance_article_id in (select f.balance_article_id from "
                                  "fin_connected_filter f where f.balance_article_id is not null) and "
                                  "balance_article_id not in ") +
                   NormalizedIDList(idList) + QStringLiteral(" order by kod"),
               {});
}

// The null test in the subquery is essential: a single null among the values makes "not in"
// unknown for every unlisted account, and the select would return nothing. Bindings in other trees
// are ignored, whereas SelectConnected looks at all trees.
void TSQLBalanceArticle::SelectNotConnected(int numTree)
{
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where balance_article_id not in (select f.balance_article_id "
                                                  "from fin_connected_filter f where f.num_tree = :num and "
                                                  "f.balance_article_id is not null) order by kod"),
               {{QStringLiteral("num"), numTree}});
}

void TSQLBalanceArticle::SelectRootFolders()
{
    // A root may be stored with either a null or a zero parent, so both are accepted.
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where (parent_id is null or parent_id = 0) and type_zap = 1 "
                                                  "order by kod"),
               {});
}

void TSQLBalanceArticle::SelectAllOrdered()
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" order by kod"), {});
}

// Hands its own meta-object to the base constructor, so the common columns are also bound to the
// wire class.
TdmWireBalanceArticle::TdmWireBalanceArticle(TDMSession *session)
    : TSQLBalanceArticle(session, &TpdWireBalanceArticle::staticMetaObject)
{
    const QMetaObject *pd = &TpdWireBalanceArticle::staticMetaObject;
    // Slot 2 binds property An2ID to column an2_id. Raising SlotCount therefore also needs a
    // matching property and column for the new slot.
    for (int slot = 1; slot <= TpdWireBalanceArticle::SlotCount; ++slot)
        CreateSyncedParam(pd, QStringLiteral("An%1ID").arg(slot), 0, 0, QStringLiteral("WIRE_NSI"),
                          QStringLiteral("an%1_id").arg(slot));
}

void RegisterBalanceArticles()
{
    RegisterPDClass(TpdBalanceArticle::Class(), TpdBalanceArticle::GetClassCaption());
    RegisterPDClass(TpdWireBalanceArticle::Class(), TpdWireBalanceArticle::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // Both classes live in one table, but the wire class needs its own mapper for the analytics
    // columns.
    factory->RegisterClasses(TpdBalanceArticle::Class(), TSQLBalanceArticle::Class());
    factory->RegisterClasses(TpdWireBalanceArticle::Class(), TdmWireBalanceArticle::Class());
}
