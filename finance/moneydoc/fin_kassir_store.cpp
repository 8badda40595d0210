#include "moneydoc/fin_kassir_store.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "nsi/ref_nsi.h"
#include "settings/fin_settings.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"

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

// The report's figures with the closing rest of its lines.
const char ReportSelect[] =
    "select first 1 d.fin_kassir_doc_id, d.status, d.dat, d.num, p.name, "
    "(select coalesce(sum(l.psum_curr_out), 0) from fin_kassir_line l where l.fin_kassir_doc_id = "
    "d.fin_kassir_doc_id) "
    "from fin_kassir_doc d left join flow_process_in p on p.id = d.flow_process_in_id ";

TKassirReportInfo ReadReport(TDMSession *session, const QString &sql, const TSQLParams &params)
{
    TKassirReportInfo info;
    auto query = session->CreateQuery();
    session->ExecuteSQL(query.get(), sql, &params, nullptr);
    if (query->IsEmpty())
        return info;
    query->First();
    info.found = true;
    info.id = IDFromValue(query->RawValue(0));
    info.statusId = query->RawIsNull(1) ? TObjectID() : IDFromValue(query->RawValue(1));
    if (!query->RawDateTime(2, info.dat))
        info.dat = TDateTime();
    info.num = query->RawIsNull(3) ? 0 : query->RawValue(3).toDouble();
    info.processName = query->RawValue(4).toString();
    info.psumCurrOut = query->RawIsNull(5) ? 0 : query->RawValue(5).toDouble();
    return info;
}

} // namespace

TKassirReportInfo LatestClosedKassirReport(TDMSession *session, int typeOpl, TObjectID holderId, TObjectID currencyId,
                                           TDateTime before)
{
    QString sql = QString::fromLatin1(ReportSelect) +
                  QStringLiteral("where d.currency_id = :currency and d.type_opl = :kind and d.dat < :dat and "
                                 "d.status = 2");
    TSQLParams params;
    params.SetValue(QStringLiteral("currency"), IDValue(currencyId));
    params.SetValue(QStringLiteral("kind"), typeOpl);
    params.SetValue(QStringLiteral("dat"), before.toQDateTime());
    if (!holderId.isNull()) {
        if (typeOpl == 0 && GetKassirUseMol(session)) {
            sql += QStringLiteral(" and d.mol_id = :holder");
            params.SetValue(QStringLiteral("holder"), IDValue(holderId));
        } else if (typeOpl == 1 && GetKassirUseAcc(session)) {
            sql += QStringLiteral(" and d.bank_acc_org_id = :holder");
            params.SetValue(QStringLiteral("holder"), IDValue(holderId));
        }
    }
    return ReadReport(session, sql + QStringLiteral(" order by d.dat desc"), params);
}

TKassirReportInfo KassirReportOfLine(TDMSession *session, TObjectID kassirLineId)
{
    if (kassirLineId.isNull())
        return {};
    TSQLParams params;
    params.SetValue(QStringLiteral("line"), IDValue(kassirLineId));
    return ReadReport(session,
                      QString::fromLatin1(ReportSelect) +
                          QStringLiteral("where d.fin_kassir_doc_id = (select fin_kassir_doc_id from fin_kassir_line "
                                         "where fin_kassir_line_id = :line)"),
                      params);
}

void RegisterKassirSchema()
{
    RegisterSchemaScript(QStringLiteral("finance.moneydoc.kassir"), FinanceDocumentsOrder + 10,
                         QString::fromUtf8(KassirTablesScript));
}
