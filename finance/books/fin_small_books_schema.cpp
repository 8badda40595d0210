/*
 * Sets up five finance reference books: their object classes, the mappers that store them, their
 * tables and their nodes in the reference tree. The exported function pairs each class with its
 * mapper and then hands two SQL scripts to the schema registry, one for the tables and one for the
 * tree nodes. A static flag makes repeated calls do nothing. Column names and node numbers here
 * have to stay in step with the classes and mappers.
 */
#include "books/fin_small_books.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "nsi/ref_nsi_books.h"
#include "shell_session.h"
#include "sql/sql_session.h"

namespace {

// Tables and tree nodes are separate scripts with separate order constants, so the node rows can
// be placed apart from the table definitions.
void RegisterSmallBooksSchema()
{
    // The pieces are joined into one script in a fixed sequence: each ALTER TABLE or CREATE INDEX
    // stands after the table it names. The foreign keys to org_tree need that table to exist
    // before this script runs.
    RegisterSchemaScript(
        QStringLiteral("finance.books.small"), FinanceBooksOrder,
        NsiTableScript(QStringLiteral("fin_discount_type"), QStringLiteral("fin_discount_type_id"),
                       QStringLiteral(R"sql(
  discount_type NUMERIC(9,0),
  Description VARCHAR(250),
  Percent NUMERIC(18,6),
  PSum NUMERIC(18,6),
  org_tree_id NUMERIC(18,0))sql")) +
            QStringLiteral(R"sql(ALTER TABLE fin_discount_type ADD FOREIGN KEY (org_tree_id) REFERENCES org_tree;
CREATE INDEX fin_discount_type_kind ON fin_discount_type (discount_type);
)sql") + NsiTableScript(QStringLiteral("fin_foundation"), QStringLiteral("fin_foundation_id"), QStringLiteral(R"sql(
  name VARCHAR(500))sql")) +
            NsiTableScript(QStringLiteral("fin_type_cost"), QStringLiteral("fin_type_cost_id"), QStringLiteral(R"sql(
  name VARCHAR(250))sql")) +
            NsiTableScript(QStringLiteral("fin_ent_type_cost"), QStringLiteral("fin_ent_type_cost_id"),
                           QStringLiteral(R"sql(
  Name VARCHAR(250),
  Info VARCHAR(250),
  percent_up NUMERIC(4,2),
  type_cost NUMERIC(1,0),
  is_base NUMERIC(1,0),
  org_tree_id NUMERIC(18,0),
  round_to NUMERIC(9,0))sql"),
                           32, 50) +
            QStringLiteral(R"sql(ALTER TABLE fin_ent_type_cost ADD FOREIGN KEY (org_tree_id) REFERENCES org_tree;
CREATE TABLE fin_primary_doc_article (
  primary_doc_article_id NUMERIC(18,0) NOT NULL,
  parent_id NUMERIC(18,0),
  type_zap NUMERIC(9,0),
  kod NUMERIC(18,6),
  short_name VARCHAR(250),
  name VARCHAR(250),
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (primary_doc_article_id));
ALTER TABLE fin_primary_doc_article ADD FOREIGN KEY (parent_id) REFERENCES fin_primary_doc_article;
CREATE INDEX fin_primary_doc_article_parent ON fin_primary_doc_article (parent_id);
CREATE INDEX fin_primary_doc_article_kod ON fin_primary_doc_article (kod);
)sql"));

    // The books' nodes under "Справочники"; opening one starts the module.
    const QString library = QString::fromLatin1(FinanceLibrary);
    // The numbers 19137, 12014 and 12001 repeat GetTreeNodeID() of the classes, and each node's
    // own id is the same number negated. The two price types get no node here.
    const qint64 folder = ReferenceBooksFolderID;
    RegisterSchemaScript(QStringLiteral("finance.books.small.tree"), FinanceBooksDataOrder,
                         TreeNodeInsertSQL(-19137, folder, QStringLiteral("Типы скидок"), library,
                                           QStringLiteral("TFormFinDiscountType"), 19137, 120) +
                             TreeNodeInsertSQL(-12014, folder, QStringLiteral("Основания"), library,
                                               QStringLiteral("TFormFinFoundation"), 12014, 121) +
                             TreeNodeInsertSQL(-12001, folder, QStringLiteral("Типы линий П/Д"), library,
                                               QStringLiteral("TFormPrimaryDocArticle"), 12001, 122));
}

} // namespace

void RegisterSmallFinanceBooks()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so a nested call returns at once.
    registered = true;
    RegisterPDClass(TpdFinDiscountType::Class(), QString());
    RegisterPDClass(TpdFinFoundation::Class(), TpdFinFoundation::GetClassCaption());
    RegisterPDClass(TpdFinTypeCost::Class(), TpdFinTypeCost::GetClassCaption());
    RegisterPDClass(TpdFinEntTypeCost::Class(), TpdFinEntTypeCost::GetClassCaption());
    RegisterPDClass(TpdPrimaryDocArticle::Class(), TpdPrimaryDocArticle::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFinDiscountType::Class(), TdmFinDiscountType::Class());
    factory->RegisterClasses(TpdFinFoundation::Class(), TdmFinFoundation::Class());
    factory->RegisterClasses(TpdFinTypeCost::Class(), TdmFinTypeCost::Class());
    // The names differ in this pair: the retail price type is stored by TdmTovTypeCost.
    factory->RegisterClasses(TpdFinEntTypeCost::Class(), TdmTovTypeCost::Class());
    factory->RegisterClasses(TpdPrimaryDocArticle::Class(), TSQLPrimaryDocArticle::Class());
    RegisterSmallBooksSchema();
}
