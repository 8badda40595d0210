/*
 * Registers the SQL that creates the debt records, money documents and payment lines, with the
 * procedures and triggers that keep a debt record's paid sum, rest and last payment date in step
 * with the lines. A write to fin_money_doc_contract fires an after trigger, which calls
 * money_control_pay to shift the sum and, when a date has moved or gone, money_control_redate.
 * Both update money_control, whose own before-update trigger works out psum_ost, so the rest
 * follows without the procedures writing it. RegisterMoneySchema hands over tables and triggers as
 * one script and adds two tree entries under the finance folder.
 */
#include "db/db_schema.h"
#include "finance_schema.h"
#include "money/fin_money_control.h"
#include "shell_session.h"

// The debt records, the money documents and their lines. The lines' table
// carries the columns of both generations of money documents, the records'
// table the paid sum, rest and last payment date that the triggers below keep.
//
// The triggers move a record's sums by the change a payment line brings and
// never add a record's payments up again; only the last payment date is
// looked up anew, and only when the line that had it goes away or moves. A
// record counts its own lines and those of the record it continues
// (parent_id), so a line moves its record and the records continuing it.
//
// The contracts come before these tables; the cashier reports' tables get
// their key on fin_kassir_line_id when they are created.
static const char MoneyTablesScript[] = R"sql(
CREATE TABLE money_control (
  money_control_id NUMERIC(18,0) NOT NULL,
  flow_process_in_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(32),
  currency_id NUMERIC(18,0),
  psum_account NUMERIC(18,6),
  id_account NUMERIC(18,0),
  id_doc NUMERIC(18,0),
  contract_id NUMERIC(18,0),
  info VARCHAR(250),
  parent_id NUMERIC(18,0),
  dat_invoice TIMESTAMP,
  type_dk NUMERIC(1,0),
  num_doc VARCHAR(250),
  org_id NUMERIC(18,0),
  fine_dat_end TIMESTAMP,
  fine NUMERIC(18,6),
  fine_max NUMERIC(18,6),
  x NUMERIC(9,0),
  org_sobstv_id NUMERIC(18,0),
  fin_article_id NUMERIC(18,0),
  type_opl NUMERIC(1,0),
  course NUMERIC(18,6),
  table_name VARCHAR(250),
  doc_type NUMERIC(9,0),
  psum_opl NUMERIC(18,6) DEFAULT 0,
  psum_ost NUMERIC(18,6) DEFAULT 0,
  dat_opl TIMESTAMP,
  PRIMARY KEY (money_control_id));
ALTER TABLE money_control ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE money_control ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE money_control ADD FOREIGN KEY (parent_id) REFERENCES money_control;
ALTER TABLE money_control ADD FOREIGN KEY (contract_id) REFERENCES fin_Contract;
ALTER TABLE money_control ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE money_control ADD FOREIGN KEY (org_sobstv_id) REFERENCES org;
ALTER TABLE money_control ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
CREATE INDEX money_control_dat_invoice ON money_control (dat_invoice);
CREATE INDEX money_control_id_account ON money_control (id_account);
CREATE TABLE fin_money_doc (
  money_doc_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(250),
  dat TIMESTAMP,
  num NUMERIC(18,6),
  NumStr VARCHAR(250),
  currency_id NUMERIC(18,0),
  course NUMERIC(18,6),
  psum NUMERIC(18,6),
  psum_doc NUMERIC(18,6),
  dat_wire TIMESTAMP,
  org_sobstv_id NUMERIC(18,0),
  fin_article_id NUMERIC(18,0),
  psum_curr NUMERIC(18,6),
  type_opl NUMERIC(1,0),
  balance_article_id NUMERIC(18,0),
  balance_article_mol_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  psum_ost NUMERIC(18,6),
  rem VARCHAR(2000),
  foundation VARCHAR(250),
  mol_src_id NUMERIC(18,0),
  pdr_src_id NUMERIC(18,0),
  mol_tgt_id NUMERIC(18,0),
  pdr_tgt_id NUMERIC(18,0),
  fin_kassir_line_id NUMERIC(18,0),
  parent_doc_id NUMERIC(18,0),
  psum_nds NUMERIC(18,6),
  rate_nds NUMERIC(18,6),
  distrib VARCHAR(1),
  employes VARCHAR(250),
  doc_id_pay NUMERIC(18,0),
  x NUMERIC(1,0),
  fin_analytics_id NUMERIC(18,0),
  bank_acc_org_id NUMERIC(18,0),
  bank_acc_id NUMERIC(18,0),
  bank_com NUMERIC(18,6),
  psum_bank_com NUMERIC(18,6),
  money_doc_parent_id NUMERIC(18,0),
  info_fio VARCHAR(250),
  passport VARCHAR(250),
  bank_kod_org VARCHAR(250),
  bank_acc_org VARCHAR(250),
  mol_src_status NUMERIC(9,0),
  mol_tgt_status NUMERIC(9,0),
  org_after_id NUMERIC(18,0),
  doc_id NUMERIC(18,0),
  currency1_id NUMERIC(18,0),
  course_to NUMERIC(18,6),
  PRIMARY KEY (money_doc_id));
ALTER TABLE fin_money_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (currency1_id) REFERENCES currency;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (org_sobstv_id) REFERENCES org;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (org_after_id) REFERENCES org;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (balance_article_id) REFERENCES fin_balance_article;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (balance_article_mol_id) REFERENCES fin_balance_article;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (mol_src_id) REFERENCES employes;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (mol_tgt_id) REFERENCES employes;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (pdr_src_id) REFERENCES pdr;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (pdr_tgt_id) REFERENCES pdr;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (fin_analytics_id) REFERENCES fin_analytics;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (bank_acc_org_id) REFERENCES org_bank_acc;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (bank_acc_id) REFERENCES org_bank_acc;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (money_doc_parent_id) REFERENCES fin_money_doc;
CREATE INDEX fin_money_doc_dat_wire ON fin_money_doc (dat_wire);
CREATE INDEX fin_money_doc_kassir_line ON fin_money_doc (fin_kassir_line_id);
CREATE INDEX fin_money_doc_parent_doc ON fin_money_doc (parent_doc_id);
CREATE INDEX fin_money_doc_doc_id_pay ON fin_money_doc (doc_id_pay);
CREATE TABLE fin_money_doc_contract (
  money_doc_contract_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  money_doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  info VARCHAR(250),
  add_info VARCHAR(250),
  full_info VARCHAR(250),
  psum_in NUMERIC(18,6),
  psum_out NUMERIC(18,6),
  psum_ost NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  course NUMERIC(18,10),
  psum_cur NUMERIC(18,6),
  org_id NUMERIC(18,0),
  contract_id NUMERIC(18,0),
  dat TIMESTAMP,
  money_control_id NUMERIC(18,0),
  psum_money_control_in NUMERIC(18,6),
  fin_article_id NUMERIC(18,0),
  type_opl NUMERIC(1,0),
  balance_article_id NUMERIC(18,0),
  summa_bank_percent NUMERIC(18,6),
  psum_nds NUMERIC(18,6),
  parent_id NUMERIC(18,0),
  psum_nde NUMERIC(18,6),
  kurs_for_nde NUMERIC(18,6),
  base_nsi_info_id NUMERIC(18,0),
  percent_nds NUMERIC(18,6),
  money_oborot_id NUMERIC(18,0),
  PRIMARY KEY (money_doc_contract_id));
ALTER TABLE fin_money_doc_contract ADD FOREIGN KEY (money_doc_id) REFERENCES fin_money_doc;
ALTER TABLE fin_money_doc_contract ADD FOREIGN KEY (money_control_id) REFERENCES money_control;
ALTER TABLE fin_money_doc_contract ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_money_doc_contract ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_money_doc_contract ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
ALTER TABLE fin_money_doc_contract ADD FOREIGN KEY (balance_article_id) REFERENCES fin_balance_article;
ALTER TABLE fin_money_doc_contract ADD FOREIGN KEY (base_nsi_info_id) REFERENCES base_nsi;
CREATE INDEX fin_money_doc_contract_contract ON fin_money_doc_contract (contract_id);
CREATE INDEX fin_money_doc_contract_oborot ON fin_money_doc_contract (money_oborot_id);
)sql";

// The line trigger treats a payment as psum_in minus psum_out, with nulls as zero. A line changed
// from 100 to 150 on the same record sends 50 to money_control_pay; if it also moves to another
// record, the old one gets -100 with a null date and the new one 150. The sum goes first, the date
// second: pay can only raise dat_opl, and redate then skips records already later than the old
// date. The trigger must run after the write, since redate's MAX(l.dat) has to see the lines as
// they now stand.
static const char MoneyTriggersScript[] = R"sql(
SET TERM ^ ;
CREATE PROCEDURE money_control_paid (a_id NUMERIC(18,0), a_parent_id NUMERIC(18,0))
RETURNS (psum_opl NUMERIC(18,6), dat_opl TIMESTAMP)
AS
BEGIN
  SELECT COALESCE(SUM(COALESCE(psum_in, 0) - COALESCE(psum_out, 0)), 0), MAX(dat)
    FROM fin_money_doc_contract
   WHERE money_control_id = :a_id OR money_control_id = :a_parent_id
    INTO :psum_opl, :dat_opl;
  SUSPEND;
END^
CREATE PROCEDURE money_control_pay (a_id NUMERIC(18,0), a_delta NUMERIC(18,6), a_dat TIMESTAMP)
AS
BEGIN
  UPDATE money_control
     SET psum_opl = COALESCE(psum_opl, 0) + :a_delta,
         dat_opl = CASE WHEN :a_dat IS NOT NULL AND (dat_opl IS NULL OR dat_opl < :a_dat)
                        THEN :a_dat ELSE dat_opl END
   WHERE money_control_id = :a_id OR parent_id = :a_id;
END^
CREATE PROCEDURE money_control_redate (a_id NUMERIC(18,0), a_old_dat TIMESTAMP)
AS
BEGIN
  UPDATE money_control m
     SET dat_opl = (SELECT MAX(l.dat) FROM fin_money_doc_contract l
                     WHERE l.money_control_id = m.money_control_id OR l.money_control_id = m.parent_id)
   WHERE (m.money_control_id = :a_id OR m.parent_id = :a_id) AND m.dat_opl <= :a_old_dat;
END^
CREATE TRIGGER fin_money_doc_contract_paid FOR fin_money_doc_contract
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
DECLARE old_sum NUMERIC(18,6);
DECLARE new_sum NUMERIC(18,6);
BEGIN
  IF (NOT INSERTING) THEN
    old_sum = COALESCE(OLD.psum_in, 0) - COALESCE(OLD.psum_out, 0);
  IF (NOT DELETING) THEN
    new_sum = COALESCE(NEW.psum_in, 0) - COALESCE(NEW.psum_out, 0);
  IF (UPDATING) THEN
  BEGIN
    IF (OLD.money_control_id IS NOT DISTINCT FROM NEW.money_control_id) THEN
    BEGIN
      IF (NEW.money_control_id IS NOT NULL AND (old_sum <> new_sum OR OLD.dat IS DISTINCT FROM NEW.dat)) THEN
      BEGIN
        EXECUTE PROCEDURE money_control_pay(NEW.money_control_id, new_sum - old_sum, NEW.dat);
        IF (OLD.dat IS NOT NULL AND OLD.dat IS DISTINCT FROM NEW.dat) THEN
          EXECUTE PROCEDURE money_control_redate(NEW.money_control_id, OLD.dat);
      END
      EXIT;
    END
  END
  IF (NOT INSERTING AND OLD.money_control_id IS NOT NULL) THEN
  BEGIN
    EXECUTE PROCEDURE money_control_pay(OLD.money_control_id, -old_sum, NULL);
    IF (OLD.dat IS NOT NULL) THEN
      EXECUTE PROCEDURE money_control_redate(OLD.money_control_id, OLD.dat);
  END
  IF (NOT DELETING AND NEW.money_control_id IS NOT NULL) THEN
    EXECUTE PROCEDURE money_control_pay(NEW.money_control_id, new_sum, NEW.dat);
END^
CREATE TRIGGER money_control_bi FOR money_control
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  NEW.psum_opl = 0;
  NEW.dat_opl = NULL;
  IF (NEW.parent_id IS NOT NULL) THEN
    SELECT psum_opl, dat_opl FROM money_control_paid(NEW.money_control_id, NEW.parent_id)
      INTO NEW.psum_opl, NEW.dat_opl;
  NEW.psum_ost = NEW.psum_opl + COALESCE(NEW.psum_account, 0);
END^
CREATE TRIGGER money_control_bu FOR money_control
ACTIVE BEFORE UPDATE POSITION 0
AS
BEGIN
  IF (NEW.parent_id IS DISTINCT FROM OLD.parent_id OR NEW.money_control_id <> OLD.money_control_id) THEN
    SELECT psum_opl, dat_opl FROM money_control_paid(NEW.money_control_id, NEW.parent_id)
      INTO NEW.psum_opl, NEW.dat_opl;
  NEW.psum_ost = COALESCE(NEW.psum_opl, 0) + COALESCE(NEW.psum_account, 0);
END^
SET TERM ; ^
)sql";

// Registers the tables with their triggers under FinanceDocumentsOrder and the tree rows under
// FinanceDocumentsDataOrder. With the triggers in place, code that inserts a debt record cannot
// choose its sums: money_control_bi overwrites psum_opl and dat_opl, starting from zero and null,
// or from the parent's payments when parent_id is set. A later change of parent_id makes
// money_control_bu add the payments up again. The rest is an addition, not a difference, so
// account and payments need opposite signs to cancel out: psum_account -100 with 40 paid in leaves
// -60.
void RegisterMoneySchema()
{
    // The table script has to come first, as the procedures and triggers name its tables. Order
    // counts inside it too: a REFERENCES clause needs its target, so money_control and
    // fin_money_doc precede fin_money_doc_contract. The trigger script switches the terminator to
    // ^ because the bodies hold semicolons, and switches it back at the end so that later
    // statements end in a semicolon again. fin_kassir_line_id has only an index here;
    // RegisterKassirSchema adds its key from a script ordered ten higher.
    RegisterSchemaScript(QStringLiteral("finance.money.tables"), FinanceDocumentsOrder,
                         QString::fromUtf8(MoneyTablesScript) + QString::fromUtf8(MoneyTriggersScript));
    // The form is named by text, TFormFinDebt in FinanceLibrary, so renaming the class needs the
    // same change here; the compiler cannot notice a mismatch. The label holds Cyrillic letters
    // and is therefore a QStringLiteral, while the library name goes through fromLatin1 and must
    // stay within Latin-1. The row is registered under the data order, apart from the tables'
    // script.
    RegisterSchemaScript(QStringLiteral("finance.money.tree"), FinanceDocumentsDataOrder,
                         TreeNodeInsertSQL(-12032, FinanceFolderID, QStringLiteral("Таблица баланса"),
                                           QString::fromLatin1(FinanceLibrary), QStringLiteral("TFormFinDebt"), 12032,
                                           32));
    // This entry has a script name of its own, so its text can change without touching the entry
    // above. Its identifier -12071 and the later 12071 differ only in sign, as -12032 and 12032 do
    // above; a further entry needs an identifier that neither of them uses.
    RegisterSchemaScript(QStringLiteral("finance.money.balance.tree"), FinanceDocumentsDataOrder,
                         TreeNodeInsertSQL(-12071, FinanceFolderID, QStringLiteral("Баланс с организацией"),
                                           QString::fromLatin1(FinanceLibrary), QStringLiteral("TFormMoneyControl"),
                                           12071, 71));
}
