/*
 * Selects money documents and their lines from the database and turns the rows into lists of
 * objects. A static Create function of a list names the item class and a Load method; the mapper's
 * Load method gets its SQL condition as text from MoneyDocConditions and runs it through
 * OpenWhere. The mappers' DeclareColumns methods tie object properties to table columns, each kind
 * adding its own on top of its base class. RegisterMoneyDocMappers pairs each item class with its
 * mapper, so it has to run before lists are created. Values travel inside the SQL text as
 * literals, not as bound parameters.
 */
#include "moneydoc/fin_money_doc_dm.h"

#include "accounts/fin_balance_article.h"
#include "fw_errors.h"
#include "moneydoc/fin_money_line.h"
#include "nsi/ref_nsi.h"

#include <cmath>

namespace {

// Quotes the date in the session's own text format, so the literal can be put straight into a
// condition. Callers must not add quotes of their own.
QString DocDateLiteral(TDMSession *session, TDateTime date)
{
    return QLatin1Char('\'') + session->DateToStrSession(date) + QLatin1Char('\'');
}

// Optional conditions are passed as empty strings and dropped here, so callers need no branching
// around "and". With nothing left it gives "0=0", which keeps the text after "where" valid and
// lets all rows through. For example, {"", "a = 1", "b = 2"} becomes "a = 1 and b = 2". Parts are
// not put in parentheses, so a part with a top-level "or" has to bring its own.
QString JoinConditions(const QStringList &parts)
{
    QStringList present;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            present << part;
    }
    return present.isEmpty() ? QStringLiteral("0=0") : present.join(QStringLiteral(" and "));
}

QString ColumnIs(const QString &column, TObjectID id)
{
    return column + QStringLiteral(" = ") + IDToStr(id);
}

// The period on dat_wire; each end bound only when positive.
QString WirePeriod(TDMSession *session, TDateTime datBeg, TDateTime datEnd)
{
    // Both bounds are inclusive. With neither date set the result is an empty string, which is not
    // a valid condition by itself, so callers pass it through JoinConditions. Once a bound is
    // present, documents with a null dat_wire drop out, because comparing null is never true in
    // SQL.
    QStringList parts;
    if (datBeg.value() > 0)
        parts << QStringLiteral("dat_wire >= ") + DocDateLiteral(session, datBeg);
    if (datEnd.value() > 0)
        parts << QStringLiteral("dat_wire <= ") + DocDateLiteral(session, datEnd);
    return parts.join(QStringLiteral(" and "));
}

} // namespace

// --- conditions ---

QString MoneyDocConditions::ByDatWireTo(TDMSession *session, TDateTime date)
{
    return QStringLiteral("dat_wire <= ") + DocDateLiteral(session, date);
}

// Unlike the period conditions below, both dates go into the text unconditionally, so the caller
// has to supply a real beginning and end. The article list passes through StrictIDList, with the
// message prefix for a bad list, before it becomes part of the SQL.
QString MoneyDocConditions::ForSalary(TDMSession *session, const QString &articleIds, TObjectID orgId, TObjectID molId,
                                      TDateTime datBeg, TDateTime datEnd)
{
    const QString org = IDToStr(orgId);
    const QString mol = IDToStr(molId);
    // The organisation part has two branches. With orgId 5, a document whose org_sobstv_id is 5
    // passes if its org_id is empty or not found in main_org; if its org_id is 8 and main_org
    // holds 8, it passes for organisation 8 instead, through the second branch. The inner "org_id
    // is not null" matters: one null in a "not in" subquery would make the test unknown for every
    // non-null org_id. The outer parentheses keep the "or" from escaping into the joined "and"
    // chain.
    return JoinConditions(
        {QStringLiteral("dat_wire >= ") + DocDateLiteral(session, datBeg),
         QStringLiteral("dat_wire <= ") + DocDateLiteral(session, datEnd),
         InCondition(QStringLiteral("fin_article_id"),
                     StrictIDList(articleIds, QStringLiteral("Неверный список статей: "))),
         QStringLiteral("((org_sobstv_id = %1 and (org_id is null or org_id not in (select org_id from main_org "
                        "where org_id is not null))) or org_id = %1)")
             .arg(org),
         QStringLiteral("not exists (select 1 from fin_salary_line sl join fin_salary s on s.fin_salary_id = "
                        "sl.fin_salary_id where sl.money_doc_id = fin_money_doc.money_doc_id and s.employes_id = %1)")
             .arg(mol),
         QStringLiteral("(mol_src_id is null or mol_src_id <> %1)").arg(mol)});
}

// Reaches the documents through the lines of the cashier document, since a money document stores
// only the line's id. The "not in" test on status also drops rows where status is null.
QString MoneyDocConditions::ByKassirDoc(TObjectID kassirDocId)
{
    return QStringLiteral("fin_kassir_line_id in (select fin_kassir_line_id from fin_kassir_line where "
                          "fin_kassir_doc_id = ") +
           IDToStr(kassirDocId) + QStringLiteral(") and status not in (5, 1)");
}

// The counterpart of ByKassirDoc: it picks documents not yet tied to a cashier line. The date
// limit is on dat, not on dat_wire as in the period conditions, and has no lower bound. The
// coalesce lets documents with a null x pass as if it were 0.
QString MoneyDocConditions::ForKassirDoc(TDMSession *session, int typeOpl, TObjectID holderId, TObjectID currencyId,
                                         TDateTime date)
{
    // A null holder leaves this string empty and JoinConditions drops it, so documents of all
    // holders are selected. Otherwise typeOpl chooses the column: 1 with holder 7 gives
    // "bank_acc_id = 7", while 0 gives "mol_tgt_id = 7".
    QString holder;
    if (!holderId.isNull())
        holder = ColumnIs(typeOpl == 1 ? QStringLiteral("bank_acc_id") : QStringLiteral("mol_tgt_id"), holderId);
    return JoinConditions(
        {QStringLiteral("fin_kassir_line_id is null"), holder, ColumnIs(QStringLiteral("currency_id"), currencyId),
         QStringLiteral("dat <= ") + DocDateLiteral(session, date), QStringLiteral("type_opl = %1").arg(typeOpl),
         QStringLiteral("coalesce(x, 0) <> 1"), QStringLiteral("status not in (5, 1)")});
}

// The id is compared with exactly one of the two columns, chosen by the flag. A null processId
// removes the process condition instead of searching for documents without a process.
QString MoneyDocConditions::ByDocIDPayOrParent(bool byDocIdPay, TObjectID id, TObjectID processId)
{
    return JoinConditions({ColumnIs(byDocIdPay ? QStringLiteral("doc_id_pay") : QStringLiteral("parent_doc_id"), id),
                           processId.isNull() ? QString() : ColumnIs(QStringLiteral("flow_process_in_id"), processId)});
}

QString MoneyDocConditions::ByPeriod(TDMSession *session, TDateTime datBeg, TDateTime datEnd)
{
    // A single part still goes through JoinConditions, because WirePeriod may be empty; with both
    // dates unset, the condition becomes "0=0" and selects all documents.
    return JoinConditions({WirePeriod(session, datBeg, datEnd)});
}

// The bank flag sets two things that must agree: the type_opl value and the column that id is
// compared with. For id 7, true gives "type_opl = 1 and bank_acc_id = 7", false gives "type_opl =
// 0 and mol_tgt_id = 7". The id is required here, unlike the holder in ForKassirDoc, while either
// end of the period may be left open.
QString MoneyDocConditions::ByPeriodCashOrBank(TDMSession *session, bool bank, TObjectID id, TObjectID currencyId,
                                               TDateTime datBeg, TDateTime datEnd)
{
    return JoinConditions({WirePeriod(session, datBeg, datEnd),
                           bank ? QStringLiteral("type_opl = 1 and ") + ColumnIs(QStringLiteral("bank_acc_id"), id)
                                : QStringLiteral("type_opl = 0 and ") + ColumnIs(QStringLiteral("mol_tgt_id"), id),
                           ColumnIs(QStringLiteral("currency_id"), currencyId)});
}

// --- TdmFinMoneyDoc2 ---

void TdmFinMoneyDoc2::DeclareColumns()
{
    TdmFlowDocCur3::DeclareColumns();
    const QMetaObject *pd = &TpdFinMoneyDoc2::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Psum"), 6, 18, none, QStringLiteral("psum"));
    CreateSyncedParam(pd, QStringLiteral("PsumDoc"), 6, 18, none, QStringLiteral("psum_doc"));
    CreateSyncedParam(pd, QStringLiteral("DatWire"), 0, 0, none, QStringLiteral("dat_wire"));
    CreateSyncedParam(pd, QStringLiteral("FlowProcessInID"), 0, 0, QStringLiteral("FLOW_PROCESS_IN"),
                      QStringLiteral("flow_process_in_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgSobstvID"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_sobstv_id"));
    CreateSyncedParam(pd, QStringLiteral("FinArticleID"), 0, 0, QStringLiteral("FIN_ARTICLE"),
                      QStringLiteral("fin_article_id"));
    CreateSyncedParam(pd, QStringLiteral("PSumCurr"), 6, 18, none, QStringLiteral("psum_curr"));
    CreateSyncedParam(pd, QStringLiteral("TypeOpl"), 0, 1, none, QStringLiteral("type_opl"));
    CreateSyncedParam(pd, QStringLiteral("FinBalanceID"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"),
                      QStringLiteral("BALANCE_ARTICLE_ID"));
    CreateSyncedParam(pd, QStringLiteral("FinBalanceMolID"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"),
                      QStringLiteral("BALANCE_ARTICLE_MOL_ID"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("PSumOst"), 6, 18, none, QStringLiteral("psum_ost"));
    CreateSyncedParam(pd, QStringLiteral("Rem"), 0, 2000, none, QStringLiteral("Rem"));
    CreateSyncedParam(pd, QStringLiteral("Foundation"), 0, 250, none, QStringLiteral("Foundation"));
    CreateSyncedParam(pd, QStringLiteral("MolSrcId"), 0, 0, QStringLiteral("EMPLOYES"), QStringLiteral("mol_src_id"));
    CreateSyncedParam(pd, QStringLiteral("PdrSrcId"), 0, 0, QStringLiteral("PDR"), QStringLiteral("pdr_src_id"));
    CreateSyncedParam(pd, QStringLiteral("MolTgtId"), 0, 0, QStringLiteral("EMPLOYES"), QStringLiteral("mol_tgt_id"));
    CreateSyncedParam(pd, QStringLiteral("PdrTgtId"), 0, 0, QStringLiteral("PDR"), QStringLiteral("pdr_tgt_id"));
    // The cashier reports' table keys this column when it is created.
    CreateSyncedParam(pd, QStringLiteral("FinKassirLineId"), 0, 0, none, QStringLiteral("fin_kassir_line_id"));
    CreateSyncedParam(pd, QStringLiteral("ParentDocId"), 0, 0, none, QStringLiteral("parent_doc_id"));
    CreateSyncedParam(pd, QStringLiteral("PsumNds"), 6, 18, none, QStringLiteral("psum_nds"));
    CreateSyncedParam(pd, QStringLiteral("RateNds"), 6, 18, none, QStringLiteral("rate_nds"));
    CreateSyncedParam(pd, QStringLiteral("Distrib"), 0, 1, none, QStringLiteral("Distrib"));
    CreateSyncedParam(pd, QStringLiteral("Employes"), 0, 250, none, QStringLiteral("employes"));
    CreateSyncedParam(pd, QStringLiteral("DocIDPay"), 0, 0, none, QStringLiteral("doc_id_pay"));
    CreateSyncedParam(pd, QStringLiteral("X"), 0, 1, none, QStringLiteral("x"));
    CreateSyncedParam(pd, QStringLiteral("FinAnalyticsID"), 0, 0, QStringLiteral("FIN_ANALYTICS"),
                      QStringLiteral("fin_analytics_id"));
}

// The common end of all the Load methods of money documents. The where text must not be empty,
// which is why optional conditions fall back to "0=0". An empty order adds no sorting, and the
// database may then return rows in any order. The text is used as it stands and no parameters are
// bound, so values have to be in it already.
void TdmFinMoneyDoc2::OpenWhere(const QString &where, const QString &order)
{
    QString sql = GetSelectAllSQL() + QStringLiteral(" where ") + where;
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    OpenSelect(this, sql, {});
}

void TdmFinMoneyDoc2::LoadByDatWireTo(TDateTime date)
{
    OpenWhere(MoneyDocConditions::ByDatWireTo(Session(), date));
}

void TdmFinMoneyDoc2::LoadForSalary(const QString &articleIds, TObjectID orgId, TObjectID molId, TDateTime datBeg,
                                    TDateTime datEnd)
{
    OpenWhere(MoneyDocConditions::ForSalary(Session(), articleIds, orgId, molId, datBeg, datEnd),
              QStringLiteral("dat_wire"));
}

void TdmFinMoneyDoc2::LoadByKassirDoc(TObjectID kassirDocId)
{
    // Sorting by currency first puts the documents of one currency next to each other, by date
    // within it. LoadForKassirDoc sorts by date alone, as its condition already fixes a single
    // currency.
    OpenWhere(MoneyDocConditions::ByKassirDoc(kassirDocId), QStringLiteral("currency_id, dat"));
}

void TdmFinMoneyDoc2::LoadForKassirDoc(int typeOpl, TObjectID holderId, TObjectID currencyId, TDateTime date)
{
    OpenWhere(MoneyDocConditions::ForKassirDoc(Session(), typeOpl, holderId, currencyId, date), QStringLiteral("dat"));
}

void TdmFinMoneyDoc2::LoadByDocIDPayOrParent(bool byDocIdPay, TObjectID id, TObjectID processId)
{
    OpenWhere(MoneyDocConditions::ByDocIDPayOrParent(byDocIdPay, id, processId));
}

void TdmFinMoneyDoc2::LoadByPeriod(TDateTime datBeg, TDateTime datEnd)
{
    OpenWhere(MoneyDocConditions::ByPeriod(Session(), datBeg, datEnd));
}

void TdmFinMoneyDoc2::LoadByPeriodCashOrBank(bool bank, TObjectID id, TObjectID currencyId, TDateTime datBeg,
                                             TDateTime datEnd)
{
    OpenWhere(MoneyDocConditions::ByPeriodCashOrBank(Session(), bank, id, currencyId, datBeg, datEnd));
}

// --- kinds ---

void TdmFinMoneyDoc2Bank::DeclareColumns()
{
    TdmFinMoneyDoc2::DeclareColumns();
    const QMetaObject *pd = &TpdFinMoneyDoc2Bank::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("BankAccOrgId"), 0, 0, QStringLiteral("ORG_BANK_ACC"),
                      QStringLiteral("bank_acc_org_id"));
    CreateSyncedParam(pd, QStringLiteral("BankAccId"), 0, 0, QStringLiteral("ORG_BANK_ACC"),
                      QStringLiteral("bank_acc_id"));
}

// Builds on the bank kind, so these documents carry the bank account columns as well as the two
// commission columns.
void TdmFinMoneyDoc2CrCheck::DeclareColumns()
{
    TdmFinMoneyDoc2Bank::DeclareColumns();
    const QMetaObject *pd = &TpdFinMoneyDoc2CrCheck::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("BankCom"), 6, 18, QString(), QStringLiteral("bank_com"));
    CreateSyncedParam(pd, QStringLiteral("PSumBankCom"), 6, 18, QString(), QStringLiteral("psum_bank_com"));
}

// Extends the general document directly, so this mapper does not declare the bank account columns.
void TdmFinMoneyDoc2Transfer::DeclareColumns()
{
    TdmFinMoneyDoc2::DeclareColumns();
    CreateSyncedParam(&TpdFinMoneyDoc2Transfer::staticMetaObject, QStringLiteral("MoneyDocParentId"), 0, 0,
                      QStringLiteral("FIN_MONEY_DOC"), QStringLiteral("money_doc_parent_id"));
}

// --- lines ---

void TdmFinMoneyLine2Org::DeclareColumns()
{
    TdmFlowLineCur3::DeclareColumns();
    // Property names here may also differ from their columns: StoredMoneyControlId is kept in
    // money_control_id and PsumBankPercent in SUMMA_BANK_PERCENT.
    const QMetaObject *pd = &TpdFinMoneyLine2Org::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, none, QStringLiteral("info"));
    CreateSyncedParam(pd, QStringLiteral("AddInfo"), 0, 250, none, QStringLiteral("add_info"));
    CreateSyncedParam(pd, QStringLiteral("FullInfo"), 0, 250, none, QStringLiteral("full_info"));
    CreateSyncedParam(pd, QStringLiteral("PsumIn"), 6, 18, none, QStringLiteral("psum_in"));
    CreateSyncedParam(pd, QStringLiteral("PsumOut"), 6, 18, none, QStringLiteral("psum_out"));
    CreateSyncedParam(pd, QStringLiteral("PSumOst"), 6, 18, none, QStringLiteral("psum_ost"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("Course"), 10, 18, none, QStringLiteral("Course"));
    CreateSyncedParam(pd, QStringLiteral("PsumCur"), 6, 18, none, QStringLiteral("psum_cur"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    // The contracts' table keys this column when it is created.
    CreateSyncedParam(pd, QStringLiteral("ContractId"), 0, 0, none, QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("Dat"), 0, 0, none, QStringLiteral("Dat"));
    CreateSyncedParam(pd, QStringLiteral("StoredMoneyControlId"), 0, 0, QStringLiteral("MONEY_CONTROL"),
                      QStringLiteral("money_control_id"));
    CreateSyncedParam(pd, QStringLiteral("PsumMoneyControlIn"), 6, 18, none, QStringLiteral("psum_money_control_in"));
    CreateSyncedParam(pd, QStringLiteral("FinArticleID"), 0, 0, QStringLiteral("FIN_ARTICLE"),
                      QStringLiteral("fin_article_id"));
    CreateSyncedParam(pd, QStringLiteral("TypeOpl"), 0, 1, none, QStringLiteral("type_opl"));
    CreateSyncedParam(pd, QStringLiteral("FinBalanceID"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"),
                      QStringLiteral("BALANCE_ARTICLE_ID"));
    CreateSyncedParam(pd, QStringLiteral("PsumBankPercent"), 6, 18, none, QStringLiteral("SUMMA_BANK_PERCENT"));
    CreateSyncedParam(pd, QStringLiteral("PsumNds"), 6, 18, none, QStringLiteral("psum_nds"));
    CreateSyncedParam(pd, QStringLiteral("ParentID"), 0, 0, none, QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("PsumNde"), 6, 18, none, QStringLiteral("psum_nde"));
    CreateSyncedParam(pd, QStringLiteral("KursForNde"), 6, 18, none, QStringLiteral("kurs_for_nde"));
    CreateSyncedParam(pd, QStringLiteral("BaseNsiInfoId"), 0, 0, QStringLiteral("BASE_NSI"),
                      QStringLiteral("base_nsi_info_id"));
}

// Finds lines through their money_control record; a record counts as having no source document
// when id_account is null or 0. The owner is one or the other: if molId is set, orgId is ignored,
// so an organisation's records are reached only with a null molId.
void TdmFinMoneyLine2Org::LoadWithoutSourceDoc(TObjectID orgId, TObjectID molId)
{
    // money_control keeps no person column yet: the person's records are
    // those its salary subsystem writes with mol_id.
    const QString owner =
        molId.isNull() ? ColumnIs(QStringLiteral("m.org_id"), orgId) : ColumnIs(QStringLiteral("m.mol_id"), molId);
    OpenSelect(this,
               GetSelectAllSQL() +
                   QStringLiteral(" where money_control_id in (select m.money_control_id from money_control m where "
                                  "(m.id_account is null or m.id_account = 0) and ") +
                   owner + QLatin1Char(')'),
               {});
}

TpdFinMoneyLine2OrgList *TpdFinMoneyLine2OrgList::CreateWithoutSourceDoc(TFWObject *owner, TObjectID orgId,
                                                                         TObjectID molId)
{
    // The lambda holds the arguments by reference, so it is valid only while this call is running
    // and must not be stored for later.
    return CreateListFromMapper<IDMFinMoneyLine2Org, TpdFinMoneyLine2OrgList>(
        owner, &TpdFinMoneyLine2Org::Class(), [&](IDMFinMoneyLine2Org *dm) { dm->LoadWithoutSourceDoc(orgId, molId); });
}

// --- lists ---

namespace {

// Shared by all the document lists. The item class decides the kind of object created and, through
// the registered pairs, which mapper and therefore which columns are used; select then chooses the
// Load method. That mapper must provide IDMFinMoneyDoc2.
TpdFinMoneyDoc2List *DocList(TFWObject *owner, const TPDClass &itemClass,
                             const std::function<void(IDMFinMoneyDoc2 *)> &select)
{
    return CreateListFromMapper<IDMFinMoneyDoc2, TpdFinMoneyDoc2List>(owner, &itemClass, select);
}

} // namespace

TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateByDatWireTo(TFWObject *owner, TDateTime date)
{
    return DocList(owner, TpdFinMoneyDoc2::Class(), [&](IDMFinMoneyDoc2 *dm) { dm->LoadByDatWireTo(date); });
}

TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateForSalary(TFWObject *owner, const QString &articleIds, TObjectID orgId,
                                                          TObjectID molId, TDateTime datBeg, TDateTime datEnd)
{
    return DocList(owner, TpdFinMoneyDoc2::Class(),
                   [&](IDMFinMoneyDoc2 *dm) { dm->LoadForSalary(articleIds, orgId, molId, datBeg, datEnd); });
}

// The cash-book lists hold documents of cashiers and of bank accounts: their
// items are of the bank kind, so that the own account is read too.
TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateByKassirDoc(TFWObject *owner, TObjectID kassirDocId)
{
    return DocList(owner, TpdFinMoneyDoc2Bank::Class(), [&](IDMFinMoneyDoc2 *dm) { dm->LoadByKassirDoc(kassirDocId); });
}

// The caller chooses the item class here, so it has to be one of the document classes registered
// below; a line class would not fit.
TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateByDocIDPayOrParent(TFWObject *owner, const TPDClass &itemClass,
                                                                   bool byDocIdPay, TObjectID id, TObjectID processId)
{
    return DocList(owner, itemClass,
                   [&](IDMFinMoneyDoc2 *dm) { dm->LoadByDocIDPayOrParent(byDocIdPay, id, processId); });
}

TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateForKassirDoc(TFWObject *owner, int typeOpl, TObjectID holderId,
                                                             TObjectID currencyId, TDateTime date)
{
    return DocList(owner, TpdFinMoneyDoc2Bank::Class(),
                   [&](IDMFinMoneyDoc2 *dm) { dm->LoadForKassirDoc(typeOpl, holderId, currencyId, date); });
}

TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateByPeriod(TFWObject *owner, TDateTime datBeg, TDateTime datEnd)
{
    return DocList(owner, TpdFinMoneyDoc2::Class(), [&](IDMFinMoneyDoc2 *dm) { dm->LoadByPeriod(datBeg, datEnd); });
}

// Bank kind items are used for both values of the flag, so a cash list has the same item type as a
// bank list.
TpdFinMoneyDoc2List *TpdFinMoneyDoc2List::CreateByPeriodCashOrBank(TFWObject *owner, bool bank, TObjectID id,
                                                                   TObjectID currencyId, TDateTime datBeg,
                                                                   TDateTime datEnd)
{
    return DocList(owner, TpdFinMoneyDoc2Bank::Class(),
                   [&](IDMFinMoneyDoc2 *dm) { dm->LoadByPeriodCashOrBank(bank, id, currencyId, datBeg, datEnd); });
}

// A new document kind needs an entry here. It can share an existing mapper if it has no columns of
// its own to load; otherwise it needs a mapper whose DeclareColumns adds them.
void RegisterMoneyDocMappers()
{
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // These five kinds load the same set of columns, so one mapper serves them all. The loop goes
    // over pointers because an initializer list cannot hold references.
    for (const TPDClass *pd : {&TpdFinMoneyDoc2::Class(), &TpdFinMoneyDoc2Tov::Class(), &TpdFinMoneyDoc2Out::Class(),
                               &TpdFinMoneyDoc2OutTov::Class(), &TpdFinMoneyDoc2Report::Class()})
        factory->RegisterClasses(*pd, TdmFinMoneyDoc2::Class());
    factory->RegisterClasses(TpdFinMoneyDoc2Bank::Class(), TdmFinMoneyDoc2Bank::Class());
    // The credit kind reads the same columns as the bank kind, just as the Assist kind below reads
    // those of CrCheck, commission included.
    factory->RegisterClasses(TpdFinMoneyDoc2BankCredit::Class(), TdmFinMoneyDoc2Bank::Class());
    factory->RegisterClasses(TpdFinMoneyDoc2CrCheck::Class(), TdmFinMoneyDoc2CrCheck::Class());
    factory->RegisterClasses(TpdFinMoneyDoc2Assist::Class(), TdmFinMoneyDoc2CrCheck::Class());
    factory->RegisterClasses(TpdFinMoneyDoc2Transfer::Class(), TdmFinMoneyDoc2Transfer::Class());
    factory->RegisterClasses(TpdFinMoneyLine2Org::Class(), TdmFinMoneyLine2Org::Class());
}
