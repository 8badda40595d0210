/*
 * Builds the SQL text for the entries' part of the database and registers it as two schema
 * scripts, one for the structure and one for the first rows. The helpers only return text; nothing
 * is executed here. The rows use fixed negative identifiers from the header, so other code can
 * name a process without looking it up: WireCloseKursRaznToSpravka() passes WireSpravkaProcessID
 * straight to its script.
 */
#include "entries_schema.h"

#include "db/db_schema.h"
#include "exchange/wire_kurs_razn.h"
#include "model/flow_process.h"
#include "shell_session.h"

namespace {

// The entries, their periods and the stored field values of the entry
// generator; the statement of the entries adds its columns to the finance
// statement table. The indexes follow the ways entries are read: by account
// and date for balances and journals, by source document and process, by
// period and by statement.
QString EntryTables()
{
    // Order matters inside the script: wire_period is created before wire, which refers to it. The
    // other referenced tables, such as wire_nsi, currency, flow_condition and flow_process_in, are
    // not created here and must exist already. REFERENCES without a column means the primary key
    // of the other table. The columns doc_in_id and doc_line_in_id have no foreign key, so the
    // database does not tie an entry to its document; code finds entries by doc_in_id together
    // with flow_process_in_id, the pair that wire_doc_in indexes.
    return QStringLiteral(R"sql(
CREATE TABLE wire_period (
  wire_period_id NUMERIC(18,0) NOT NULL,
  owner VARCHAR(32),
  changetime TIMESTAMP,
  dat_beg TIMESTAMP,
  dat_end TIMESTAMP,
  PRIMARY KEY (wire_period_id));
CREATE INDEX wire_period_dat ON wire_period (dat_beg, dat_end);
ALTER TABLE fin_spravka_doc ADD journal_order VARCHAR(250);
ALTER TABLE fin_spravka_doc ADD mol_id NUMERIC(18,0);
ALTER TABLE fin_spravka_doc ADD bal_art_id NUMERIC(18,0);
ALTER TABLE fin_spravka_doc ADD currency_id NUMERIC(18,0);
ALTER TABLE fin_spravka_doc ADD FOREIGN KEY (mol_id) REFERENCES employes;
ALTER TABLE fin_spravka_doc ADD FOREIGN KEY (bal_art_id) REFERENCES fin_balance_article;
ALTER TABLE fin_spravka_doc ADD FOREIGN KEY (currency_id) REFERENCES currency;
CREATE TABLE wire (
  wire_id NUMERIC(18,0) NOT NULL,
  spravka_doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  Dat TIMESTAMP,
  DEBET_ID NUMERIC(18,0),
  CREDIT_ID NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  Kurs NUMERIC(18,6),
  psum_cur NUMERIC(18,6),
  psum_nde NUMERIC(18,6),
  Overview VARCHAR(250),
  ad1 NUMERIC(18,0),
  ad2 NUMERIC(18,0),
  ad3 NUMERIC(18,0),
  ad4 NUMERIC(18,0),
  ad5 NUMERIC(18,0),
  ak1 NUMERIC(18,0),
  ak2 NUMERIC(18,0),
  ak3 NUMERIC(18,0),
  ak4 NUMERIC(18,0),
  ak5 NUMERIC(18,0),
  doc_in_id NUMERIC(18,0),
  doc_line_in_id NUMERIC(18,0),
  wire_period_id NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  PRIMARY KEY (wire_id));
ALTER TABLE wire ADD FOREIGN KEY (spravka_doc_id) REFERENCES fin_spravka_doc;
ALTER TABLE wire ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
ALTER TABLE wire ADD FOREIGN KEY (DEBET_ID) REFERENCES fin_balance_article;
ALTER TABLE wire ADD FOREIGN KEY (CREDIT_ID) REFERENCES fin_balance_article;
ALTER TABLE wire ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE wire ADD FOREIGN KEY (ad1) REFERENCES wire_nsi;
ALTER TABLE wire ADD FOREIGN KEY (ad2) REFERENCES wire_nsi;
ALTER TABLE wire ADD FOREIGN KEY (ad3) REFERENCES wire_nsi;
ALTER TABLE wire ADD FOREIGN KEY (ad4) REFERENCES wire_nsi;
ALTER TABLE wire ADD FOREIGN KEY (ad5) REFERENCES wire_nsi;
ALTER TABLE wire ADD FOREIGN KEY (ak1) REFERENCES wire_nsi;
ALTER TABLE wire ADD FOREIGN KEY (ak2) REFERENCES wire_nsi;
ALTER TABLE wire ADD FOREIGN KEY (ak3) REFERENCES wire_nsi;
ALTER TABLE wire ADD FOREIGN KEY (ak4) REFERENCES wire_nsi;
ALTER TABLE wire ADD FOREIGN KEY (ak5) REFERENCES wire_nsi;
ALTER TABLE wire ADD FOREIGN KEY (wire_period_id) REFERENCES wire_period;
ALTER TABLE wire ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
CREATE INDEX wire_debet_dat ON wire (DEBET_ID, Dat);
CREATE INDEX wire_credit_dat ON wire (CREDIT_ID, Dat);
CREATE INDEX wire_doc_in ON wire (doc_in_id, flow_process_in_id);
CREATE INDEX wire_period_idx ON wire (wire_period_id);
CREATE INDEX wire_spravka ON wire (spravka_doc_id);
CREATE TABLE wire_doc_detail (
  wire_doc_detail_id NUMERIC(18,0) NOT NULL,
  doc_in_id NUMERIC(18,0),
  doc_line_in_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  doc_info VARCHAR(250),
  name_pd VARCHAR(250),
  fvalue VARCHAR(250),
  wire_nsi_id NUMERIC(18,0),
  wire_nsi_in_id NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  table_name VARCHAR(250),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  PRIMARY KEY (wire_doc_detail_id));
ALTER TABLE wire_doc_detail ADD FOREIGN KEY (wire_nsi_id) REFERENCES wire_nsi;
ALTER TABLE wire_doc_detail ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
CREATE INDEX wire_doc_detail_doc ON wire_doc_detail (doc_in_id, flow_process_in_id);
)sql");
}

// The folder of the entries with the entry list, the entry periods and the
// entry reference books.
QString EntryTree()
{
    const QString package = QString::fromLatin1(EntriesLibrary);
    // The three form nodes name EntriesFolderID as their parent, so the folder's own row is
    // written first. They carry EntriesLibrary and not EntriesPackage, because the library name is
    // what starts the module when a node is opened.
    return TreeNodeInsertSQL(EntriesFolderID, TreeRootID, QStringLiteral("Проводки"), QString(), QString(), 0, 1200) +
           TreeNodeInsertSQL(-1243, EntriesFolderID, QStringLiteral("Проводки"), package, QStringLiteral("TFormWire"),
                             1243, 10) +
           TreeNodeInsertSQL(-1246, EntriesFolderID, QStringLiteral("Периоды"), package,
                             QStringLiteral("TFormWirePeriod"), 1246, 20) +
           TreeNodeInsertSQL(-12070, EntriesFolderID, QStringLiteral("Справочники"), package,
                             QStringLiteral("TFormWireNsi"), 12070, 30);
}

// The numbering and the business process a new database makes entry
// statements by.
QString StatementProcess()
{
    // A single arg() fills every %1, so the numbering and the process share the identifier
    // -1210801 and sequences_id points at the row inserted just before. The numbering has to come
    // first for that reference to find its row.
    return QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES (%1, 'WIRE_SPRAVKA_DOC', "
                          "0, 0, 0);\n"
                          "INSERT INTO flow_process_in (id, kod, name, pd_class, sequences_id) VALUES (%1, "
                          "'WIRE_SPRAVKA_DOC', 'Справка', 'TpdWireSpravkaDoc', %1);\n")
        .arg(WireSpravkaProcessID);
}

// The numbering and the business process a new database makes the entries'
// exchange-difference documents by: closing posts one entry per line,
// re-opening takes the entries away.
QString KursRaznProcess()
{
    // The numbering and the process share one identifier here too, -1210802. Each step builds its
    // identifier from the process and the event kind: -1210802 * 100 gives -121080200, from which
    // fekClose or fekOpen is subtracted, and the same kind is stored in type_object. The text in
    // proc_export has to equal the name a close procedure is registered under;
    // RegisterWireKursRazn() registers CloseKursRaznToWire, so renaming it there would leave this
    // row pointing at nothing.
    return QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES (%1, 'WIRE_KURS_RAZN_DOC', "
                          "0, 0, 0);\n"
                          "INSERT INTO flow_process_in (id, kod, name, pd_class, sequences_id) VALUES (%1, "
                          "'WIRE_KURS_RAZN_DOC', 'Документ расчёта курсовой разницы (проводки)', "
                          "'TpdWireKursRaznDoc', %1);\n"
                          "INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, Disable) "
                          "VALUES (%2, %1, 'Создавать проводки по курсовой разнице (объект)', 'CloseKursRaznToWire', "
                          "%3, 0);\n"
                          "INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, Disable) "
                          "VALUES (%4, %1, 'Удалять проводки', 'OpenForWire', %5, 0);\n")
        .arg(WireKursRaznProcessID)
        .arg(WireKursRaznProcessID * 100 - fekClose)
        .arg(int(fekClose))
        .arg(WireKursRaznProcessID * 100 - fekOpen)
        .arg(int(fekOpen));
}

} // namespace

void RegisterEntriesSchema()
{
    // The exchange-difference columns travel in the script of the entry tables, as they also refer
    // to wire_nsi. The rows are a script of their own with the higher order, 1150 against 1100.
    RegisterSchemaScript(QStringLiteral("entries.tables"), EntriesOrder, EntryTables() + WireKursRaznColumns());
    RegisterSchemaScript(QStringLiteral("entries.tree"), EntriesDataOrder,
                         EntryTree() + StatementProcess() + KursRaznProcess());
}
