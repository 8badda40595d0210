#include "db/db_schema.h"
#include "finance_schema.h"
#include "shell_session.h"
#include "turnover/fin_money_conv.h"
#include "turnover/fin_money_oborot.h"
#include "turnover/fin_turnover.h"

// Movements and rest snapshots of money per place where it is held. A
// report reads a period by date and a document's movements by doc_id; a
// snapshot row (pr_oborot 0) carries its amount in psum_in. doc_id has no
// foreign key: the documents that book turnovers live in several tables.
static const char MoneyOborotScript[] = R"sql(
CREATE TABLE fin_money_oborot (
  money_oborot_id NUMERIC(18,0) NOT NULL,
  currency_id NUMERIC(18,0),
  pr_oborot NUMERIC(9,0),
  changetime TIMESTAMP,
  owner VARCHAR(250),
  dat TIMESTAMP,
  psum_in NUMERIC(18,6),
  psum_out NUMERIC(18,6),
  bank_racc_id NUMERIC(18,0),
  pdr_id NUMERIC(18,0),
  mol_id NUMERIC(18,0),
  status_mol NUMERIC(9,0),
  doc_id NUMERIC(18,0),
  PRIMARY KEY (money_oborot_id));
ALTER TABLE fin_money_oborot ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_money_oborot ADD FOREIGN KEY (bank_racc_id) REFERENCES org_bank_acc;
ALTER TABLE fin_money_oborot ADD FOREIGN KEY (pdr_id) REFERENCES pdr;
ALTER TABLE fin_money_oborot ADD FOREIGN KEY (mol_id) REFERENCES employes;
CREATE INDEX fin_money_oborot_dat ON fin_money_oborot (dat);
CREATE INDEX fin_money_oborot_doc ON fin_money_oborot (doc_id);
)sql";

void RegisterMoneyTurnover()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterSchemaScript(QStringLiteral("finance.turnover.tables"), FinanceDocumentsOrder,
                         QString::fromUtf8(MoneyOborotScript));
    // The bank and cash settings, where the rests are computed and deleted.
    RegisterSchemaScript(QStringLiteral("finance.turnover.tree"), FinanceDocumentsDataOrder,
                         TreeNodeInsertSQL(-12042, FinanceFolderID, QStringLiteral("Настройка Банк/Касса"),
                                           QString::fromLatin1(FinanceLibrary), QStringLiteral("TFormConstBankKassa"),
                                           12042, 42));
    RegisterMoneyOborot();
    RegisterMoneyConv();
}
