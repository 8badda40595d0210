/*
 * Fills in the power of attorney and its lines: what a chosen employee brings into the document,
 * how a document is copied, and how both classes are stored. DeclareColumns ties each property by
 * name to a column of the tables in PowersTablesScript, so a new stored field needs the property,
 * its CreateSyncedParam and the script column together. RegisterPowersOfAttorney then announces
 * the classes, pairs them with their mappers and hands over the script.
 */
#include "powers/inv_dover.h"

#include "db/db_schema.h"
#include "fw_ptr.h"
#include "invoices_schema.h"
#include "staff/ref_people.h"

void TpdFinDoverDoc::SetMolId(TObjectID value)
{
    // The reference is set in the first operand, so it happens even on a busy document or for a
    // null value; the other tests only decide whether the passport fields follow. Clearing the
    // employee therefore leaves the four passport fields as they were.
    if (!SetRefIDValue(SyncRefID(m_molId, m_mol), m_mol, value) || !IsIdle() || value.isNull())
        return;
    TpdEmployes *mol = Mol();
    // An employee that cannot be fetched, or that has no person attached, keeps the new reference
    // but brings no passport data.
    if (!mol || mol->PeopleID().isNull())
        return;
    TpdPeople *person = mol->People();
    // The four values are copied into the document's own fields and columns, so a later change in
    // the person's record does not alter a power already filled in.
    SetPasportNum(person->Passport());
    SetPasportSerie(person->DocType());
    SetPasportDatVyd(person->DocDat());
    SetPasportVydan(person->DocIssue());
}

void TpdFinDoverDoc::CopyFrom(TPDObject *source)
{
    // The base copy runs first and for any source; a source of another class stops after it and
    // brings no lines.
    inherited::CopyFrom(source);
    auto *from = dynamic_cast<TpdFinDoverDoc *>(source);
    if (!from)
        return;
    TpdFlowLineDatNumList *lines = GetLines();
    TpdFlowLineDatNumList *sourceLines = from->GetLines();
    // Lines are appended in the source's order, after those this document already holds; the loop
    // itself removes nothing.
    for (int i = 0; i < sourceLines->GetCount(); ++i) {
        TPDObject *line = lines->Append();
        line->Assign(sourceLines->GetItem(i));
        // Set after Assign, so whatever document reference the source line carried, the copy ends
        // up pointing at this document. The cast is unchecked and relies on the list holding the
        // class that LineClass names.
        static_cast<TpdFinDoverLine *>(line)->SetDocId(GetID());
        // A saved copy keeps its lines at once; a new one saves them with
        // itself.
        if (HasID())
            line->Save();
    }
}

const TPDClass *TpdFinDoverDoc::LineClass()
{
    // Pairs with TpdFinDoverLine::DocClass: the two classes must name each other.
    return &TpdFinDoverLine::Class();
}

void TdmFinDoverDoc::DeclareColumns()
{
    // The inherited columns come first; only the fields this document adds are declared below.
    TdmFlowDocDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinDoverDoc::staticMetaObject;
    const QString none;
    const QString org = QStringLiteral("ORG");
    // For text the fourth argument equals the VARCHAR length in the script, 250 for pasport_serie
    // and 500 for name_doc; dates and references pass 0. Change both places together.
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, none, QStringLiteral("dat_end"));
    // The fifth argument names the table the id refers to and agrees with the script's foreign
    // key: OrgPotrebId gives "ORG", and org_potreb_id references org.
    CreateSyncedParam(pd, QStringLiteral("OrgPotrebId"), 0, 0, org, QStringLiteral("org_potreb_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgPlatId"), 0, 0, org, QStringLiteral("org_plat_id"));
    CreateSyncedParam(pd, QStringLiteral("BankAccId"), 0, 0, QStringLiteral("ORG_BANK_ACC"),
                      QStringLiteral("bank_acc_id"));
    CreateSyncedParam(pd, QStringLiteral("MolId"), 0, 0, QStringLiteral("EMPLOYES"), QStringLiteral("mol_id"));
    CreateSyncedParam(pd, QStringLiteral("PasportSerie"), 0, 250, none, QStringLiteral("pasport_serie"));
    CreateSyncedParam(pd, QStringLiteral("PasportNum"), 0, 250, none, QStringLiteral("pasport_num"));
    CreateSyncedParam(pd, QStringLiteral("PasportDatVyd"), 0, 0, none, QStringLiteral("pasport_dat_vyd"));
    CreateSyncedParam(pd, QStringLiteral("PasportVydan"), 0, 250, none, QStringLiteral("pasport_vydan"));
    CreateSyncedParam(pd, QStringLiteral("OrgKontrId"), 0, 0, org, QStringLiteral("org_kontr_id"));
    CreateSyncedParam(pd, QStringLiteral("NameDoc"), 0, 500, none, QStringLiteral("name_doc"));
}

void TdmFinDoverLine::DeclareColumns()
{
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinDoverLine::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("NameTmc"), 0, 500, QString(), QStringLiteral("name_tmc"));
    // 6 and 18 match kol NUMERIC(18,6): eighteen digits in all, six after the point, so at most
    // twelve before it.
    CreateSyncedParam(pd, QStringLiteral("Kol"), 6, 18, QString(), QStringLiteral("kol"));
    CreateSyncedParam(pd, QStringLiteral("EdizId"), 0, 0, QStringLiteral("EDIZ"), QStringLiteral("ediz_id"));
}

namespace {

// The document table comes before the line table, whose foreign key refers to it. The other tables
// referred to, such as org, employes and ediz, are not created here and must exist before this
// runs. Columns like status, dat and num have no declaration in this document's own
// DeclareColumns, because the base mapper deals with them.
const char PowersTablesScript[] = R"sql(
CREATE TABLE fin_dover_doc (
  fin_dover_doc_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(250),
  dat TIMESTAMP,
  num NUMERIC(18,6),
  dat_end TIMESTAMP,
  org_potreb_id NUMERIC(18,0),
  org_plat_id NUMERIC(18,0),
  bank_acc_id NUMERIC(18,0),
  mol_id NUMERIC(18,0),
  pasport_serie VARCHAR(250),
  pasport_num VARCHAR(250),
  pasport_dat_vyd TIMESTAMP,
  pasport_vydan VARCHAR(250),
  org_kontr_id NUMERIC(18,0),
  name_doc VARCHAR(500),
  PRIMARY KEY (fin_dover_doc_id));
ALTER TABLE fin_dover_doc ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_dover_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_dover_doc ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_dover_doc ADD FOREIGN KEY (org_potreb_id) REFERENCES org;
ALTER TABLE fin_dover_doc ADD FOREIGN KEY (org_plat_id) REFERENCES org;
ALTER TABLE fin_dover_doc ADD FOREIGN KEY (bank_acc_id) REFERENCES org_bank_acc;
ALTER TABLE fin_dover_doc ADD FOREIGN KEY (mol_id) REFERENCES employes;
ALTER TABLE fin_dover_doc ADD FOREIGN KEY (org_kontr_id) REFERENCES org;
CREATE INDEX fin_dover_doc_dat ON fin_dover_doc (dat);
CREATE TABLE fin_dover_line (
  fin_dover_line_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  fin_dover_doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  name_tmc VARCHAR(500),
  kol NUMERIC(18,6),
  ediz_id NUMERIC(18,0),
  PRIMARY KEY (fin_dover_line_id));
ALTER TABLE fin_dover_line ADD FOREIGN KEY (fin_dover_doc_id) REFERENCES fin_dover_doc;
ALTER TABLE fin_dover_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
ALTER TABLE fin_dover_line ADD FOREIGN KEY (ediz_id) REFERENCES ediz;
CREATE INDEX fin_dover_line_doc ON fin_dover_line (fin_dover_doc_id);
)sql";

} // namespace

void RegisterPowersOfAttorney()
{
    RegisterPDClass(TpdFinDoverDoc::Class(), QStringLiteral("Доверенность"));
    RegisterPDClass(TpdFinDoverLine::Class(), QStringLiteral("Линия доверенности"));
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // Each persistent class is paired with the mapper that knows its table; a swapped pair would
    // send one class to the other's table.
    factory->RegisterClasses(TpdFinDoverDoc::Class(), TdmFinDoverDoc::Class());
    factory->RegisterClasses(TpdFinDoverLine::Class(), TdmFinDoverLine::Class());
    RegisterSchemaScript(QStringLiteral("invoices.powers"), InvoicesOrder + 10, QString::fromUtf8(PowersTablesScript));
}
