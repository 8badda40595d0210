/*
 * Stores reconciliation acts in the database: builds the SQL texts, maps the properties of acts,
 * lines and turnover rows to columns, and supplies the table and seed scripts. Registration ties a
 * program class to its mapper, whose declarations join property to column by name, so a column
 * renamed in the table script must be renamed there and in the statements too. Lines of every kind
 * share one table, and the line mapper tells them apart by which link columns are filled.
 */
#include "actsverki/fin_act_sverki_dm.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "shell_session.h"
#include "nsi/ref_nsi.h"
#include "sql/sql_query.h"

#include <QDate>

namespace {

// The session chooses the date format and the quotes are added here, so callers paste the result
// as it stands.
QString DateLiteral(TDMSession *session, TDateTime date)
{
    return QLatin1Char('\'') + session->DateToStrSession(date) + QLatin1Char('\'');
}

// The organisation part shared by the previous-act and number statements:
// the organisation itself, or any organisation of the group.
QString OrgPart(TObjectID orgId, TObjectID orgTreeId)
{
    // The bracket opened here is closed in both branches, so the group's "or" stays one term when
    // callers join it with "and". Organisation 5 in group 7 gives " (org_id = 5 or org_id in
    // (select org_id from org_tree_ref where tree_id=7))"; without a group it is " (org_id = 5) ".
    QString result = QStringLiteral(" (org_id = ") + IDToStr(orgId);
    if (!orgTreeId.isNull())
        result += QStringLiteral(" or org_id in (select org_id from org_tree_ref where tree_id=") + IDToStr(orgTreeId) +
                  QStringLiteral("))");
    else
        result += QStringLiteral(") ");
    return result;
}

// The wire table is created by the accounting entries; until then the
// column refers to nothing.
const char ActSverkiTablesScript[] = R"sql(
CREATE TABLE act_sverki_doc (
  act_sverki_doc_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  Dat TIMESTAMP,
  Num NUMERIC(18,6),
  dat_beg TIMESTAMP,
  dat_end TIMESTAMP,
  org_id NUMERIC(18,0),
  contract_id NUMERIC(18,0),
  dat_dolg_end TIMESTAMP,
  Info VARCHAR(250),
  employes_id NUMERIC(18,0),
  org_tree_id NUMERIC(18,0),
  parent_id NUMERIC(18,0),
  PRIMARY KEY (act_sverki_doc_id));
ALTER TABLE act_sverki_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE act_sverki_doc ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE act_sverki_doc ADD FOREIGN KEY (contract_id) REFERENCES fin_contract;
ALTER TABLE act_sverki_doc ADD FOREIGN KEY (employes_id) REFERENCES employes;
ALTER TABLE act_sverki_doc ADD FOREIGN KEY (org_tree_id) REFERENCES org_tree;
ALTER TABLE act_sverki_doc ADD FOREIGN KEY (parent_id) REFERENCES act_sverki_doc;
CREATE INDEX act_sverki_doc_dat_end ON act_sverki_doc (dat_end);
CREATE TABLE act_sverki_line (
  act_sverki_line_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  act_sverki_doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  info VARCHAR(500),
  money_doc_id NUMERIC(18,0),
  money_control_id NUMERIC(18,0),
  money_doc_contract_id NUMERIC(18,0),
  psum_account NUMERIC(18,6),
  psum_opl_curr_dog NUMERIC(18,6),
  psum_opl_curr NUMERIC(18,6),
  currency_opl_id NUMERIC(18,0),
  dat_line TIMESTAMP,
  psum_account_nds NUMERIC(18,6),
  percent_account_nds NUMERIC(18,6),
  num_doc VARCHAR(250),
  currency_dog_id NUMERIC(18,0),
  course_opl_dog NUMERIC(18,6),
  org_id NUMERIC(18,0),
  wire_id NUMERIC(18,0),
  PRIMARY KEY (act_sverki_line_id));
ALTER TABLE act_sverki_line ADD FOREIGN KEY (act_sverki_doc_id) REFERENCES act_sverki_doc;
ALTER TABLE act_sverki_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
ALTER TABLE act_sverki_line ADD FOREIGN KEY (money_doc_id) REFERENCES fin_money_doc;
ALTER TABLE act_sverki_line ADD FOREIGN KEY (money_control_id) REFERENCES money_control;
ALTER TABLE act_sverki_line ADD FOREIGN KEY (money_doc_contract_id) REFERENCES fin_money_doc_contract;
ALTER TABLE act_sverki_line ADD FOREIGN KEY (currency_opl_id) REFERENCES currency;
ALTER TABLE act_sverki_line ADD FOREIGN KEY (currency_dog_id) REFERENCES currency;
ALTER TABLE act_sverki_line ADD FOREIGN KEY (org_id) REFERENCES org;
CREATE TABLE act_sverki_doc_oborot (
  act_sverki_doc_oborot_id NUMERIC(18,0) NOT NULL,
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  act_sverki_doc_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  balance_in NUMERIC(18,6),
  oborot_dt NUMERIC(18,6),
  oborot_kt NUMERIC(18,6),
  balance_out NUMERIC(18,6),
  org_id NUMERIC(18,0),
  PRIMARY KEY (act_sverki_doc_oborot_id));
ALTER TABLE act_sverki_doc_oborot ADD FOREIGN KEY (act_sverki_doc_id) REFERENCES act_sverki_doc;
ALTER TABLE act_sverki_doc_oborot ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE act_sverki_doc_oborot ADD FOREIGN KEY (org_id) REFERENCES org;
)sql";

} // namespace

// --- statements ---

QString ActSverkiSQL::LastBeforeCondition(TDMSession *session, TObjectID orgTreeId, TObjectID orgId,
                                          TObjectID contractId, TDateTime date)
{
    // The comparison is strict: for 30.06 an act ending at that very moment is passed over and one
    // ending on 31.03 can be found. The process is not tested, so an act of either class can be
    // the previous one.
    QString condition = OrgPart(orgId, orgTreeId) + QStringLiteral(" and dat_end < ") + DateLiteral(session, date);
    // Without a contract nothing is added, so acts of any contract and of none qualify;
    // NumberExistsInYear treats a missing contract differently.
    if (!contractId.isNull())
        condition += QStringLiteral(" and contract_id = ") + IDToStr(contractId);
    return condition;
}

QString ActSverkiSQL::LastBefore(const QString &selectAll, const QString &table, const QString &condition)
{
    // The condition has to stand in both places: the inner select finds the latest date among the
    // matching acts, the outer one keeps out acts of other organisations that end on the same
    // date. If nothing matches, MAX gives null and no row comes back; matching acts that share the
    // latest date all come back, in no set order. selectAll must carry no where of its own.
    return selectAll + QStringLiteral(" where dat_end in (select MAX(dat_end) from ") + table +
           QStringLiteral(" where ") + condition + QStringLiteral(" ) and ") + condition;
}

QString ActSverkiSQL::SumTurnover(int kind, TObjectID currencyId, TObjectID actId)
{
    // The two columns have opposite signs, as in AccountDt and OplDt of the line: a debit is a
    // negative psum_account or a positive psum_opl_curr_dog, a credit the reverse.
    const QString s1 = kind == 1 ? QStringLiteral("<") : QStringLiteral(">");
    const QString s2 = kind == 1 ? QStringLiteral(">") : QStringLiteral("<");
    // A row gets in by any of three tests: a debt of money control without a money document, a
    // payment sum with neither money link, or a payment with both. A row with just one of the two
    // money links passes none. The tests share one outer bracket; without it the "or" would let in
    // rows of other acts and currencies.
    return QStringLiteral("SELECT Sum(psum_account),Sum(psum_opl_curr_dog) FROM act_sverki_line where "
                          "act_sverki_doc_id='") +
           IDToStr(actId) + QStringLiteral("' and") + QStringLiteral(" CURRENCY_DOG_ID='") + IDToStr(currencyId) +
           QStringLiteral("' and (") + QStringLiteral(" ( psum_account") + s1 +
           QStringLiteral("0 and money_doc_contract_id is null") +
           QStringLiteral(" and money_doc_id is null and money_control_id <> 0)") + QStringLiteral(" or") +
           QStringLiteral(" (psum_opl_curr_dog") + s2 + QStringLiteral("0 and money_doc_contract_id is null") +
           QStringLiteral(" and money_doc_id is null )") + QStringLiteral(" or") +
           QStringLiteral(" (psum_opl_curr_dog") + s2 + QStringLiteral("0 and money_doc_contract_id is not null") +
           QStringLiteral(" and money_doc_id is not null ))");
}

// --- TdmActSverkiDoc ---

void TdmActSverkiDoc::DeclareColumns()
{
    // Columns such as status, Dat and Num are not listed below and are left to the inherited
    // declaration. Property names are passed as text, so they must be spelled as in Q_PROPERTY,
    // EmployesID with its capital D included.
    TdmFlowDocDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdActSverkiDoc::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("DatBeg"), 0, 0, none, QStringLiteral("dat_beg"));
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, none, QStringLiteral("dat_end"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("org"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("ContractId"), 0, 0, QStringLiteral("fin_contract"),
                      QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("DatDolgEnd"), 0, 0, none, QStringLiteral("dat_dolg_end"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 0, none, QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("EmployesID"), 0, 0, QStringLiteral("employes"),
                      QStringLiteral("employes_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgTreeId"), 0, 0, QStringLiteral("org_tree"), QStringLiteral("org_tree_id"));
    CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QStringLiteral("act_sverki_doc"),
                      QStringLiteral("parent_id"));
}

void TdmActSverkiDoc::SelectLastBefore(TObjectID orgTreeId, TObjectID orgId, TObjectID contractId, TDateTime date)
{
    const QString condition = ActSverkiSQL::LastBeforeCondition(Session(), orgTreeId, orgId, contractId, date);
    // The ids and the date are already in the text, so there is nothing to bind. An empty result
    // means there is no earlier act.
    OpenSelect(this, ActSverkiSQL::LastBefore(GetSelectAllSQL(), GetTableName(), condition), {});
}

bool TdmActSverkiDoc::NumberExistsInYear(const QString &numText, TDateTime dat, TObjectID contractId,
                                         TObjectID orgTreeId, TObjectID orgId, TObjectID processId, TObjectID id)
{
    // From the first of January itself: an act dated that day is of the year.
    const TDateTime yearStart = TDateTime::fromDate(QDate(dat.date().year(), 1, 1));
    // The number column is numeric: the text is bound as the number it reads
    // as, and a text that is no number matches nothing.
    bool ok = false;
    const double number = QString(numText).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (!ok)
        return false;
    // The act being checked is left out by its id, or it would clash with itself. Numbers are
    // compared within one process, one contract and one organisation or group. A missing process
    // needs "is null", since "= null" is never true in SQL.
    QString sql = GetSelectAllSQL() + QStringLiteral(" where num = :num") +
                  QStringLiteral(" and act_sverki_doc_id <> ") + IDToStr(id) +
                  (processId.isNull() ? QStringLiteral(" and flow_process_in_id is null")
                                      : QStringLiteral(" and flow_process_in_id = ") + IDToStr(processId)) +
                  QStringLiteral(" and") + OrgPart(orgId, orgTreeId) + QStringLiteral(" and dat >= ") +
                  DateLiteral(Session(), yearStart);
    // With no contract the search is confined to acts that have none, so number 3 under a contract
    // does not block number 3 without one.
    sql += contractId.isNull() ? QStringLiteral(" and contract_id is null")
                               : QStringLiteral(" and contract_id = ") + IDToStr(contractId);
    return SelectValue(this, sql, {{QStringLiteral("num"), number}}).isValid();
}

double TdmActSverkiDoc::SumTurnover(int kind, TObjectID currencyId, TObjectID actId)
{
    auto query = SelectApart(this, ActSverkiSQL::SumTurnover(kind, currencyId, actId), {});
    if (query->IsEmpty())
        return 0;
    query->First();
    // SUM without GROUP BY gives one row even when no line matches, with nulls in it, so a null
    // counts as 0. The sums can have opposite signs and are made positive before they are added:
    // for kind 1 an account sum of -100 and a payment sum of 30 give 130, not -70.
    const QVariant account = query->RawValue(0);
    const QVariant payment = query->RawValue(1);
    return std::abs(account.isNull() ? 0.0 : account.toDouble()) +
           std::abs(payment.isNull() ? 0.0 : payment.toDouble());
}

// --- TdmActSverkiLine ---

void TdmActSverkiLine::DeclareColumns()
{
    TdmFlowLineCur3::DeclareColumns();
    const QMetaObject *pd = &TpdActSverkiLine::staticMetaObject;
    const QString none;
    // 500 is both the width of the info column and the length SetInfo cuts the text to; change
    // them together.
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 500, none, QStringLiteral("info"));
    CreateSyncedParam(pd, QStringLiteral("MoneyDocId"), 0, 0, QStringLiteral("fin_money_doc"),
                      QStringLiteral("money_doc_id"));
    CreateSyncedParam(pd, QStringLiteral("MoneyControlId"), 0, 0, QStringLiteral("money_control"),
                      QStringLiteral("money_control_id"));
    CreateSyncedParam(pd, QStringLiteral("MoneyDocContractId"), 0, 0, QStringLiteral("fin_money_doc_contract"),
                      QStringLiteral("money_doc_contract_id"));
    CreateSyncedParam(pd, QStringLiteral("PsumAccount"), 0, 0, none, QStringLiteral("psum_account"));
    CreateSyncedParam(pd, QStringLiteral("PsumOplCurrDog"), 0, 0, none, QStringLiteral("psum_opl_curr_dog"));
    CreateSyncedParam(pd, QStringLiteral("PsumOplCurr"), 0, 0, none, QStringLiteral("psum_opl_curr"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyOplId"), 0, 0, QStringLiteral("currency"),
                      QStringLiteral("currency_opl_id"));
    CreateSyncedParam(pd, QStringLiteral("DatLine"), 0, 0, none, QStringLiteral("dat_line"));
    CreateSyncedParam(pd, QStringLiteral("PsumAccountNds"), 0, 0, none, QStringLiteral("psum_account_nds"));
    CreateSyncedParam(pd, QStringLiteral("PercentAccountNds"), 0, 0, none, QStringLiteral("percent_account_nds"));
    CreateSyncedParam(pd, QStringLiteral("NumDoc"), 0, 0, none, QStringLiteral("num_doc"));
    // SumTurnover filters on this currency, so a line without it enters no turnover.
    CreateSyncedParam(pd, QStringLiteral("CurrencyDogId"), 0, 0, QStringLiteral("currency"),
                      QStringLiteral("currency_dog_id"));
    CreateSyncedParam(pd, QStringLiteral("CourseOplDog"), 0, 0, none, QStringLiteral("course_opl_dog"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("org"), QStringLiteral("org_id"));
    // The entries' table is not there until the accounting entries are.
    CreateSyncedParam(pd, QStringLiteral("WireID"), 0, 0, none, QStringLiteral("wire_id"));
}

void TdmActSverkiLine::OpenLines(TObjectID actId, const QString &tail)
{
    // The tail follows the act's own condition, so it has to begin with a space and "and". No
    // order is asked for, so the sequence of lines cannot be relied on.
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where ") + GetDocColumn() + QStringLiteral(" = ") + IDToStr(actId) +
                   tail,
               {});
}

void TdmActSverkiLine::OpenByDoc(TObjectID docID)
{
    // The test for an empty money_doc_contract_id keeps out a payment line that also names the
    // debt it pays. A zero money_control_id counts as no debt, as in SumTurnover.
    OpenLines(docID, QStringLiteral(" and money_doc_contract_id is null") +
                         QStringLiteral(" and money_control_id is not null and money_control_id <> 0"));
}

void TdmActSverkiLine::SelectMoneyDocLines(TObjectID actId)
{
    OpenLines(actId, QStringLiteral(" and money_doc_contract_id is not null"));
}

void TdmActSverkiLine::SelectManualLines(TObjectID actId)
{
    // A correction typed by hand has none of the three links; filling any of them takes the line
    // out of this list.
    OpenLines(actId,
              QStringLiteral(" and money_doc_contract_id is null and money_control_id is null and wire_id is null "));
}

void TdmActSverkiLine::SelectWireLines(TObjectID actId)
{
    // An entry line is known by wire_id alone. Saved without it and without the other links, it
    // would be read as a manual line.
    OpenLines(actId, QStringLiteral(" and wire_id is not null"));
}

// --- TdmFinActSverkiDocOborot ---

TdmFinActSverkiDocOborot::TdmFinActSverkiDocOborot(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFinActSverkiDocOborot::staticMetaObject;
    const QString none;
    // Owner and ChangeTime are declared here because this mapper has no flow-document base. The
    // owner column is 32 wide in this table, against 250 for acts and lines.
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("ActSverkiDocId"), 0, 0, QStringLiteral("ACT_SVERKI_DOC"),
                      QStringLiteral("act_sverki_doc_id"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("BalanceIn"), 0, 0, none, QStringLiteral("balance_in"));
    CreateSyncedParam(pd, QStringLiteral("OborotDt"), 0, 0, none, QStringLiteral("oborot_dt"));
    CreateSyncedParam(pd, QStringLiteral("OborotKt"), 0, 0, none, QStringLiteral("oborot_kt"));
    CreateSyncedParam(pd, QStringLiteral("BalanceOut"), 0, 0, none, QStringLiteral("balance_out"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("org"), QStringLiteral("org_id"));
}

void TdmFinActSverkiDocOborot::SelectByAct(TObjectID actId)
{
    // Rows come in no set order, so look one up by its currency and not by position.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where act_sverki_doc_id = ") + IDToStr(actId), {});
}

void RegisterActSverkiMappers()
{
    TSQLObjectFactory::Instance()->RegisterClasses(TpdActSverkiDoc::Class(), TdmActSverkiDoc::Class());
    // TpdActSverkiDoc2 declares no properties of its own, so the mapper of the plain act fits it
    // and both kinds use the same columns.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdActSverkiDoc2::Class(), TdmActSverkiDoc::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdActSverkiLine::Class(), TdmActSverkiLine::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinActSverkiDocOborot::Class(),
                                                   TdmFinActSverkiDocOborot::Class());
}

namespace {

// A state of the journal's lines: the automatic one given to the lines a
// fill makes, and the one lines picked by hand take.
QString ActLineConditionSQL(qint64 id, const char *name, const char *code, int typeCondition, int isAuto)
{
    // The calls must keep this order: the first fills %1, the two-string one %2 and %3 in a single
    // pass, the last two %4 and %5. Name and code go between quotes unchanged, so they must hold
    // no apostrophe. The code is read as Latin-1, so Cyrillic belongs in the name alone.
    return QStringLiteral("INSERT INTO flow_condition (flow_condition_id, tree_num, name, code, type_condition, "
                          "type_object, is_auto, is_blocked, is_can_del, is_can_open, is_tree_admin, owner, "
                          "changetime) VALUES (%1, 12041, '%2', '%3', %4, 1, %5, 0, 0, 0, 0, 'ADMINISTRATOR', "
                          "CURRENT_TIMESTAMP);\n")
        .arg(id)
        .arg(QString::fromUtf8(name), QString::fromLatin1(code))
        .arg(typeCondition)
        .arg(isAuto);
}

// The journal's node, the act processes naming their cards, each numbered
// by a sequence of its own, and the states of the lines.
QString ActSverkiDataScript()
{
    // The number 12041 is repeated in the node, the processes and ActLineConditionSQL, so it has
    // to be changed in all of them at once. Class and form names are plain text that the compiler
    // does not check. The group act differs from the plain one by its card, not by its class; the
    // third process is the one that names TpdActSverkiDoc2.
    return TreeNodeInsertSQL(-12041, FinanceFolderID, QStringLiteral("Акт сверки"), QString::fromLatin1(FinanceLibrary),
                             QStringLiteral("TFormFinActSverki"), 12041, 41) +
           JournalProcessSQL(-1204101, 12041, "FIN_ACT_SVERKI", "Акт сверки", "TpdActSverkiDoc", "TFormActSverkiDlg") +
           JournalProcessSQL(-1204102, 12041, "FIN_ACT_SVERKI_GROUP", "Акт сверки на группу", "TpdActSverkiDoc",
                             "TFormActSverkiGroupDlg") +
           JournalProcessSQL(-1204103, 12041, "FIN_ACT_SVERKI2", "Акт сверки новый", "TpdActSverkiDoc2",
                             "TFormActSverkiDlg2") +
           ActLineConditionSQL(-1204101, "Заполнено автоматически", "ACT_AUTO", 1, 1) +
           ActLineConditionSQL(-1204102, "Добавлено вручную", "ACT_MANUAL", 2, 0);
}

} // namespace

void RegisterActSverkiSchema()
{
    // The foreign keys name org, fin_contract, money_control and other tables this script does not
    // create, so its order number must place it after the scripts that do. Inside it the act table
    // comes first, because lines and turnover rows refer to it.
    RegisterSchemaScript(QStringLiteral("finance.actsverki"), FinanceDocumentsOrder + 20,
                         QString::fromUtf8(ActSverkiTablesScript));
    RegisterSchemaScript(QStringLiteral("finance.actsverki.data"), FinanceDocumentsDataOrder, ActSverkiDataScript());
}
