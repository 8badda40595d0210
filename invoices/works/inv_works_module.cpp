/*
 * Supplies what a new database needs for works, discounts and price lists, and registers the
 * classes and forms that use it. WorksTablesSQL puts the table script together and WorksSeedSQL
 * the rows: a tree node for every entry of WorkNodes, then the price list's process and its print
 * entry. RegisterWorksAndContracts is the entry point; it registers the classes first, hands over
 * both scripts under their order numbers, and ends with the forms and contracts. Numbers and form
 * names tie the rows to the code, so they have to change together.
 */
#include "works/inv_works_module.h"

#include "contracts/inv_contracts.h"
#include "db/db_schema.h"
#include "discounts/inv_discounts.h"
#include "finance_schema.h"
#include "invoices_schema.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "nsi/ref_nsi_books.h"
#include "prices/inv_price_forms.h"
#include "prices/inv_prices.h"
#include "print/fin_doc_print.h"
#include "shell_session.h"
#include "works/inv_work_forms.h"
#include "works/inv_works.h"

namespace {

const char WorksLibrary[] = "invoices";
// Shared by the process row and the condition of its print entry in WorksSeedSQL; a different
// value in one of them would leave the print entry without its process.
constexpr qint64 PriceDocProcessID = -1800501;

// The statements depend on their order: a table is created before the keys and indexes on it, and
// fin_ent_price_doc before fin_ent_price_line, which refers to it. REFERENCES without a column
// means the primary key of the other table. Tables such as org, pdr, ediz and flow_condition are
// not created here and must exist by then. Sums and percents are NUMERIC(18,6), which leaves 12
// digits before the point.
const char WorksTablesScript[] = R"sql(
CREATE TABLE fin_ent_discount_ref (
  fin_ent_discount_ref_id NUMERIC(18,0) NOT NULL,
  fin_discount_type_id NUMERIC(18,0),
  fin_ent_raboty_id NUMERIC(18,0),
  Kol NUMERIC(18,6),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  PRIMARY KEY (fin_ent_discount_ref_id));
ALTER TABLE fin_ent_discount_ref ADD FOREIGN KEY (fin_discount_type_id) REFERENCES fin_discount_type;
ALTER TABLE fin_ent_discount_ref ADD FOREIGN KEY (fin_ent_raboty_id) REFERENCES fin_ent_raboty;
CREATE INDEX fin_ent_discount_ref_raboty ON fin_ent_discount_ref (fin_ent_raboty_id);
CREATE TABLE fin_ent_org_discount (
  fin_ent_org_discount_id NUMERIC(18,0) NOT NULL,
  org_id NUMERIC(18,0),
  Percent NUMERIC(18,6),
  psum_month NUMERIC(18,6),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  Coefficient NUMERIC(18,6),
  fin_discount_type_id NUMERIC(18,0),
  org_tree_id NUMERIC(18,0),
  is_active NUMERIC(9,0),
  dat_beg TIMESTAMP,
  dat_end TIMESTAMP,
  PRIMARY KEY (fin_ent_org_discount_id));
ALTER TABLE fin_ent_org_discount ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_ent_org_discount ADD FOREIGN KEY (fin_discount_type_id) REFERENCES fin_discount_type;
ALTER TABLE fin_ent_org_discount ADD FOREIGN KEY (org_tree_id) REFERENCES org_tree;
CREATE TABLE fin_ent_price (
  fin_ent_price_id NUMERIC(18,0) NOT NULL,
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  fin_ent_raboty_id NUMERIC(18,0),
  ediz_id NUMERIC(18,0),
  cost_nde NUMERIC(18,6),
  percent_nds NUMERIC(18,6),
  psum_nds NUMERIC(18,6),
  psum_curr_sprecl NUMERIC(18,6),
  cost_curr NUMERIC(18,6),
  dat_end TIMESTAMP,
  PRIMARY KEY (fin_ent_price_id));
ALTER TABLE fin_ent_price ADD FOREIGN KEY (fin_ent_raboty_id) REFERENCES fin_ent_raboty;
ALTER TABLE fin_ent_price ADD FOREIGN KEY (ediz_id) REFERENCES ediz;
CREATE TABLE fin_ent_price_doc (
  fin_ent_price_doc_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  Dat TIMESTAMP,
  Num NUMERIC(18,6),
  dat_beg TIMESTAMP,
  pdr_id NUMERIC(18,0),
  PRIMARY KEY (fin_ent_price_doc_id));
ALTER TABLE fin_ent_price_doc ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_ent_price_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_ent_price_doc ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_ent_price_doc ADD FOREIGN KEY (pdr_id) REFERENCES pdr;
CREATE INDEX fin_ent_price_doc_dat_beg ON fin_ent_price_doc (dat_beg);
CREATE TABLE fin_ent_price_line (
  fin_ent_price_line_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  fin_ent_price_doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  fin_ent_raboty_id NUMERIC(18,0),
  cost_nde NUMERIC(18,6),
  percent_nds NUMERIC(18,6),
  psum_nds NUMERIC(18,6),
  psum_curr_sprecl NUMERIC(18,6),
  cost_curr NUMERIC(18,6),
  PRIMARY KEY (fin_ent_price_line_id));
ALTER TABLE fin_ent_price_line ADD FOREIGN KEY (fin_ent_price_doc_id) REFERENCES fin_ent_price_doc;
ALTER TABLE fin_ent_price_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
ALTER TABLE fin_ent_price_line ADD FOREIGN KEY (fin_ent_raboty_id) REFERENCES fin_ent_raboty;
CREATE INDEX fin_ent_price_line_doc ON fin_ent_price_line (fin_ent_price_doc_id);
)sql";

// Joins the pieces in the order of their foreign keys: work types first, then works, which refer
// to them, then the remaining tables, several of which refer to works. Moving a piece up would
// make a REFERENCES name a table that does not exist yet. The widths given here are repeated in
// the mapper constructors, such as 250 for short_name.
QString WorksTablesSQL()
{
    return NsiTableScript(QStringLiteral("fin_ent_type_raboty"), QStringLiteral("fin_ent_type_raboty_id"),
                          QStringLiteral(R"sql(
  name VARCHAR(500),
  fin_discount_type_id NUMERIC(18,0),
  discount_1 NUMERIC(1,0),
  discount_2 NUMERIC(1,0),
  Extra NUMERIC(1,0))sql"),
                          32) +
           QStringLiteral("ALTER TABLE fin_ent_type_raboty ADD FOREIGN KEY (fin_discount_type_id) REFERENCES "
                          "fin_discount_type;\n") +
           NsiTableScript(QStringLiteral("fin_ent_raboty"), QStringLiteral("fin_ent_raboty_id"), QStringLiteral(R"sql(
  ediz_id NUMERIC(18,0),
  name VARCHAR(500),
  is_reg NUMERIC(1,0),
  short_name VARCHAR(250),
  fin_ent_type_raboty_id NUMERIC(18,0))sql"),
                          32) +
           QStringLiteral("ALTER TABLE fin_ent_raboty ADD FOREIGN KEY (ediz_id) REFERENCES ediz;\n"
                          "ALTER TABLE fin_ent_raboty ADD FOREIGN KEY (fin_ent_type_raboty_id) REFERENCES "
                          "fin_ent_type_raboty;\n") +
           QString::fromUtf8(WorksTablesScript);
}

// One tree node to seed. The texts are plain char pointers so that the table can be constexpr;
// WorksSeedSQL turns them into QString.
struct TWorkNodeSeed
{
    // Serves three times in WorksSeedSQL: negated as the first argument, as it stands, and as the
    // remainder by 1000.
    int num;
    qint64 folder;
    // Holds Cyrillic text and is therefore read as UTF-8, while the form name is plain Latin.
    const char *name;
    // The class name of the form as text; the compiler does not check it, so renaming a form class
    // means changing it here too.
    const char *form;
};

// The numbers of the first three entries equal GetTreeID of their forms. The remainders by 1000
// are all different here (0, 1, 100, 3, 9, 5, 15); a new 19005 would repeat the 5 of 18005.
constexpr TWorkNodeSeed WorkNodes[] = {
    {18000, ReferenceBooksFolderID, "Виды оказываемых услуг", "TFormFinEntTypeRaboty"},
    {18001, ReferenceBooksFolderID, "Работы (услуги)", "TFormFinEntRaboty"},
    {19100, ReferenceBooksFolderID, "Тип цены", "TFormFinEntTypeCost"},
    {18003, FinanceFolderID, "Прайс - лист", "TFormFinEntPrice"},
    {18009, FinanceFolderID, "Скидки", "TFormFinEntOrgDiscount"},
    {18005, FinanceFolderID, "Прейскурант цен", "TFormFinEntPriceDoc"},
    {18015, FinanceFolderID, "Печатная форма прейскуранта", "TFormFinEntPriceDocReport"},
};

} // namespace

QString WorksSeedSQL()
{
    QString sql;
    // For 18005 the values are -18005, the finance folder, the caption, the library,
    // TFormFinEntPriceDoc, 18005 and 5.
    for (const TWorkNodeSeed &node : WorkNodes)
        sql +=
            TreeNodeInsertSQL(-node.num, node.folder, QString::fromUtf8(node.name), QString::fromLatin1(WorksLibrary),
                              QString::fromLatin1(node.form), node.num, node.num % 1000);
    // 18005 is also the number of the price list node in WorkNodes, so the process and the node
    // have to be renumbered together.
    sql += JournalProcessSQL(PriceDocProcessID, 18005, "FIN_ENT_PRICE_DOC", "Прейскурант цен", "TpdFinEntPriceDoc",
                             "TFormFinEntPriceDocDlg");
    // The first argument is a piece of SQL that picks the process row; it comes out as "id =
    // -1800501". The form is the one the node 18015 opens.
    sql += PrintEntrySeedSQL(QStringLiteral("id = ") + QString::number(PriceDocProcessID),
                             QStringLiteral("Печатная форма прейскуранта"), QStringLiteral("TFormFinEntPriceDocReport"),
                             QStringLiteral("TFormFinEntPriceDocReport.frf"));
    return sql;
}

void RegisterWorksAndContracts()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the calls below, so that a call coming back here from one of them returns at once
    // instead of registering everything twice.
    registered = true;
    RegisterWorkClasses();
    RegisterDiscountClasses();
    RegisterPriceClasses();
    RegisterSchemaScript(QStringLiteral("invoices.works.tables"), InvoicesOrder + 10, WorksTablesSQL());
    RegisterSchemaScript(QStringLiteral("invoices.works.seed"), InvoicesDataOrder + 10, WorksSeedSQL());
    RegisterWorkForms();
    RegisterPriceForms();
    RegisterContracts();
}
