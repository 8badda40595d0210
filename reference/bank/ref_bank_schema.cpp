// Tables of banks, correspondent accounts and the bank accounts of
// organisations in a new database, with the task-tree nodes of their lists.

#include "bank/ref_bank_books.h"
#include "nsi/ref_nsi_books.h"

#include "db/db_schema.h"
#include "shell_session.h"

// Registers two scripts under the one name "reference.bank": 310 creates the tables and 360 adds
// the tree nodes. Inside the first the order matters, because each foreign key needs its target
// table: bank comes first, org_bank_acc refers to it twice (the account's own bank and the
// correspondent one), and bank_acc_corr refers to both. Column names and widths are repeated in
// the mapper constructors, for example bik with 50 characters here and in TSQLpdBanks, so a change
// has to be made in both places.
void RegisterBankSchema()
{
    // After the tables of cities, countries, currencies and organisations.
    RegisterSchemaScript(
        QStringLiteral("reference.bank"), 310,
        NsiTableScript(QStringLiteral("bank"), QStringLiteral("bank_id"), QStringLiteral(R"sql(
  Adress VARCHAR(250),
  Name VARCHAR(250),
  acc VARCHAR(20),
  Swift VARCHAR(250),
  city_id NUMERIC(18,0),
  country_id NUMERIC(18,0),
  is_korr_bank NUMERIC(1,0),
  short_name VARCHAR(250),
  AdressEng VARCHAR(250),
  NameEng VARCHAR(250),
  bik VARCHAR(50))sql"),
                       32) +
            QStringLiteral(R"sql(ALTER TABLE bank ADD FOREIGN KEY (city_id) REFERENCES city;
ALTER TABLE bank ADD FOREIGN KEY (country_id) REFERENCES country;
)sql") +
            NsiTableScript(QStringLiteral("org_bank_acc"), QStringLiteral("bank_acc_id"), QStringLiteral(R"sql(
  bank_acc VARCHAR(50),
  Name VARCHAR(250),
  org_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  bank_id NUMERIC(18,0),
  bank_acc_kor VARCHAR(50),
  bank_korr_id NUMERIC(18,0))sql"),
                           32) +
            QStringLiteral(R"sql(ALTER TABLE org_bank_acc ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE org_bank_acc ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE org_bank_acc ADD FOREIGN KEY (bank_id) REFERENCES bank;
ALTER TABLE org_bank_acc ADD FOREIGN KEY (bank_korr_id) REFERENCES bank;
CREATE INDEX org_bank_acc_org ON org_bank_acc (org_id);
CREATE INDEX org_bank_acc_number ON org_bank_acc (bank_acc);
)sql") +
            NsiTableScript(QStringLiteral("bank_acc_corr"), QStringLiteral("bank_acc_corr_id"), QStringLiteral(R"sql(
  bank_id NUMERIC(18,0),
  bank_acc_id NUMERIC(18,0),
  bank_corr_id NUMERIC(18,0),
  acc_corr VARCHAR(250))sql"),
                           32) +
            QStringLiteral(R"sql(ALTER TABLE bank_acc_corr ADD FOREIGN KEY (bank_id) REFERENCES bank;
ALTER TABLE bank_acc_corr ADD FOREIGN KEY (bank_acc_id) REFERENCES org_bank_acc;
ALTER TABLE bank_acc_corr ADD FOREIGN KEY (bank_corr_id) REFERENCES bank;
)sql"));
    // Shared by the nodes of the banks and of the organisations' accounts; the correspondent
    // accounts node names another package.
    const QString package = QStringLiteral("sprstd_.bpl");
    // Each node's own id is the negative of the number passed at the end: -6021 goes with 6021,
    // which is also what TpdBanks::GetTreeNodeID returns. Changing the number of the banks node
    // means changing that method as well.
    RegisterSchemaScript(QStringLiteral("reference.bank"), 360,
                         TreeNodeInsertSQL(-6021, ReferenceBooksFolderID, QStringLiteral("Банки"), package,
                                           QStringLiteral("TFormBanks"), 6021, 6021) +
                             TreeNodeInsertSQL(-6046, ReferenceBooksFolderID, QStringLiteral("Банки организаций"),
                                               package, QStringLiteral("TFormOrgBankAcc"), 6046, 6046) +
                             TreeNodeInsertSQL(-46007, ReferenceBooksFolderID, QStringLiteral("Корр. счета"),
                                               QStringLiteral("bank_.bpl"), QStringLiteral("TFormBankAccCorr"), 46007,
                                               46007));
}
