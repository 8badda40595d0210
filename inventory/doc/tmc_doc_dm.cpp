/*
 * Maps warehouse document objects and their lines to database columns, builds the SELECT
 * statements that load them, and registers which mapper serves which class. Each DeclareColumns
 * ties object properties to columns, and the load methods append a where clause to GetSelectAllSQL
 * and hand the text to RunSQL. Text building is kept apart from running, so a statement can be
 * obtained without executing it. RunTmcQuery takes another path: it opens a named SQL file for a
 * class and returns the query itself. RegisterTmcDocMappers connects the mappers to the classes
 * they serve.
 */
#include "doc/tmc_doc_dm.h"

#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_session.h"

void TdmTmcDoc::DeclareColumns()
{
    // This override replaces the base method, so without the call the base mapper's own
    // declarations would not run.
    TdmFlowDocCur3::DeclareColumns();
    const QMetaObject *pd = &TpdTmcDoc::staticMetaObject;
    const QString none;
    const QString employes = QStringLiteral("EMPLOYES");
    const QString pdr = QStringLiteral("PDR");
    const QString article = QStringLiteral("FIN_BALANCE_ARTICLE");
    // The property name comes second and its column last. A reference also names the table it
    // points to, while plain values pass the null string none. A property name must match the
    // class's own spelling, since it is given as text and the compiler cannot check it.
    CreateSyncedParam(pd, QStringLiteral("NumReg"), 0, 250, none, QStringLiteral("num_reg"));
    CreateSyncedParam(pd, QStringLiteral("DatReg"), 0, 0, none, QStringLiteral("dat_reg"));
    CreateSyncedParam(pd, QStringLiteral("DatWire"), 0, 0, none, QStringLiteral("dat_wire"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("ContractId"), 0, 0, none, QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("MolSrcId"), 0, 0, employes, QStringLiteral("mol_src_id"));
    CreateSyncedParam(pd, QStringLiteral("PdrSrcId"), 0, 0, pdr, QStringLiteral("pdr_src_id"));
    CreateSyncedParam(pd, QStringLiteral("PdrTgtId"), 0, 0, pdr, QStringLiteral("pdr_tgt_id"));
    CreateSyncedParam(pd, QStringLiteral("MolTgtId"), 0, 0, employes, QStringLiteral("mol_tgt_id"));
    CreateSyncedParam(pd, QStringLiteral("Rem"), 0, 250, none, QStringLiteral("rem"));
    CreateSyncedParam(pd, QStringLiteral("PSum"), 6, 18, none, QStringLiteral("psum"));
    CreateSyncedParam(pd, QStringLiteral("PSumNDS"), 6, 18, none, QStringLiteral("psum_nds"));
    CreateSyncedParam(pd, QStringLiteral("MoneyControlID"), 0, 0, QStringLiteral("MONEY_CONTROL"),
                      QStringLiteral("money_control_id"));
    CreateSyncedParam(pd, QStringLiteral("BalanceArticleID"), 0, 0, article, QStringLiteral("balance_article_id"));
    CreateSyncedParam(pd, QStringLiteral("BalanceArticleKtID"), 0, 0, article, QStringLiteral("balance_article_kt_id"));
    CreateSyncedParam(pd, QStringLiteral("SubRepSrc"), 0, 1, none, QStringLiteral("subrep_src"));
    CreateSyncedParam(pd, QStringLiteral("SubRepTgt"), 0, 1, none, QStringLiteral("subrep_tgt"));
    CreateSyncedParam(pd, QStringLiteral("FinAnalyticsID"), 0, 0, QStringLiteral("FIN_ANALYTICS"),
                      QStringLiteral("fin_analytics_id"));
    CreateSyncedParam(pd, QStringLiteral("DocID"), 0, 0, none, QStringLiteral("doc_id"));
    // The dotted name reaches into TypeOpl, so the column type_opl is tied to its ValueIndex
    // rather than to TypeOpl as a whole.
    CreateSyncedParam(pd, QStringLiteral("TypeOpl.ValueIndex"), 0, 0, none, QStringLiteral("type_opl"));
    CreateSyncedParam(pd, QStringLiteral("Opl"), 0, 0, none, QStringLiteral("Opl"));
    CreateSyncedParam(pd, QStringLiteral("FinEntAccountsDocID"), 0, 0, QStringLiteral("FIN_ENT_ACCOUNTS_DOC"),
                      QStringLiteral("fin_ent_accounts_doc_id"));
    CreateSyncedParam(pd, QStringLiteral("X"), 0, 0, none, QStringLiteral("X"));
    CreateSyncedParam(pd, QStringLiteral("Xmov"), 0, 0, none, QStringLiteral("Xmov"));
    CreateSyncedParam(pd, QStringLiteral("IsFixed"), 0, 0, none, QStringLiteral("is_fixed"));
}

QString TdmTmcDoc::OpenInWorkPeriodSQL(const QString &condition)
{
    // The neutral 0=0 lets the period text follow "and" directly. BuildWorkPeriodWhere therefore
    // has to return a complete condition without a leading "and" or "where". It is given dat_reg
    // as the date column, together with the caller's condition.
    return GetSelectAllSQL() + QStringLiteral(" where 0=0 and ") +
           BuildWorkPeriodWhere(Session(), QStringLiteral("dat_reg"), condition);
}

void TdmTmcDoc::OpenInWorkPeriod(const QString &condition)
{
    RunSQL(OpenInWorkPeriodSQL(condition), nullptr, QString(), nullptr);
}

// Selects documents whose dat_reg lies between the two dates, both bounds included, and whose
// process_status_id is 3 or 4. The upper bound is written first, though dateFrom is the first
// argument. If dateFrom is later than dateTo, no row can match.
QString TdmTmcDoc::OpenByPeriodStatusSQL(TDateTime dateFrom, TDateTime dateTo)
{
    // The dates go in as quoted text, formatted by the session. The parentheses around the status
    // test matter: "and" binds tighter than "or", so without them every document with status 3
    // would be returned whatever its date.
    return GetSelectAllSQL() + QStringLiteral(" where dat_reg <= '") + Session()->DateToStrSession(dateTo) +
           QStringLiteral("' and ") + QStringLiteral(" dat_reg >= '") + Session()->DateToStrSession(dateFrom) +
           QStringLiteral("' and ( ") + QStringLiteral(" process_status_id = ") + QString::number(4) +
           QStringLiteral(" or process_status_id = ") + QString::number(3) + QStringLiteral(")");
}

void TdmTmcDoc::SelectByPeriodStatus(TDateTime dateFrom, TDateTime dateTo)
{
    RunSQL(OpenByPeriodStatusSQL(dateFrom, dateTo), nullptr, QString(), nullptr);
}

// Returns a fragment, not a statement. It begins with " and ", so it must be appended after an
// existing where condition. For treeId 12 it keeps rows whose FLOW_PROCESS_IN_ID is among the
// FLOW_PROCESS_IN records with tree_id = 12.
QString TdmTmcDoc::GetTreeCondition(TObjectID treeId)
{
    return QStringLiteral(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = ") +
           IDToStr(treeId) + QStringLiteral(")");
}

void TdmTmcDocOrder::DeclareColumns()
{
    TdmTmcDoc::DeclareColumns();
    // Adds one column to the inherited set. It is bound through the meta-object of
    // TpdTmcDocOutPostingOrder, while the inherited document columns stay bound through that of
    // TpdTmcDoc.
    CreateSyncedParam(&TpdTmcDocOutPostingOrder::staticMetaObject, QStringLiteral("FinEntOrderId"), 0, 0,
                      QStringLiteral("FIN_ORDER"), QStringLiteral("fin_ent_order_id"));
}

void TdmTmcDocDetail::DeclareColumns()
{
    TdmFlowLineCur3::DeclareColumns();
    const QMetaObject *pd = &TpdTmcDocDetail::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("FinArticleId"), 0, 0, QStringLiteral("FIN_ARTICLE"),
                      QStringLiteral("fin_article_id"));
    CreateSyncedParam(pd, QStringLiteral("TmcId"), 0, 0, QStringLiteral("TMC"), QStringLiteral("tmc_id"));
    CreateSyncedParam(pd, QStringLiteral("OborotId"), 0, 0, QStringLiteral("TMC_OBOROT"),
                      QStringLiteral("tmc_oborot_id"));
    CreateSyncedParam(pd, QStringLiteral("Kol"), 6, 18, none, QStringLiteral("kol"));
    CreateSyncedParam(pd, QStringLiteral("Psum"), 6, 18, none, QStringLiteral("psum"));
    // Written from the derived value: the rate times the sum.
    CreateSyncedParam(pd, QStringLiteral("PsumNde"), 6, 18, none, QStringLiteral("psum_nde"));
    CreateSyncedParam(pd, QStringLiteral("PSumNDS"), 6, 18, none, QStringLiteral("psum_nds"));
    CreateSyncedParam(pd, QStringLiteral("RateNDS"), 6, 18, none, QStringLiteral("rate_nds"));
    CreateSyncedParam(pd, QStringLiteral("TmcReasonWoffId"), 0, 0, QStringLiteral("TMC_REASON_WOFF"),
                      QStringLiteral("tmc_reason_woff_id"));
    // The link to the line this one derives from ends in "_id_id": the
    // table's own key is tmc_doc_detail_id.
    CreateSyncedParam(pd, QStringLiteral("TmcDocDetailID"), 0, 0, QStringLiteral("TMC_DOC_DETAIL"),
                      QStringLiteral("tmc_doc_detail_id_id"));
    CreateSyncedParam(pd, QStringLiteral("PWear"), 6, 18, none, QStringLiteral("pwear"));
    CreateSyncedParam(pd, QStringLiteral("BalanceArticleID"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"),
                      QStringLiteral("balance_article_id"));
    CreateSyncedParam(pd, QStringLiteral("TmcTechKartDocID"), 0, 0, QStringLiteral("TMC_TECH_KART_DOC"),
                      QStringLiteral("tmc_tech_kart_doc_id"));
    CreateSyncedParam(pd, QStringLiteral("PSumTotal"), 6, 18, none, QStringLiteral("psum_total"));
    CreateSyncedParam(pd, QStringLiteral("Redirect"), 0, 0, none, QStringLiteral("redirect"));
    // The singular "account" is the column's own spelling.
    CreateSyncedParam(pd, QStringLiteral("FinEntAccountsLineID"), 0, 0, QStringLiteral("FIN_ENT_ACCOUNTS_LINE"),
                      QStringLiteral("fin_ent_account_line_id"));
    CreateSyncedParam(pd, QStringLiteral("Opl"), 0, 0, none, QStringLiteral("Opl"));
    CreateSyncedParam(pd, QStringLiteral("WriteOff"), 0, 0, none, QStringLiteral("write_off"));
    CreateSyncedParam(pd, QStringLiteral("IsFixed"), 0, 0, none, QStringLiteral("is_fixed"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, none, QStringLiteral("owner"));
}

// Builds the text for one document's lines. For docId 7 with allLines false, the clause is "where
// tmc_doc_id = 7 and kol>0"; with allLines true it ends after the 7.
QString TdmTmcDocDetail::OpenByDocSQL(TObjectID docId, bool allLines)
{
    QString sql = GetSelectAllSQL() + QStringLiteral(" where tmc_doc_id = ") + IDToStr(docId);
    // The filter drops lines with a zero or negative quantity, and also those where kol is null,
    // because a comparison with null is not true in SQL.
    if (!allLines)
        sql += QStringLiteral(" and kol>0 ");
    return sql;
}

void TdmTmcDocDetail::SelectByDocLines(TObjectID docId, bool allLines)
{
    RunSQL(OpenByDocSQL(docId, allLines), nullptr, QString(), nullptr);
}

// Opens the SQL file called name for pdClass and gives the caller ownership of the query. The
// variables are passed in two forms, as parallel name and value lists and as a TSQLParams set. An
// empty map leaves all of them empty, and the file is still opened.
std::unique_ptr<TSQLQuery> RunTmcQuery(TDMSession *session, const TPDClass &pdClass, const QString &name,
                                       const QVariantMap &vars)
{
    QVariantList names;
    QVariantList values;
    TSQLParams params;
    // Names and values must grow together, as position alone pairs them. QVariantMap iterates in
    // key order, not insertion order: b=2 added before a=1 gives names a, b and values 1, 2.
    for (auto it = vars.begin(); it != vars.end(); ++it) {
        names << it.key();
        values << it.value();
        params.SetValue(it.key(), it.value());
    }
    std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    // The query is lent as a raw pointer and stays owned by the unique_ptr, which frees it if this
    // call throws.
    OpenClassSQLFile(session, &pdClass, query.get(), values, names, name, &params);
    return query;
}

// Needs a non-null query. Active is tested first, so IsEmpty is not asked of a query that is not
// open.
bool HasRows(TSQLQuery *query)
{
    return query->Active() && !query->IsEmpty();
}

// The name registration is guarded by FindPDClass, so a class already in the registry is not
// registered there again. The RegisterShellClass calls have no such check and run on each call.
void RegisterTmcDocMappers()
{
    // One mapper serves several classes of the same table.
    for (const TPDClass *docClass : {&TpdTmcDoc::Class(), &TpdTmcDocOut::Class(), &TpdTmcDocOutPosting::Class()})
        RegisterShellClass(*docClass, TdmTmcDoc::Class(), QString());
    // The processes name the two document classes: the engine finds them by
    // name in the class registry, where they stand without a caption.
    for (const TPDClass *docClass : {&TpdTmcDoc::Class(), &TpdTmcDocOut::Class()})
        if (!FindPDClass(docClass->ClassName()))
            RegisterPDClass(*docClass, QString());
    // This class needs its own mapper because the shared document mapper does not declare
    // fin_ent_order_id.
    RegisterShellClass(TpdTmcDocOutPostingOrder::Class(), TdmTmcDocOrder::Class(), QString());
    for (const TPDClass *lineClass :
         {&TpdTmcDocDetail::Class(), &TpdTmcDocOutPostingDetail::Class(), &TpdTmcDocOutDetail::Class()})
        RegisterShellClass(*lineClass, TdmTmcDocDetail::Class(), QString());
}
