/*
 * Maps money documents and their contract lines between database rows and objects, and works out
 * account and cash balances from fin_money_oborot. A list factory passes a lambda to
 * CreateListFromMapper, the lambda calls one of the mapper's Select methods, and that method opens
 * SQL built by OldMoneyDocSQL or a GetSelectAllSQL text with bound values. Balances take another
 * path: RestOf runs three small queries and adds up their results. The field methods cast the
 * object without checking it, so they depend on the class pairs made in
 * RegisterOldMoneyDocMappers.
 */
#include "moneyold/fin_money_old_dm.h"

#include "db/db_datetime.h"
#include "db/db_dialect.h"
#include "moneyold/fin_money_old.h"
#include "nsi/ref_nsi.h"
#include "shell_session.h"
#include "sql/sql_query.h"

namespace {

// Both keys go into the FROM part and the WHERE part of GroupedTurnover, because a dialect may
// write an outer join in either place. The aliases l and a must match those used in that
// statement.
const QString TurnoverKey = QStringLiteral("l.bank_racc_id");
const QString AccountKey = QStringLiteral("a.bank_acc_id");

// The condition over the document (alias d) with its prefix: none for an
// empty condition or the always-true ones.
QString PrefixedCondition(const QString &condition)
{
    // Trimming comes first, so that blank text counts as empty and the prefix lands directly on
    // the first column name.
    const QString trimmed = condition.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("0=0") || trimmed == QLatin1String("(0=0)"))
        return trimmed.isEmpty() ? QStringLiteral("0=0") : trimmed;
    // Only the front of the text gets the alias: "status=3 and num=5" becomes "d.status=3 and
    // num=5". The condition therefore has to begin with a bare column name of fin_money_doc, and
    // later columns need their own alias if the name is ambiguous.
    return QStringLiteral("d.") + trimmed;
}

// Each bound is optional and inclusive, and a date whose value is not above zero leaves that side
// open. Every piece starts with " and ", so the result can only follow an existing condition; with
// neither date set it is an empty string.
QString PeriodOn(const TSQLDialect &dialect, const QString &column, TDateTime from, TDateTime to)
{
    QString where;
    if (from.value() > 0)
        where += QStringLiteral(" and ") + column + QStringLiteral(" >= ") + OldMoneyDocSQL::DateLiteral(dialect, from);
    if (to.value() > 0)
        where += QStringLiteral(" and ") + column + QStringLiteral(" <= ") + OldMoneyDocSQL::DateLiteral(dialect, to);
    return where;
}

} // namespace

// --- statements ---

QString OldMoneyDocSQL::DateLiteral(const TSQLDialect &dialect, TDateTime date)
{
    // The quotes are added here, so callers must not add their own. The text inside follows the
    // session's date format, which ties the finished statement to the session whose dialect built
    // it.
    return QLatin1Char('\'') + dialect.DateToStrSession(date) + QLatin1Char('\'');
}

// The comparison is strict, so a row dated exactly on the given date is not picked. As an
// aggregate without grouping, the query gives one row even when nothing matches, holding null,
// which RestOf checks for. There is no filter by account or person: the date found is common to
// all holders.
QString OldMoneyDocSQL::LastRestDate(const TSQLDialect &dialect, TDateTime date)
{
    return QStringLiteral(" select max(dat) from fin_money_oborot   where pr_oborot=0 and dat<") +
           DateLiteral(dialect, date);
}

// Sums turnover into one row per combination of pdr_id, account, currency, mol_id and status_mol.
// The constant columns fill in names that have no single value within a group. The condition is
// appended straight after the leading join text, so it must bring its own leading space or a
// complete first term, and it must use the alias l.
QString OldMoneyDocSQL::GroupedTurnover(const TSQLDialect &dialect, const QString &condition)
{
    return QStringLiteral("select 0 money_oborot_id, l.pdr_id, '' bank_acc, '' bank_name, 0 rate_nds, 0 psum_nds, "
                          "'' owner, max(l.dat) changetime, l.bank_racc_id, l.currency_id, l.mol_id, l.status_mol, "
                          "sum(l.psum_in) psum_in, sum(l.psum_out) psum_out, 'aaa' typedoc "
                          "from fin_money_oborot l") +
           dialect.OuterJoinTable(QStringLiteral("org_bank_acc"), QStringLiteral("a"), TurnoverKey, AccountKey) +
           QStringLiteral(" where ") + dialect.OuterJoinLeading(TurnoverKey, AccountKey) + condition +
           QStringLiteral(" group by l.pdr_id, l.bank_racc_id, l.currency_id, l.mol_id, l.status_mol");
}

// The leading space is needed: SameDayBefore puts this text right after "0=0 and", and without the
// space the two words would run together. Account 5 gives " l.bank_racc_id=5".
QString OldMoneyDocSQL::BankHolder(TObjectID bankAccId)
{
    return QStringLiteral(" l.bank_racc_id=") + IDToStr(bankAccId);
}

// Cash is identified by person and currency together, whereas a bank account is enough by itself
// in BankHolder. The leading space is needed here for the same reason.
QString OldMoneyDocSQL::CashHolder(TObjectID currencyId, TObjectID molId)
{
    return QStringLiteral(" l.mol_id=") + IDToStr(molId) + QStringLiteral(" and l.currency_id=") + IDToStr(currencyId);
}

// Covers the half-open range from lastRest, included, up to date, excluded. Rows on the date
// itself are left to SameDayBefore, so no row is counted by both queries.
QString OldMoneyDocSQL::RestBefore(const TSQLDialect &dialect, const QString &holder, TDateTime date,
                                   TDateTime lastRest)
{
    return GroupedTurnover(dialect, holder + QStringLiteral(" and l.dat<") + DateLiteral(dialect, date) +
                                        QStringLiteral(" and  l.dat >=") + DateLiteral(dialect, lastRest));
}

// Orders the movements within one date by document id: for ownId 40, rows of documents 38 and 39
// count, while 40 itself and anything later do not. The match on dat is an exact equality with the
// literal.
QString OldMoneyDocSQL::SameDayBefore(const TSQLDialect &dialect, const QString &holder, TDateTime date,
                                      TObjectID ownId)
{
    return GroupedTurnover(dialect, QStringLiteral("0=0 and") + holder + QStringLiteral(" and l.dat = ") +
                                        DateLiteral(dialect, date) + QStringLiteral(" and l.doc_id < ") +
                                        IDToStr(ownId));
}

QString OldMoneyDocSQL::ListOfTreeNode(const TSQLDialect &dialect, const QString &condition, int treeNum,
                                       TDateTime from, TDateTime to)
{
    // The flow type may be missing: an outer join on the process's type.
    return QStringLiteral("select d.* from fin_money_doc d, flow_process_in f") +
           dialect.OuterJoinTable(QStringLiteral("flow_type"), QStringLiteral("t"), QStringLiteral("f.flow_type_id"),
                                  QStringLiteral("t.flow_type_id")) +
           QStringLiteral(" where ") +
           dialect.OuterJoinLeading(QStringLiteral("f.flow_type_id"), QStringLiteral("t.flow_type_id")) +
           QStringLiteral("d.flow_process_in_id = f.id") + PeriodOn(dialect, QStringLiteral("d.dat_wire"), from, to) +
           QStringLiteral(" and ") + PrefixedCondition(condition) + QStringLiteral(" and f.tree_num = ") +
           QString::number(treeNum);
}

// Finds an organisation's lines that no ACT_SVERKI_LINE row refers to yet, leaving out documents
// with status 1. The later date comes before the earlier one in the parameters, and since both
// have the same type, the compiler will not notice a swap.
QString OldMoneyDocSQL::LinesForAct(const TSQLDialect &dialect, TDateTime dateTo, TDateTime dateFrom,
                                    TObjectID contractId, TObjectID orgId)
{
    QString sql = QStringLiteral("select a.* from fin_money_doc_contract a, fin_money_doc b "
                                 "where a.money_doc_id = b.money_doc_id and b.org_id = ") +
                  IDToStr(orgId) + QStringLiteral(" and b.status <> 1");
    // A null contract means every contract of the organisation. Otherwise the contract itself and
    // its direct children match, but not deeper descendants. The outer parentheses keep the "or"
    // from cancelling the organisation and status conditions.
    if (!contractId.isNull()) {
        const QString c = IDToStr(contractId);
        sql += QStringLiteral(" and (a.contract_id = ") + c +
               QStringLiteral(" or a.contract_id in (select contract_id from fin_contract ") +
               QStringLiteral(" where parent_id = ") + c + QStringLiteral("))");
    }
    // The start date alone decides whether the period applies: when it is not set, dateTo is
    // ignored too. When it is set, both ends are included.
    if (dateFrom.value() > 0) {
        sql += QStringLiteral(" and b.dat_wire between ") + DateLiteral(dialect, dateFrom) + QStringLiteral(" and ") +
               DateLiteral(dialect, dateTo);
    }
    // The inner "is not null" matters: in SQL, NOT IN against a list containing a null is never
    // true, so a single line without a reference would make the whole result empty.
    return sql + QStringLiteral(" and a.money_doc_contract_id not in (select s.money_doc_contract_id from "
                                "ACT_SVERKI_LINE s where s.money_doc_contract_id is not null)");
}

// --- TdmFinMoneyDoc ---

void TdmFinMoneyDoc::ReadFields(TPDObject *object)
{
    // The cast is unchecked and relies on this mapper being registered only for TpdFinMoneyDoc and
    // classes derived from it. A column added here normally needs its counterpart in WriteFields,
    // or a loaded value will not be stored again.
    auto *doc = static_cast<TpdFinMoneyDoc *>(object);
    doc->SetFioPass(ReadString(QStringLiteral("info_fio")));
    doc->SetPassport(ReadString(QStringLiteral("passport")));
    TSQLpdFlowDoc::ReadFields(object);
    doc->SetNum(ReadFloat(QStringLiteral("num")));
    doc->SetDat(ReadDateTime(QStringLiteral("dat")));
    doc->SetDatWire(ReadDateTime(QStringLiteral("dat_wire")));
    doc->SetOrgId(ReadID(QStringLiteral("org_id")));
    // Read as a number although WriteFields stores it as text; the two conversions have to be
    // changed together.
    doc->SetBankKodOrg(ReadFloat(QStringLiteral("bank_kod_org")));
    doc->SetBankAccOrg(ReadString(QStringLiteral("bank_acc_org")));
    doc->SetBankAccOrgId(ReadID(QStringLiteral("bank_acc_org_id")));
    doc->SetBankAccId(ReadID(QStringLiteral("bank_acc_id")));
    doc->SetPdrSrcId(ReadID(QStringLiteral("pdr_src_id")));
    doc->SetMolSrcId(ReadID(QStringLiteral("mol_src_id")));
    doc->SetMolSrcStatus(ReadFloat(QStringLiteral("mol_src_status")));
    doc->SetPdrTgtId(ReadID(QStringLiteral("pdr_tgt_id")));
    doc->SetMolTgtId(ReadID(QStringLiteral("mol_tgt_id")));
    doc->SetMolTgtStatus(ReadFloat(QStringLiteral("mol_tgt_status")));
    doc->SetCurrencyId(ReadID(QStringLiteral("currency_id")));
    doc->SetPsum(ReadFloat(QStringLiteral("psum")));
    doc->SetRateNds(ReadFloat(QStringLiteral("rate_nds")));
    doc->SetPsumNds(ReadFloat(QStringLiteral("psum_nds")));
    doc->SetRem(ReadString(QStringLiteral("rem")));
    doc->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
    doc->SetOwner(ReadString(QStringLiteral("owner")));
    doc->SetOrgAfterId(ReadID(QStringLiteral("org_after_id")));
    // This doc_id is a reference held by the document, and SelectOfDoc filters on it. The
    // document's own key is money_doc_id.
    doc->SetDocRemID(ReadID(QStringLiteral("doc_id")));
    // The stored rate is not read: the document takes its currency's rate
    // on the posting date when it is first asked for it.
}

void TdmFinMoneyDoc::WriteFields(TPDObject *object)
{
    auto *doc = static_cast<TpdFinMoneyDoc *>(object);
    WriteString(QStringLiteral("info_fio"), doc->FioPass());
    WriteString(QStringLiteral("passport"), doc->Passport());
    TSQLpdFlowDoc::WriteFields(object);
    WriteFloat(QStringLiteral("num"), doc->Num());
    WriteDateTime(QStringLiteral("dat"), doc->Dat());
    WriteDateTime(QStringLiteral("dat_wire"), doc->DatWire());
    WriteID(QStringLiteral("org_id"), doc->OrgId());
    // Zero stands for "no code" and is stored as an empty string. The 'f', 0 format keeps every
    // digit: 12345678 is written as "12345678", where the default format of QString::number would
    // give "1.23457e+07".
    WriteString(QStringLiteral("bank_kod_org"),
                doc->BankKodOrg() == 0 ? QString() : QString::number(doc->BankKodOrg(), 'f', 0));
    WriteString(QStringLiteral("bank_acc_org"), doc->BankAccOrg());
    WriteID(QStringLiteral("bank_acc_org_id"), doc->BankAccOrgId());
    WriteID(QStringLiteral("bank_acc_id"), doc->BankAccId());
    WriteID(QStringLiteral("pdr_src_id"), doc->PdrSrcId());
    WriteID(QStringLiteral("mol_src_id"), doc->MolSrcId());
    WriteFloat(QStringLiteral("mol_src_status"), doc->MolSrcStatus());
    WriteID(QStringLiteral("pdr_tgt_id"), doc->PdrTgtId());
    WriteID(QStringLiteral("mol_tgt_id"), doc->MolTgtId());
    WriteFloat(QStringLiteral("mol_tgt_status"), doc->MolTgtStatus());
    WriteID(QStringLiteral("currency_id"), doc->CurrencyId());
    WriteFloat(QStringLiteral("psum"), doc->Psum());
    WriteFloat(QStringLiteral("rate_nds"), doc->RateNds());
    WriteFloat(QStringLiteral("psum_nds"), doc->PsumNds());
    WriteString(QStringLiteral("rem"), doc->Rem());
    WriteDateTime(QStringLiteral("changetime"), doc->GetChangeTime());
    WriteString(QStringLiteral("owner"), doc->GetOwner());
    WriteID(QStringLiteral("org_after_id"), doc->OrgAfterId());
    WriteID(QStringLiteral("doc_id"), doc->DocRemID());
    // ReadFields does not load this column, so the value written comes from the document's own
    // calculation and may replace a different stored rate.
    WriteFloat(QStringLiteral("course"), doc->Course());
}

// Leaves out the document's own row, so saving it again under an unchanged number does not count
// as a clash. The condition has no limit by date or status: the number is compared with all the
// rows that GetSelectAllSQL covers.
bool TdmFinMoneyDoc::IsNumberUnique(TObjectID id, double num)
{
    auto query = SelectApart(this, GetSelectAllSQL() + QStringLiteral(" where num = :num and money_doc_id != :id"),
                             {{QStringLiteral("num"), num}, {QStringLiteral("id"), IDValue(id)}});
    return query->IsEmpty();
}

void TdmFinMoneyDoc::SelectOfTreeNode(const QString &condition, int treeNum)
{
    // The period is not a parameter but comes from the mapper's GetDateWPeriodBegin and
    // GetDateWPeriodEnd, and it is applied to dat_wire. An unset end leaves that side open.
    OpenSelect(this,
               OldMoneyDocSQL::ListOfTreeNode(Session()->Dialect(), condition, treeNum, GetDateWPeriodBegin(),
                                              GetDateWPeriodEnd()),
               {});
}

void TdmFinMoneyDoc::SelectFiltered(TDateTime dateTo, TDateTime dateFrom)
{
    // Both dates are always applied and included. Unlike PeriodOn, an unset date does not open the
    // range here but is bound as it stands. Only documents with status 3 or 4 are returned.
    OpenSelect(this,
               GetSelectAllSQL() +
                   QStringLiteral(" where dat_wire >= :dat_from and dat_wire <= :dat_to and status in (4, 3)"),
               {{QStringLiteral("dat_from"), QVariant::fromValue(dateFrom)},
                {QStringLiteral("dat_to"), QVariant::fromValue(dateTo)}});
}

void TdmFinMoneyDoc::SelectOfDoc(TObjectID docId)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where doc_id = :doc_id"),
               {{QStringLiteral("doc_id"), IDValue(docId)}});
}

// Takes incoming minus outgoing from the first row alone; further rows are not added in. No row at
// all counts as a balance of 0. A row with psum_in 500 and psum_out 120 gives 380.
double TdmFinMoneyDoc::FirstRowBalance(const QString &sql)
{
    auto query = SelectApart(this, sql, {});
    if (query->IsEmpty())
        return 0;
    query->First();
    return query->RawValue(QStringLiteral("psum_in")).toDouble() -
           query->RawValue(QStringLiteral("psum_out")).toDouble();
}

// Adds the movements since the last pr_oborot=0 date to those of the same day with a smaller
// document id. For 10 May with such a date on 1 May, the first query covers 1 May up to but not
// including 10 May, and the second covers 10 May for ids below ownId. The document being
// calculated is thus left out of its own opening balance.
double TdmFinMoneyDoc::RestOf(const QString &holder, TDateTime date, TObjectID ownId)
{
    const TSQLDialect &dialect = Session()->Dialect();
    const QVariant last = SelectValue(this, OldMoneyDocSQL::LastRestDate(dialect, date));
    // A null here means that no pr_oborot=0 row exists before the date; a default TDateTime then
    // becomes the lower bound.
    const TDateTime lastRest = last.isNull() ? TDateTime() : TDBDateTimeValue(last);
    return FirstRowBalance(OldMoneyDocSQL::RestBefore(dialect, holder, date, lastRest)) +
           FirstRowBalance(OldMoneyDocSQL::SameDayBefore(dialect, holder, date, ownId));
}

double TdmFinMoneyDoc::CalcBankRest(TObjectID bankAccId, TDateTime date, TObjectID ownId)
{
    // The ownId passed on is compared with doc_id in fin_money_oborot, so it has to be an id of
    // that kind.
    return RestOf(OldMoneyDocSQL::BankHolder(bankAccId), date, ownId);
}

double TdmFinMoneyDoc::CalcRest(TObjectID currencyId, TObjectID molId, TDateTime date, TObjectID ownId)
{
    return RestOf(OldMoneyDocSQL::CashHolder(currencyId, molId), date, ownId);
}

// --- kinds ---

void TdmBankDK::ReadFields(TPDObject *object)
{
    // The parent reads the shared columns first and this level adds only its own. Dropping the
    // parent call would leave all the inherited fields unfilled.
    TdmBankSrc::ReadFields(object);
    static_cast<TpdBankDK *>(object)->SetBalanceArticleId(ReadID(QStringLiteral("balance_article_id")));
}

void TdmBankDK::WriteFields(TPDObject *object)
{
    TdmBankSrc::WriteFields(object);
    WriteID(QStringLiteral("balance_article_id"), static_cast<TpdBankDK *>(object)->BalanceArticleId());
}

void TdmKassaDK::ReadFields(TPDObject *object)
{
    TdmFinMoneyDoc::ReadFields(object);
    // This mapper is also registered for TpdKassaDKOrder, so that class has to stay derived from
    // TpdKassaDK for the cast to be valid.
    auto *doc = static_cast<TpdKassaDK *>(object);
    doc->SetBalanceArticleId(ReadID(QStringLiteral("balance_article_id")));
    doc->SetBalanceArticleMolId(ReadID(QStringLiteral("balance_article_mol_id")));
}

void TdmKassaDK::WriteFields(TPDObject *object)
{
    TdmFinMoneyDoc::WriteFields(object);
    auto *doc = static_cast<TpdKassaDK *>(object);
    WriteID(QStringLiteral("balance_article_id"), doc->BalanceArticleId());
    WriteID(QStringLiteral("balance_article_mol_id"), doc->BalanceArticleMolId());
}

// --- lines ---

void TdmFinMoneyDocContract::ReadFields(TPDObject *object)
{
    // The money control reference is not read at this level. The mappers for bank and cash line
    // kinds add it themselves, so a plain line loaded here does not carry it.
    auto *line = static_cast<TpdFinMoneyDocContract *>(object);
    line->SetRateNDS(ReadFloat(QStringLiteral("percent_nds")));
    line->SetCurrencyID(ReadID(QStringLiteral("currency_id")));
    line->SetOrgID(ReadID(QStringLiteral("org_id")));
    line->SetMoneyOborotID(ReadID(QStringLiteral("money_oborot_id")));
    line->SetPSumCur(ReadFloat(QStringLiteral("psum_cur")));
    line->SetDat(ReadDateTime(QStringLiteral("dat")));
    // The line's rate is loaded from its row and written back, unlike the header's rate, which is
    // only written.
    line->SetCourse(ReadFloat(QStringLiteral("course")));
    line->SetMoneyDocId(ReadID(QStringLiteral("money_doc_id")));
    line->SetContractId(ReadID(QStringLiteral("contract_id")));
    line->SetPsumIn(ReadFloat(QStringLiteral("psum_in")));
    line->SetPsumOut(ReadFloat(QStringLiteral("psum_out")));
    line->SetOwner(ReadString(QStringLiteral("owner")));
    line->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
    line->SetFinArticleId(ReadID(QStringLiteral("fin_article_id")));
    line->SetPSumNDS(ReadFloat(QStringLiteral("psum_nds")));
    line->SetPsumMoneyControlIn(ReadFloat(QStringLiteral("psum_money_control_in")));
}

void TdmFinMoneyDocContract::WriteFields(TPDObject *object)
{
    auto *line = static_cast<TpdFinMoneyDocContract *>(object);
    WriteFloat(QStringLiteral("percent_nds"), line->RateNDS());
    WriteID(QStringLiteral("currency_id"), line->CurrencyID());
    WriteID(QStringLiteral("org_id"), line->OrgID());
    WriteID(QStringLiteral("money_oborot_id"), line->MoneyOborotID());
    WriteFloat(QStringLiteral("psum_cur"), line->PSumCur());
    WriteDateTime(QStringLiteral("dat"), line->Dat());
    WriteFloat(QStringLiteral("course"), line->Course());
    WriteID(QStringLiteral("money_doc_id"), line->MoneyDocId());
    WriteID(QStringLiteral("contract_id"), line->ContractId());
    WriteFloat(QStringLiteral("psum_in"), line->PsumIn());
    WriteFloat(QStringLiteral("psum_out"), line->PsumOut());
    WriteString(QStringLiteral("owner"), line->GetOwner());
    WriteDateTime(QStringLiteral("changetime"), line->GetChangeTime());
    WriteID(QStringLiteral("fin_article_id"), line->FinArticleId());
    WriteFloat(QStringLiteral("psum_nds"), line->PSumNDS());
    WriteFloat(QStringLiteral("psum_money_control_in"), line->PsumMoneyControlIn());
}

void TdmFinMoneyDocContract::SelectOfDoc(TObjectID docId)
{
    // Filters on money_doc_id, the key of the header. The header mapper's method of the same name
    // filters on doc_id instead, so the two expect different ids.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where money_doc_id=:doc"),
               {{QStringLiteral("doc"), IDValue(docId)}});
}

void TdmFinMoneyDocContract::SelectByOborot(TObjectID oborotId)
{
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where money_oborot_id = :oborot"),
               {{QStringLiteral("oborot"), IDValue(oborotId)}});
}

void TdmFinMoneyDocContract::SelectForAct(TDateTime dateTo, TDateTime dateFrom, TObjectID contractId, TObjectID orgId)
{
    // The statement already contains its values as literals, hence the empty set of bound values.
    OpenSelect(this, OldMoneyDocSQL::LinesForAct(Session()->Dialect(), dateTo, dateFrom, contractId, orgId), {});
}

void TdmFinMoneyDocContract::SelectByFilter(const QString &condition)
{
    // The period is tested on the header's dat, not on dat_wire as in SelectOfTreeNode. An empty
    // condition is replaced by "0=0" so that there is still a valid term to combine. Both tables
    // have columns such as dat and org_id, so a caller's condition must name them with a. or b.
    const QString where = BuildWorkPeriodWhere(Session(), QStringLiteral("b.dat"),
                                               condition.trimmed().isEmpty() ? QStringLiteral("0=0") : condition);
    OpenSelect(this,
               QStringLiteral("select a.* from fin_money_doc_contract a, fin_money_doc b "
                              "where a.money_doc_id = b.money_doc_id and ") +
                   where,
               {});
}

void TdmFinMoneyDocContract::SelectOfMoneyControl(TObjectID lineId, TObjectID moneyControlId)
{
    QString sql = GetSelectAllSQL() + QStringLiteral(" where MONEY_CONTROL_ID = :mc");
    QVariantMap values{{QStringLiteral("mc"), IDValue(moneyControlId)}};
    // A line not yet stored has no identifier to leave out.
    if (!lineId.isNull()) {
        // The placeholder and its value are added together, so the bound values always match the
        // text. The ordering is appended only afterwards, since ORDER BY has to follow the last
        // condition.
        sql += QStringLiteral(" and money_doc_contract_id <> :line");
        values.insert(QStringLiteral("line"), IDValue(lineId));
    }
    OpenSelect(this, sql + QStringLiteral(" order by money_doc_contract_id desc"), values);
}

void TDMBankSrcContract::ReadFields(TPDObject *object)
{
    TdmFinMoneyDocContract::ReadFields(object);
    static_cast<TpdBankSrcContract *>(object)->SetMoneyControlId(ReadID(QStringLiteral("MONEY_CONTROL_ID")));
}

void TDMBankSrcContract::WriteFields(TPDObject *object)
{
    TdmFinMoneyDocContract::WriteFields(object);
    WriteID(QStringLiteral("MONEY_CONTROL_ID"), static_cast<TpdBankSrcContract *>(object)->MoneyControlId());
}

void TdmBankDKContract::ReadFields(TPDObject *object)
{
    // Goes through TDMBankSrcContract rather than the base line mapper, which is how the money
    // control reference gets loaded for this kind as well.
    TDMBankSrcContract::ReadFields(object);
    static_cast<TpdBankDKContract *>(object)->SetBalanceArticleId(ReadID(QStringLiteral("balance_article_ID")));
}

void TdmBankDKContract::WriteFields(TPDObject *object)
{
    TDMBankSrcContract::WriteFields(object);
    WriteID(QStringLiteral("balance_article_ID"), static_cast<TpdBankDKContract *>(object)->BalanceArticleId());
}

void TdmKassaDKContract::ReadFields(TPDObject *object)
{
    // This kind builds directly on the base line mapper, so it has to handle money_control_id
    // itself, in reading and in writing.
    TdmFinMoneyDocContract::ReadFields(object);
    auto *line = static_cast<TpdKassaDKContract *>(object);
    line->SetBalanceArticleId(ReadID(QStringLiteral("balance_article_id")));
    line->SetMoneyControlId(ReadID(QStringLiteral("money_control_id")));
}

void TdmKassaDKContract::WriteFields(TPDObject *object)
{
    TdmFinMoneyDocContract::WriteFields(object);
    auto *line = static_cast<TpdKassaDKContract *>(object);
    WriteID(QStringLiteral("balance_article_id"), line->BalanceArticleId());
    WriteID(QStringLiteral("money_control_id"), line->MoneyControlId());
}

// --- lists ---

TpdFinMoneyDocList *TpdFinMoneyDocList::CreateOfTreeNode(TFWObject *owner, const TPDClass &itemClass,
                                                         const QString &condition, int treeNum)
{
    // The lambda captures the arguments by reference, so it may only run while this call is in
    // progress; storing it for later use would leave it with dangling references. The same holds
    // for the other list factories below.
    return CreateListFromMapper<IDMFinMoneyDocOld, TpdFinMoneyDocList>(
        owner, &itemClass, [&](IDMFinMoneyDocOld *dm) { dm->SelectOfTreeNode(condition, treeNum); });
}

TpdFinKassaList *TpdFinKassaList::CreateKassaListByNum(TFWObject *owner, const QString &condition, int treeNum)
{
    // Runs the same selection as CreateOfTreeNode but fixes the item class to TpdFinKassa. The
    // select itself does not filter by kind, so the caller's condition or tree number has to
    // narrow the rows to cash documents.
    return CreateListFromMapper<IDMFinMoneyDocOld, TpdFinKassaList>(
        owner, &TpdFinKassa::Class(), [&](IDMFinMoneyDocOld *dm) { dm->SelectOfTreeNode(condition, treeNum); });
}

TpdFinMoneyDocList *TpdFinMoneyDocList::CreateFiltered(TFWObject *owner, TDateTime dateTo, TDateTime dateFrom)
{
    return CreateListFromMapper<IDMFinMoneyDocOld, TpdFinMoneyDocList>(
        owner, &TpdFinMoneyDoc::Class(), [&](IDMFinMoneyDocOld *dm) { dm->SelectFiltered(dateTo, dateFrom); });
}

TpdFinMoneyDocList *TpdFinMoneyDocList::CreateOfDoc(TFWObject *owner, const TPDClass &itemClass, TObjectID docId)
{
    return CreateListFromMapper<IDMFinMoneyDocOld, TpdFinMoneyDocList>(
        owner, &itemClass, [&](IDMFinMoneyDocOld *dm) { dm->SelectOfDoc(docId); });
}

TpdFinMoneyDocContractList *TpdFinMoneyDocContractList::CreateForAct(TFWObject *owner, TDateTime dateTo,
                                                                     TDateTime dateFrom, TObjectID contractId,
                                                                     TObjectID orgId, const TPDClass *itemClass)
{
    // A null itemClass falls back to the plain contract line. Passing a derived class is the way
    // to get the extra columns that only its own mapper reads.
    return CreateListFromMapper<IDMFinMoneyDocContractOld, TpdFinMoneyDocContractList>(
        owner, itemClass ? itemClass : &TpdFinMoneyDocContract::Class(),
        [&](IDMFinMoneyDocContractOld *dm) { dm->SelectForAct(dateTo, dateFrom, contractId, orgId); });
}

TpdFinMoneyDocContractList *TpdFinMoneyDocContractList::CreateByOborot(TFWObject *owner, TObjectID oborotId)
{
    return CreateListFromMapper<IDMFinMoneyDocContractOld, TpdFinMoneyDocContractList>(
        owner, &TpdFinMoneyDocContract::Class(), [&](IDMFinMoneyDocContractOld *dm) { dm->SelectByOborot(oborotId); });
}

TpdFinMoneyDocContractList *TpdFinMoneyDocContractList::CreateByFilter(TFWObject *owner, const QString &condition,
                                                                       const TPDClass *itemClass)
{
    return CreateListFromMapper<IDMFinMoneyDocContractOld, TpdFinMoneyDocContractList>(
        owner, itemClass ? itemClass : &TpdFinMoneyDocContract::Class(),
        [&](IDMFinMoneyDocContractOld *dm) { dm->SelectByFilter(condition); });
}

TpdFinMoneyDocContractList *TpdFinMoneyDocContractList::CreateOfMoneyControl(TFWObject *owner, TObjectID lineId,
                                                                             TObjectID moneyControlId)
{
    // Uses TpdBankSrcContract because its mapper reads MONEY_CONTROL_ID; plain contract lines
    // would come back without the reference they were selected by.
    return CreateListFromMapper<IDMFinMoneyDocContractOld, TpdFinMoneyDocContractList>(
        owner, &TpdBankSrcContract::Class(),
        [&](IDMFinMoneyDocContractOld *dm) { dm->SelectOfMoneyControl(lineId, moneyControlId); });
}

// Pairs each document and line class with the mapper that reads and writes it. A pair has to agree
// with the static_cast inside that mapper: registering a class with a mapper meant for an
// unrelated or more derived class would compile, yet give undefined behaviour on load or save. A
// new kind with columns of its own needs its own mapper here.
void RegisterOldMoneyDocMappers()
{
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // The cash orders and the organisations' cash kind have the header
    // mapper too: loading them and the exports registered for them need one.
    for (const TPDClass *pd : {&TpdFinMoneyDoc::Class(), &TpdBank::Class(), &TpdFinKassa::Class(), &TpdKassa::Class(),
                               &TpdKassaInOutOrg::Class()})
        factory->RegisterClasses(*pd, TdmFinMoneyDoc::Class());
    factory->RegisterClasses(TpdBankSrc::Class(), TdmBankSrc::Class());
    factory->RegisterClasses(TpdBankDK::Class(), TdmBankDK::Class());
    factory->RegisterClasses(TpdKassaDK::Class(), TdmKassaDK::Class());
    // The order kind shares the TdmKassaDK mapper, so it gets both balance article fields but
    // nothing beyond them.
    factory->RegisterClasses(TpdKassaDKOrder::Class(), TdmKassaDK::Class());
    // These three line kinds use the base line mapper, so any field they add beyond the common
    // columns would not be loaded or stored.
    for (const TPDClass *pd :
         {&TpdFinMoneyDocContract::Class(), &TpdFinBankContract::Class(), &TpdKassaInOutOrgContract::Class()})
        factory->RegisterClasses(*pd, TdmFinMoneyDocContract::Class());
    factory->RegisterClasses(TpdBankSrcContract::Class(), TDMBankSrcContract::Class());
    factory->RegisterClasses(TpdBankDKContract::Class(), TdmBankDKContract::Class());
    factory->RegisterClasses(TpdKassaDKContract::Class(), TdmKassaDKContract::Class());
}
