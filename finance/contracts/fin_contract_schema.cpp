/*
 * Makes finance contracts known to the program: it pairs the class with its SQL mapper, registers
 * the scripts for its tables and its tree node, and gives the balance rows a way to ask for
 * contract texts. RegisterContractBooks is the entry point and calls the rest, which is local to
 * this source. Later the balance side holds only a contract id and a text kind, and ContractText
 * turns them into a string by loading the contract.
 */
#include "contracts/fin_contract.h"

#include "balance/fin_balance.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "nsi/ref_nsi_books.h"
#include "shell_session.h"
#include "sql/sql_session.h"

namespace {

// fin_Contract is created first because the enclosure table refers to it. The parent key points
// back at the same table, so it is added once that table exists.
void RegisterContractSchema()
{
    // fin_contract_enclosure is only read: whether a contract is named by an
    // enclosure record there.
    RegisterSchemaScript(QStringLiteral("finance.contracts"), FinanceBooksOrder, QStringLiteral(R"sql(
CREATE TABLE fin_Contract (
  Contract_id NUMERIC(18,0) NOT NULL,
  type_zap NUMERIC(9,0),
  parent_id NUMERIC(18,0),
  num NUMERIC(18,6),
  dat TIMESTAMP,
  name VARCHAR(250),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  org_id NUMERIC(18,0),
  org_kontr_id NUMERIC(18,0),
  text VARCHAR(2000),
  dat_end TIMESTAMP,
  condition_pay NUMERIC(18,6),
  day_pay NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  psum NUMERIC(18,6),
  dat_close TIMESTAMP,
  rem VARCHAR(250),
  num_contract VARCHAR(250),
  fin_article_id NUMERIC(18,0),
  formula_org VARCHAR(250),
  dat_beg TIMESTAMP,
  post_dat TIMESTAMP,
  post_period NUMERIC(2,0),
  post_day_posle_opl NUMERIC(9,0),
  post_fine NUMERIC(18,6),
  opl_dat TIMESTAMP,
  opl_period NUMERIC(2,0),
  opl_day_posle_post NUMERIC(9,0),
  opl_fine NUMERIC(18,6),
  psum_doc NUMERIC(18,6),
  psum_opl NUMERIC(18,6),
  psum_nds NUMERIC(18,6),
  percent_nds NUMERIC(18,6),
  psum_doc_podtv NUMERIC(18,6),
  type_opl NUMERIC(1,0),
  PRIMARY KEY (Contract_id));
ALTER TABLE fin_Contract ADD FOREIGN KEY (parent_id) REFERENCES fin_Contract;
ALTER TABLE fin_Contract ADD FOREIGN KEY (org_id) REFERENCES ORG;
ALTER TABLE fin_Contract ADD FOREIGN KEY (org_kontr_id) REFERENCES ORG;
ALTER TABLE fin_Contract ADD FOREIGN KEY (currency_id) REFERENCES CURRENCY;
ALTER TABLE fin_Contract ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
CREATE INDEX fin_contract_parent ON fin_Contract (parent_id);
CREATE INDEX fin_contract_org ON fin_Contract (org_id);
CREATE INDEX fin_contract_org_kontr ON fin_Contract (org_kontr_id);
CREATE TABLE fin_contract_enclosure (
  contract_enclosure_id NUMERIC(18,0) NOT NULL,
  contract_id NUMERIC(18,0),
  PRIMARY KEY (contract_enclosure_id));
ALTER TABLE fin_contract_enclosure ADD FOREIGN KEY (contract_id) REFERENCES fin_Contract;
)sql"));
    // The node is inserted under the data order, apart from the tables, because it adds a row to
    // the tree instead of creating anything.
    RegisterSchemaScript(QStringLiteral("finance.contracts.tree"), FinanceBooksDataOrder,
                         TreeNodeInsertSQL(-12003, ReferenceBooksFolderID, QStringLiteral("Договоры"),
                                           QString::fromLatin1(FinanceLibrary),
                                           QStringLiteral("TFormFinContractParented"), 12003, 123));
}

// The balance rows show a contract's texts; some of them are composed by
// methods that are not published, so the rows ask the contract itself.
QString ContractText(TDMSession *session, TObjectID contractId, TContractText text)
{
    // An id without a row gives an empty text here and never reaches Load.
    if (!session->GetDMObjectForClass(&TpdContract::Class())->RecordExists(TpdContract::Class(), contractId))
        return QString();
    // The contract is a temporary one held by the smart pointer, so the caller gets only the
    // string.
    TFWPtr<TpdContract> contract(TFWObject::Create<TpdContract>(session));
    contract->Load(contractId);
    switch (text) {
    case TContractText::ContractInfo: return contract->ContractInfo();
    case TContractText::EnclosureOnlyInfo: return contract->EnclosureOnlyInfo();
    case TContractText::GetInfoText: return contract->GetInfoText();
    case TContractText::GetParentNumberInfo: return contract->GetParentNumberInfo();
    case TContractText::GetParentInfoText: return contract->GetParentInfoText();
    case TContractText::ContractName: return contract->ContractName();
    case TContractText::ContractEnclosureName: return contract->ContractEnclosureName();
    }
    // Reached only by a value outside the listed cases; a new kind of text needs a case above or
    // it comes out empty.
    return QString();
}

} // namespace

void RegisterContractBooks()
{
    // Repeated calls return at once, so the classes and scripts are registered a single time.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdContract::Class(), TpdContract::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdContract::Class(), TSQLContract::Class());
    RegisterContractSchema();
    SetContractTextSource(&ContractText);
}
