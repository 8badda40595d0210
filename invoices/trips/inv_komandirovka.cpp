/*
 * Works out the fields of a business-trip certificate that depend on one another and describes how
 * the certificate is stored. Picking an employee fills in his identity document and subdivision,
 * while the number of days is not stored at all: it is derived from the two dates and written back
 * by moving the end date. The mapper ties the properties to the columns that the table script
 * creates, and the registration function hands class, mapper and script to the framework.
 */
#include "trips/inv_komandirovka.h"

#include "db/db_schema.h"
#include "invoices_schema.h"
#include "staff/ref_people.h"

#include <cmath>

int DaysBetween(TDateTime from, TDateTime to)
{
    // Both values lose their time of day before the subtraction, so 10 March 23:00 to 11 March
    // 01:00 gives 1. An end before the start gives a negative number.
    return int(std::trunc(std::floor(to.value()) - std::floor(from.value())));
}

void TpdFinKomandirovkaDoc::SetMolId(TObjectID value)
{
    // Outside the idle state only the reference is stored. Clearing the employee leaves the
    // document text and subdivision as they were.
    if (!SetRefIDValue(SyncRefID(m_molId, m_mol), m_mol, value) || !IsIdle() || value.isNull())
        return;
    TpdEmployes *mol = Mol();
    if (!mol)
        return;
    // An employee without a linked person keeps the earlier InfoDoc, but his subdivision is still
    // taken below.
    if (!mol->PeopleID().isNull()) {
        TpdPeople *person = mol->People();
        SetInfoDoc(person->DocType() + QStringLiteral(" №") + person->Passport() + QStringLiteral(", выдан ") +
                   person->DocIssue() + QStringLiteral(" ") +
                   (person->DocDat().isEmpty() ? QString() : DateToStr(person->DocDat())));
    }
    SetPdrId(mol->PdrID());
}

int TpdFinKomandirovkaDoc::TripDays() const
{
    if (m_datBeg.isEmpty() || m_datEnd.isEmpty())
        return 0;
    // Both end days count: 1 to 3 March is 2 + 1 = 3, and a trip within one day is 1.
    return DaysBetween(m_datBeg, m_datEnd) + 1;
}

void TpdFinKomandirovkaDoc::SetTripDays(int days)
{
    // The inverse of TripDays: 3 days from 1 March end on 3 March, and 0 or less ends on the first
    // day. The time of day is dropped.
    SetDatEnd(TDateTime(std::floor(m_datBeg.value()) + (days < 1 ? 0 : days - 1)));
}

void TdmFinKomandirovkaDoc::DeclareColumns()
{
    // Property names, column names and text sizes here have to agree with the class and with the
    // table script below.
    TdmFlowDocDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinKomandirovkaDoc::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("PdrId"), 0, 0, QStringLiteral("PDR"), QStringLiteral("pdr_id"));
    CreateSyncedParam(pd, QStringLiteral("PostId"), 0, 0, QStringLiteral("POST"), QStringLiteral("post_id"));
    CreateSyncedParam(pd, QStringLiteral("MolId"), 0, 0, QStringLiteral("EMPLOYES"), QStringLiteral("mol_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("CityId"), 0, 0, QStringLiteral("CITY"), QStringLiteral("city_id"));
    CreateSyncedParam(pd, QStringLiteral("DatBeg"), 0, 0, none, QStringLiteral("dat_beg"));
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, none, QStringLiteral("dat_end"));
    CreateSyncedParam(pd, QStringLiteral("InfoKom"), 0, 500, none, QStringLiteral("info_kom"));
    CreateSyncedParam(pd, QStringLiteral("PrikazNum"), 0, 250, none, QStringLiteral("prikaz_num"));
    CreateSyncedParam(pd, QStringLiteral("PrikazDat"), 0, 0, none, QStringLiteral("prikaz_dat"));
    CreateSyncedParam(pd, QStringLiteral("InfoDoc"), 0, 500, none, QStringLiteral("info_doc"));
    CreateSyncedParam(pd, QStringLiteral("CountryId"), 0, 0, QStringLiteral("COUNTRY"), QStringLiteral("country_id"));
}

namespace {

// The foreign keys name tables this script does not create, such as pdr, employes and country, so
// those must exist before it runs.
const char TripsTablesScript[] = R"sql(
CREATE TABLE fin_komandirovka_doc (
  fin_komandirovka_doc_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(32),
  dat TIMESTAMP,
  num NUMERIC(18,6),
  pdr_id NUMERIC(18,0),
  post_id NUMERIC(18,0),
  mol_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  city_id NUMERIC(18,0),
  dat_beg TIMESTAMP,
  dat_end TIMESTAMP,
  info_kom VARCHAR(500),
  prikaz_num VARCHAR(250),
  prikaz_dat TIMESTAMP,
  info_doc VARCHAR(500),
  country_id NUMERIC(18,0),
  PRIMARY KEY (fin_komandirovka_doc_id));
ALTER TABLE fin_komandirovka_doc ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_komandirovka_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_komandirovka_doc ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_komandirovka_doc ADD FOREIGN KEY (pdr_id) REFERENCES pdr;
ALTER TABLE fin_komandirovka_doc ADD FOREIGN KEY (post_id) REFERENCES post;
ALTER TABLE fin_komandirovka_doc ADD FOREIGN KEY (mol_id) REFERENCES employes;
ALTER TABLE fin_komandirovka_doc ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_komandirovka_doc ADD FOREIGN KEY (city_id) REFERENCES city;
ALTER TABLE fin_komandirovka_doc ADD FOREIGN KEY (country_id) REFERENCES country;
CREATE INDEX fin_komandirovka_doc_dat ON fin_komandirovka_doc (dat);
)sql";

} // namespace

void RegisterBusinessTrips()
{
    RegisterPDClass(TpdFinKomandirovkaDoc::Class(), QStringLiteral("Командировка"));
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinKomandirovkaDoc::Class(), TdmFinKomandirovkaDoc::Class());
    RegisterSchemaScript(QStringLiteral("invoices.trips"), InvoicesOrder + 11, QString::fromUtf8(TripsTablesScript));
}
