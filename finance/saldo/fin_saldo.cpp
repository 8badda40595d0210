/*
 * Computes account balances before a date by summing fin_balance, separately for the debit and the
 * credit side of a balance article. The list factories pick the side, the mapper builds one
 * grouped select from TSaldoParam and runs it, and ReadFields fills a TpdSaldo from each result
 * row. CreateSaldo joins both sides in one list without netting them. RegisterSaldo has to run
 * first, since it links the row class to its mapper.
 */
#include "saldo/fin_saldo.h"

#include "accounts/fin_balance_article.h"
#include "fw_ptr.h"
#include "nsi/ref_nsi.h"

namespace {

// A list the caller built, written anew from its numbers so that nothing but
// identifiers reaches the statement.
QString IDListText(const QString &idList)
{
    return NormalizedIDList(idList);
}

} // namespace

// --- TpdSaldoList ---

TpdSaldoList *TpdSaldoList::CreateOfSide(TDMSession *session, const TSaldoParam &param, TSaldoSide side)
{
    return CreateListFromMapper<IDMSaldo, TpdSaldoList>(session, &TpdSaldo::Class(), [&](IDMSaldo *dm) {
        if (side == TSaldoSide::Debit)
            dm->SelectSrSaldo(param);
        else
            dm->SelectObSaldo(param);
    });
}

TpdSaldoList *TpdSaldoList::CreateSrSaldo(TDMSession *session, const TSaldoParam &param)
{
    return CreateOfSide(session, param, TSaldoSide::Debit);
}

TpdSaldoList *TpdSaldoList::CreateObSaldo(TDMSession *session, const TSaldoParam &param)
{
    return CreateOfSide(session, param, TSaldoSide::Credit);
}

TpdSaldoList *TpdSaldoList::CreateSaldo(TDMSession *session, const TSaldoParam &param)
{
    return CreateFilledList<TpdSaldoList>(session, [&](TpdSaldoList *list) {
        // Debit rows come first, then credit rows. An account with amounts on both sides gives
        // separate rows, told apart by their saldo type.
        for (TSaldoSide side : {TSaldoSide::Debit, TSaldoSide::Credit}) {
            TFWPtr<TpdSaldoList> part(CreateOfSide(session, param, side));
            // Giving a row a new parent takes it out of part, so the next one moves to index 0 and
            // the loop ends when part is empty. Counting an index upwards would skip every second
            // row.
            while (part->GetCount() > 0)
                part->Item(0)->SetParent(list);
        }
    });
}

// --- TdmSaldo ---

QString TdmSaldo::SaldoSQL(const TSaldoParam &param, TSaldoSide side)
{
    // The side selects three things that must agree: the amount column, its _nde counterpart and
    // the article column in the condition below.
    const bool debit = side == TSaldoSide::Debit;
    QString sql =
        QStringLiteral("select 0 id, sum(") + (debit ? QStringLiteral("psum_sr") : QStringLiteral("psum_ob")) +
        QStringLiteral(") saldo, sum(") + (debit ? QStringLiteral("psum_sr_nde") : QStringLiteral("psum_ob_nde")) +
        QStringLiteral(") saldo_nde,") + QString::number(int(side)) + QStringLiteral(" saldo_type, currency_id,");
    // Dimensions that are not requested are still selected, as constant 0, so ReadFields finds the
    // same columns for every combination of flags.
    sql += param.ByOrg ? QStringLiteral("org_id, contract_id, enclosure_id")
                       : QStringLiteral("0 org_id, 0 contract_id, 0 enclosure_id");
    sql += QLatin1Char(',');
    sql += param.ByFinArticle ? QStringLiteral("fin_article_id") : QStringLiteral("0 fin_article_id");
    sql += QLatin1Char(',');
    sql += param.ByFinAnalitica ? QStringLiteral("fin_analitica_id") : QStringLiteral("0 fin_analitica_id");
    sql += QLatin1Char(',');
    sql += param.ByMol ? QStringLiteral("mol_id") : QStringLiteral("0 mol_id");
    // The comparison is strict: a balance at 1 April includes entries up to 31 March and leaves
    // out those of 1 April itself.
    sql +=
        QStringLiteral(" from fin_balance where dat < '") + Session()->DateToStrSession(param.Date) + QLatin1Char('\'');
    sql += (debit ? QStringLiteral(" and balance_article_sr_id=") : QStringLiteral(" and balance_article_ob_id=")) +
           IDToStr(param.ArticleID);
    if (!param.CurrencyID.isNull())
        sql += QStringLiteral(" and currency_id=") + IDToStr(param.CurrencyID);
    if (!param.OrgList.isEmpty())
        sql += QStringLiteral(" and org_id in ") + IDListText(param.OrgList);
    if (!param.FinArticleList.isEmpty())
        sql += QStringLiteral(" and fin_article_id in ") + IDListText(param.FinArticleList);
    if (!param.MolList.isEmpty())
        sql += QStringLiteral(" and mol_id in ") + IDListText(param.MolList);
    // The text is appended as it stands, so it must be a complete condition without a leading
    // "and", and an "or" inside it needs its own parentheses.
    if (!param.Condition.isEmpty())
        sql += QStringLiteral(" and ") + param.Condition;
    // Currency is always grouped, even without a currency filter, so amounts in different
    // currencies are never added together. Each flag must add here the same columns it adds to the
    // select list.
    QString groups = QStringLiteral(" group by currency_id,");
    if (param.ByOrg)
        groups += QStringLiteral("org_id, contract_id, enclosure_id,");
    if (param.ByFinArticle)
        groups += QStringLiteral("fin_article_id,");
    if (param.ByFinAnalitica)
        groups += QStringLiteral("fin_analitica_id,");
    if (param.ByMol)
        groups += QStringLiteral("mol_id,");
    // Every piece ends with a comma, so exactly one is left over. With only ByMol set,
    // "currency_id,mol_id," becomes "currency_id,mol_id".
    groups.chop(1);
    return sql + groups;
}

void TdmSaldo::SelectSrSaldo(const TSaldoParam &param)
{
    OpenSelect(this, SaldoSQL(param, TSaldoSide::Debit), {});
}

void TdmSaldo::SelectObSaldo(const TSaldoParam &param)
{
    OpenSelect(this, SaldoSQL(param, TSaldoSide::Credit), {});
}

// Reads by column name, so the aliases in SaldoSQL must match these names, while their order is
// free.
void TdmSaldo::ReadFields(TPDObject *object)
{
    auto *saldo = static_cast<TpdSaldo *>(object);
    saldo->SetCurrencyID(ReadID(QStringLiteral("currency_id")));
    saldo->SetOrgID(ReadID(QStringLiteral("org_id")));
    saldo->SetContractID(ReadID(QStringLiteral("contract_id")));
    saldo->SetEnclosureID(ReadID(QStringLiteral("enclosure_id")));
    saldo->SetFinArticleID(ReadID(QStringLiteral("fin_article_id")));
    saldo->SetSaldo(ReadFloat(QStringLiteral("saldo")));
    saldo->SetSaldoNde(ReadFloat(QStringLiteral("saldo_nde")));
    saldo->SetSaldoType(ReadInteger(QStringLiteral("saldo_type")));
    saldo->SetFinAnaliticaID(ReadID(QStringLiteral("fin_analitica_id")));
    saldo->SetMolID(ReadID(QStringLiteral("mol_id")));
}

// Saldo rows are computed, never stored.
void TdmSaldo::WriteFields(TPDObject *)
{
    throw Exception(QStringLiteral("Сальдо не сохраняется"));
}

void RegisterSaldo()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdSaldo::Class(), TpdSaldo::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdSaldo::Class(), TdmSaldo::Class());
}
