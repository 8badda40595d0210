/*
 * Creates the cashier reports' tables and turns a found report into a plain TKassirReportInfo
 * value. Both lookups, by holder and date or by report line, load framework objects, pass the
 * report to KassirInfoOf and let owning pointers free what was created. Callers therefore get
 * copied values and keep no report object alive.
 */
#include "moneydoc/fin_kassir_store.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "nsi/ref_nsi.h"
#include "settings/fin_settings.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "fw_ptr.h"
#include "kassir/fin_kassir_doc.h"

namespace {

// The reports' columns; the money documents' column fin_kassir_line_id gets
// its key here, the reports' table being created after the documents'.
const char KassirTablesScript[] = R"sql(
CREATE TABLE fin_kassir_doc (
  fin_kassir_doc_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  Dat TIMESTAMP,
  Num NUMERIC(18,6),
  org_sobstv_id NUMERIC(18,0),
  dat_beg TIMESTAMP,
  type_opl NUMERIC(1,0),
  mol_id NUMERIC(18,0),
  Currency_id NUMERIC(18,0),
  bank_acc_org_id NUMERIC(18,0),
  PRIMARY KEY (fin_kassir_doc_id));
ALTER TABLE fin_kassir_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_kassir_doc ADD FOREIGN KEY (org_sobstv_id) REFERENCES org;
ALTER TABLE fin_kassir_doc ADD FOREIGN KEY (mol_id) REFERENCES employes;
ALTER TABLE fin_kassir_doc ADD FOREIGN KEY (Currency_id) REFERENCES currency;
ALTER TABLE fin_kassir_doc ADD FOREIGN KEY (bank_acc_org_id) REFERENCES org_bank_acc;
CREATE INDEX fin_kassir_doc_dat ON fin_kassir_doc (Dat);
CREATE TABLE fin_kassir_line (
  fin_kassir_line_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  fin_kassir_doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  psum_curr_in NUMERIC(18,6),
  psum_curr_oborot_in NUMERIC(18,6),
  psum_curr_oborot_out NUMERIC(18,6),
  psum_curr_out NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  mol_id NUMERIC(18,0),
  Num NUMERIC(18,6),
  Dat TIMESTAMP,
  PRIMARY KEY (fin_kassir_line_id));
ALTER TABLE fin_kassir_line ADD FOREIGN KEY (fin_kassir_doc_id) REFERENCES fin_kassir_doc;
ALTER TABLE fin_kassir_line ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_kassir_line ADD FOREIGN KEY (mol_id) REFERENCES employes;
ALTER TABLE fin_money_doc ADD FOREIGN KEY (fin_kassir_line_id) REFERENCES fin_kassir_line;
)sql";

// Copies field by field, so the result stays valid after the report is freed. A null or unstored
// report gives found false and zero sums, which CalcCashRest adds without a check.
TKassirReportInfo KassirInfoOf(TpdFinKassirDoc *report)
{
    TKassirReportInfo info;
    if (!report || !report->HasID())
        return info;
    info.found = true;
    info.id = report->GetID();
    info.statusId = report->ProcessStatusID();
    info.dat = report->Dat();
    info.num = report->Num();
    info.processName = report->FlowProcessName();
    info.psumCurrOut = report->PsumCurrOut();
    return info;
}

} // namespace

TKassirReportInfo LatestClosedKassirReport(TDMSession *session, int typeOpl, TObjectID holderId, TObjectID currencyId,
                                           TDateTime before)
{
    TFWPtr<TpdFinKassirDoc> report(
        TpdFinKassirDoc::CreatePrevious(session, typeOpl, before, currencyId, holderId, true));
    return KassirInfoOf(report.get());
}

TKassirReportInfo KassirReportOfLine(TDMSession *session, TObjectID kassirLineId)
{
    // A document outside any report has no line, so nothing is loaded for it.
    if (kassirLineId.isNull())
        return {};
    TFWPtr<TpdFinKassirLine> line = MakeOwned(TFWObject::Create<TpdFinKassirLine>(session));
    line->Load(kassirLineId);
    // A line that was not found has no identifier after Load.
    if (!line->HasID())
        return {};
    // The report is reached through the line, which stays loaded until the result is built.
    return KassirInfoOf(line->KassirDoc());
}

void RegisterKassirSchema()
{
    // The script alters fin_money_doc, registered under FinanceDocumentsOrder, so it takes a later
    // order; under the same one the table might not exist yet.
    RegisterSchemaScript(QStringLiteral("finance.moneydoc.kassir"), FinanceDocumentsOrder + 10,
                         QString::fromUtf8(KassirTablesScript));
}
